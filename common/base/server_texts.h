// Small texts of the self-service server's reports, lists and writers:
// padded and fixed-point texts, hours as "h:mm", and the German names of
// booking kinds and of the change log's actions and causes. Widths count
// characters, never bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvex {

// Filled with blanks on the right up to width, or cut to width.
std::string PadRightStr(std::string_view text, std::size_t width);
// Two decimals with a decimal comma, no thousands separator: 1234.5 ->
// "1234,50"; FormatFixed at precision 15 (ties away from zero, zero
// without sign).
std::string FloatToStrFixed2(double value);
// The first count bytes of a character array as a text of exactly that
// length, zero bytes included.
std::string CharsToShortStr(const char* chars, std::size_t count);
// Hours and minutes: the value rounded to whole minutes (half to even),
// then the hours, ":" and the minutes with two digits, a "-" in front of a
// negative result. 1.5 -> "1:30", -0.25 -> "-0:15", 0.999 -> "1:00" (the
// minutes carry into the hours), -0.001 -> "0:00".
std::string HoursToHourMinText(double hours);
// 1 "Änderung", 2 "Löschung", else "<unbekannt>".
std::string GetChgActionText(std::int32_t action);
// 0 "<nicht ausgefüllt>", 1 to 3 the cause, else "<unbekannt>".
std::string GetChgCauseText(std::int32_t cause);
// The name of a booking kind by its character code: 0 to 29 the leave
// reason's name as loaded at start-up, the production and clock letters
// their German names, anything else (lower case included) "<unbekannt>".
std::string GetBuchungsArtText(std::uint8_t kind);

}  // namespace kalvex
