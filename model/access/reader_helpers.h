// How the readers of the business data model take values out of a row, the
// same way on both engines:
//   - a NULL date is the null date, so an empty end date is an open end;
//   - a date-time column gives its time of day;
//   - hours stored as floating-point numbers become whole minutes
//     (HoursToMinutes: halves to the even neighbour);
//   - texts are cut to n characters (code points), never bytes;
//   - a byte-array column gives its raw bytes.
//
// A query that wants "the first row" of several names the order as well
// (kOrderByRecNo): without it the engines may answer different rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/obdate.h"
#include "common/core/obtime.h"

namespace kalvex {

namespace db {
class Query;
}

// The order that makes "the first row" the same on every engine.
inline constexpr std::string_view kOrderByRecNo = " ORDER BY RecNo";

// The date part of the column; a NULL column gives the null date.
void ReadDate(const db::Query& q, std::string_view name, tObDate& date);
// The time of day of a date-time or time column; NULL gives 00:00:00.
void ReadTimeOfDay(const db::Query& q, std::string_view name, tObTime& time);
// A column in hours as whole minutes.
std::int32_t ReadHoursAsMinutes(const db::Query& q, std::string_view name);
// The first n characters of a text column; NULL gives the empty text.
std::string ReadText(const db::Query& q, std::string_view name, std::size_t n = 255);
// The bytes of a byte-array column (PostgreSQL hands bytea out as "\x" and
// hex digits); NULL gives no bytes.
std::string ReadBytes(const db::Query& q, std::string_view name);

}  // namespace kalvex
