// The remark text of a day and the texts of the day error codes, as the
// reports show them.
#pragma once

#include <cstdint>
#include <string>

namespace kalvex {

class tErgebnis_Tag;

// The day's remark (up to 255 characters): weekend, rest day, absence
// (with "½ " for half a day), calendar entry, sickness, then, when still
// empty, core and frame violations above the client's filters, automatic
// compensation and planned deployment times. Reads the reasons and the
// calendar on the thread's main database; database errors reach the caller.
std::string DayText(const tErgebnis_Tag& day);

// The text of a day error code 10..33; "" for 0, "<unbekannt>" for others.
std::string DayErrorText(std::int32_t code);

}  // namespace kalvex
