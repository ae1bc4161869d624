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
// Precision is 10 significant digits; larger magnitudes switch to
// scientific notation ("1,234567890E+15").
std::string FormatFixed(double value, int decimals, const FormatSettings& fs = GermanFormatSettings);

}  // namespace kalvex
