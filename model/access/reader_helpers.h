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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/db/connection.h"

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
// A byte column (a kind, a flag set) as its byte.
std::uint8_t ReadByte(const db::Query& q, std::string_view name);
// A byte as a parameter: the engines bind it as an integer.
Value ByteParam(std::uint8_t b);

// The positions of a reader's columns among a result's names, found once
// for all its rows (a row decoder's in place of a look-up by name per
// field). Complete tells whether the result has every one: a reader by
// name fails on each row of a result that lacks one.
template <std::size_t N>
class ColumnPositions {
 public:
  ColumnPositions(const std::array<std::string_view, N>& columns, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < N; ++i) {
      const int at = db::ColumnIndex(names, columns[i]);
      positions_[i] = at < 0 ? 0 : static_cast<std::size_t>(at);
      if (at < 0) complete_ = false;
    }
  }
  std::size_t operator[](std::size_t i) const { return positions_[i]; }
  bool Complete() const { return complete_; }

 private:
  std::array<std::size_t, N> positions_{};
  bool complete_ = true;
};

}  // namespace kalvex
