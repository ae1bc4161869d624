#include "common/base/german_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalvex {

const FormatSettings GermanFormatSettings{
    ',', '.', '.', ':', "dd.mm.yyyy", "hh:nn:ss",
    {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
};

std::string FormatDate(TDateTime value, const FormatSettings& fs) {
  const CivilDate d = DecodeDate(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", d.day, fs.DateSeparator, d.month, fs.DateSeparator, d.year);
  return buf;
}

std::string FormatTime(TDateTime value, const FormatSettings& fs) {
  const CivilTime t = DecodeTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", t.hour, fs.TimeSeparator, t.minute, fs.TimeSeparator, t.second);
  return buf;
}

std::string FormatDateTime(TDateTime value, const FormatSettings& fs) {
  return FormatDate(value, fs) + " " + FormatTime(value, fs);
}

std::string FormatFixed(double value, int decimals, const FormatSettings& fs) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  char buf[64];
  if (std::isfinite(value) && std::fabs(value) >= 1e10) {
    std::snprintf(buf, sizeof buf, "%.9E", value);
  } else if (std::isfinite(value)) {
    // Rounded to 10 significant digits first, then laid out with the decimals asked for.
    char sig[64];
    std::snprintf(sig, sizeof sig, "%.9e", value);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::strtod(sig, nullptr));
  } else {
    std::snprintf(buf, sizeof buf, "%f", value);
  }
  std::string out = buf;
  for (char& c : out) {
    if (c == '.') c = fs.DecimalSeparator;
  }
  return out;
}

}  // namespace kalvex
