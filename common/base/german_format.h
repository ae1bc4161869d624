// German (Germany) number, date and time formats, built by our own code so
// that output never depends on the locales installed or on a user's
// settings. Every formatting call passes GermanFormatSettings explicitly.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace kalvex {

struct FormatSettings {
  char DecimalSeparator;
  char ThousandSeparator;
  char DateSeparator;
  char TimeSeparator;
  std::string_view ShortDateFormat;  // "dd.mm.yyyy"
  std::string_view LongTimeFormat;   // "hh:nn:ss"
  std::array<std::string_view, 12> ShortMonthNames;
  std::array<std::string_view, 12> LongMonthNames;
  std::array<std::string_view, 7> ShortDayNames;  // Sunday first
  std::array<std::string_view, 7> LongDayNames;   // Sunday first
};

extern const FormatSettings GermanFormatSettings;

// "29.02.2024", "07:05:09", "29.02.2024 07:05:09".
std::string FormatDate(TDateTime value, const FormatSettings& fs = GermanFormatSettings);
std::string FormatTime(TDateTime value, const FormatSettings& fs = GermanFormatSettings);
std::string FormatDateTime(TDateTime value, const FormatSettings& fs = GermanFormatSettings);

// Fixed-point with the given decimals and no thousands separators: 2.5, 2 -> "2,50".
// The value is first taken to `precision` significant digits (10 as
// FloatToShortStr has it, 15 for FloatToStrFixed2), then rounded to the
// decimals with ties away from zero: 1.005 -> "1,01", 12.125 -> "12,13". A
// result of zero has no sign. Magnitudes of 10^precision and more switch
// to scientific notation ("1,000000000E+15" at precision 10).
std::string FormatFixed(double value, int decimals, const FormatSettings& fs = GermanFormatSettings,
                        int precision = 10);

// A text of FormatFixed with the thousands separator put into its integer
// part: "4890,00" -> "4.890,00", "-1234567" -> "-1.234.567". A text in
// exponent form comes back unchanged.
std::string GroupThousands(std::string_view fixedText, const FormatSettings& fs = GermanFormatSettings);

}  // namespace kalvex
