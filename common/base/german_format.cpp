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

namespace {

// The value with the decimals asked for: first taken to `precision`
// significant digits, then rounded on those decimal digits with ties away
// from zero. Rounding the binary value instead decides ties by its
// representation error (1.005 is stored as 1.00499999..., 12.125 exactly,
// which printf rounds to even), so the same amount would print differently
// depending on how it was computed.
std::string RoundedFixed(double value, int decimals, int precision, char decimalSeparator) {
  char sig[64];
  std::snprintf(sig, sizeof sig, "%.*e", precision - 1, value);
  const char* p = sig;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::string digits;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

  // All digits in a row, the point after the first intCount of them.
  int intCount = exponent + 1;
  if (intCount <= 0) {
    digits.insert(0, static_cast<std::size_t>(1 - intCount), '0');
    intCount = 1;
  }
  const std::size_t keep = static_cast<std::size_t>(intCount + decimals);
  if (digits.size() < keep) digits.append(keep - digits.size(), '0');
  if (digits.size() > keep) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    for (std::size_t i = keep; up && i-- > 0;) {
      if (digits[i] == '9') {
        digits[i] = '0';
        if (i == 0) {
          digits.insert(0, 1, '1');
          ++intCount;
        }
      } else {
        ++digits[i];
        break;
      }
    }
  }
  // A value that rounds to zero has no sign: sums that cancel out print
  // "0,00", never "-0,00".
  if (digits.find_first_not_of('0') == std::string::npos) negative = false;

  std::string out = negative ? "-" : "";
  out.append(digits, 0, static_cast<std::size_t>(intCount));
  if (decimals > 0) {
    out += decimalSeparator;
    out.append(digits, static_cast<std::size_t>(intCount), std::string::npos);
  }
  return out;
}

}  // namespace

std::string FormatFixed(double value, int decimals, const FormatSettings& fs, int precision) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  if (!std::isfinite(value)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", value);
    return buf;
  }
  if (std::fabs(value) >= std::pow(10.0, precision)) {
    // More integer digits than the precision holds: exponent form.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", precision - 1, value);
    std::string out = buf;
    for (char& c : out) {
      if (c == '.') c = fs.DecimalSeparator;
    }
    return out;
  }
  return RoundedFixed(value, decimals, precision, fs.DecimalSeparator);
}

std::string GroupThousands(std::string_view fixedText, const FormatSettings& fs) {
  const std::size_t start = !fixedText.empty() && fixedText[0] == '-' ? 1 : 0;
  std::size_t end = fixedText.find(fs.DecimalSeparator);
  if (end == std::string_view::npos) end = fixedText.size();
  for (std::size_t i = start; i < end; ++i) {
    if (fixedText[i] < '0' || fixedText[i] > '9') return std::string(fixedText);  // exponent form or not a number
  }
  std::string out(fixedText.substr(0, start));
  for (std::size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) out += fs.ThousandSeparator;
    out += fixedText[i];
  }
  out += fixedText.substr(end);
  return out;
}

}  // namespace kalvex
