#include "common/base/german_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kalvex {

const FormatSettings GermanFormatSettings{
    ',', '.', '.', ':', "dd.mm.yyyy", "hh:nn:ss",
    {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
};

namespace {

// Two digits of a value from 0 to 99, as "%02d" writes them.
char* TwoDigits(char* out, int v) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
  return out + 2;
}

bool TwoDigitValue(int v) { return v >= 0 && v <= 99; }

}  // namespace

// The usual values are written digit by digit (a report prints thousands of
// dates and times); anything outside those ranges through printf as before.
std::string FormatDate(TDateTime value, const FormatSettings& fs) {
  const CivilDate d = DecodeDate(value);
  if (TwoDigitValue(d.day) && TwoDigitValue(d.month) && d.year >= 0 && d.year <= 9999) {
    char buf[10];
    char* p = TwoDigits(buf, d.day);
    *p++ = fs.DateSeparator;
    p = TwoDigits(p, d.month);
    *p++ = fs.DateSeparator;
    p = TwoDigits(p, d.year / 100);
    TwoDigits(p, d.year % 100);
    return std::string(buf, sizeof buf);
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", d.day, fs.DateSeparator, d.month, fs.DateSeparator, d.year);
  return buf;
}

std::string FormatTime(TDateTime value, const FormatSettings& fs) {
  const CivilTime t = DecodeTime(value);
  if (TwoDigitValue(t.hour) && TwoDigitValue(t.minute) && TwoDigitValue(t.second)) {
    char buf[8];
    char* p = TwoDigits(buf, t.hour);
    *p++ = fs.TimeSeparator;
    p = TwoDigits(p, t.minute);
    *p++ = fs.TimeSeparator;
    TwoDigits(p, t.second);
    return std::string(buf, sizeof buf);
  }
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
//
// The significant digits come from std::to_chars, which gives the same
// correctly rounded digits as printf's "%.*e" without its locale and format
// parsing; the rounding works in a buffer on the stack. Report data prints
// thousands of numbers a page, so this is on its hot path.
std::string RoundedFixed(double value, int decimals, int precision, char decimalSeparator) {
  char sig[64];
  const std::to_chars_result r =
      std::to_chars(sig, sig + sizeof sig, value, std::chars_format::scientific, precision - 1);
  const char* p = sig;
  const char* const end = r.ptr;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  // Leading zeros (at most 324 for the smallest doubles), the up to 17
  // significant digits and the zeros up to 18 decimals fit.
  char digits[400];
  std::size_t count = 0;
  const char* e = p;
  while (e != end && *e != 'e') ++e;
  int exponent = 0;
  if (e != end) std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);

  // All digits in a row, the point after the first intCount of them.
  int intCount = exponent + 1;
  if (intCount <= 0) {
    const std::size_t zeros = static_cast<std::size_t>(1 - intCount);
    std::memset(digits, '0', zeros);
    count = zeros;
    intCount = 1;
  }
  for (; p != e; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  const std::size_t keep = static_cast<std::size_t>(intCount + decimals);
  if (count < keep) {
    std::memset(digits + count, '0', keep - count);
    count = keep;
  }
  bool carry = false;  // a "1" in front of all digits
  if (count > keep) {
    const bool up = digits[keep] >= '5';
    count = keep;
    for (std::size_t i = keep; up && i-- > 0;) {
      if (digits[i] == '9') {
        digits[i] = '0';
        if (i == 0) carry = true;
      } else {
        ++digits[i];
        break;
      }
    }
  }
  // A value that rounds to zero has no sign: sums that cancel out print
  // "0,00", never "-0,00".
  if (!carry && std::all_of(digits, digits + count, [](char c) { return c == '0'; })) negative = false;

  std::string out;
  out.reserve(count + 3);
  if (negative) out += '-';
  if (carry) out += '1';
  out.append(digits, static_cast<std::size_t>(intCount));
  if (decimals > 0) {
    out += decimalSeparator;
    out.append(digits + intCount, count - static_cast<std::size_t>(intCount));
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
  static constexpr double kPowersOfTen[18] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
  if (std::fabs(value) >= kPowersOfTen[precision]) {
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
