// PostgreSQL: the server's texts of one value decoded into a Value.
//
// Every read of the layer passes each of its values through here, so the
// common shapes (short integers and decimals, times in whole seconds,
// dates shared by neighbouring rows) take a short way; each short way
// answers exactly what the plain one does.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/datetime.h"
#include "platform/db/fast_paths.h"
#include "platform/db/pg_connection.h"
#include "platform/debug_check.h"

namespace kalvex::db::pg {

namespace {

// A plain decimal of at most 15 digits ("7.5", "-1234.25", "42"): its
// digits (< 2^53) and its power of ten (<= 10^15) are exact doubles, so
// one division rounds correctly, to the double from_chars gives. Answers
// nothing for any other text (more digits, exponents, words).
std::optional<double> ShortDecimal(const char* text, int length) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = text;
  const char* const last = text + length;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  int count = 0, fraction = -1;  // fraction: digits after the point, -1 without one
  for (; p < last; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (++count > 15) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      if (fraction >= 0) ++fraction;
    } else if (*p == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0 || fraction == 0) return std::nullopt;
  const double v = static_cast<double>(digits) / kPowersOfTen[fraction < 0 ? 0 : fraction];
  return negative ? -v : v;
}

// A plain integer of at most 18 digits ("42", "-7"), as the server writes
// every int2, int4, int8 and oid: below 10^18, so it fits an int64 and the
// digits summed one by one are the value from_chars reads. Answers nothing
// for any other text (19 digits and more, a sign but no digit).
std::optional<std::int64_t> ShortInteger(const char* text, int length) {
  const bool negative = length > 0 && text[0] == '-';
  const int first = negative ? 1 : 0;
  if (length - first < 1 || length - first > 18) return std::nullopt;
  std::int64_t v = 0;
  for (int i = first; i < length; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
    if (digit > 9) return std::nullopt;
    v = v * 10 + static_cast<std::int64_t>(digit);
  }
  return negative ? -v : v;
}

// A time of day as the server writes a whole second ("07:30:00"): the
// milliseconds since midnight over those of a day, the same expression the
// ISO parser computes for it, so the same double. Answers nothing for any
// other text (fractions of a second, hours past 24, a time past 24:00:00).
std::optional<TDateTime> ShortTime(std::string_view s) {
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    const unsigned tens = static_cast<unsigned char>(s[3 * i]) - static_cast<unsigned>('0');
    const unsigned ones = static_cast<unsigned char>(s[3 * i + 1]) - static_cast<unsigned>('0');
    if (tens > 9 || ones > 9) return std::nullopt;
    parts[i] = static_cast<int>(tens * 10 + ones);
  }
  const std::int64_t total = ((static_cast<std::int64_t>(parts[0]) * 60 + parts[1]) * 60 + parts[2]) * 1000;
  if (parts[0] > 24 || parts[1] > 59 || parts[2] > 59 || total > kMSecsPerDay) return std::nullopt;
  return static_cast<double>(total) / static_cast<double>(kMSecsPerDay);
}

// A time of day through ShortTime, any other text the plain way.
std::optional<TDateTime> ParseServerTime(std::string_view s) {
  if (fast_path::kShortTime) {
    if (const std::optional<TDateTime> t = ShortTime(s)) {
      KALVEX_CHECK_RULE(t == ParseIsoDateTime(s), "ShortTime: a whole second's time is the one the ISO parser reads");
      return t;
    }
  }
  return ParseIsoDateTime(s);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The date of the row read last on this thread, as its text and its value:
// a read's rows mostly share their dates (a day's bookings, a month's
// days), and the text is compared in ten bytes where encoding it costs a
// calendar computation. The rule: `day` is ParseIsoDateTime(`text`).
struct LastDate {
  char text[10] = {};
  TDateTime day = 0;
  bool known = false;
};
thread_local LastDate lastDate;

// The day of a "YYYY-MM-DD" text, through lastDate.
std::optional<TDateTime> DayOf(std::string_view date) {
  if (lastDate.known && std::memcmp(lastDate.text, date.data(), sizeof lastDate.text) == 0) {
    KALVEX_CHECK_RULE(ParseIsoDateTime(date) == lastDate.day, "LastDate: the day kept is its text's");
    return lastDate.day;
  }
  const std::optional<TDateTime> day = ParseIsoDateTime(date);
  if (day) {
    std::memcpy(lastDate.text, date.data(), sizeof lastDate.text);
    lastDate.day = *day;
    lastDate.known = true;
  }
  return day;
}

// A date, or a date and time, as the server writes them with DateStyle
// ISO ("2026-03-15", "2026-03-15 07:30:00.25"), with the date through
// DayOf; any other text the plain way. Both ways compose the same parts.
std::optional<TDateTime> ParseServerDateTime(std::string_view s) {
  if (s.size() == 8) return ParseServerTime(s);
  if (!fast_path::kLastDate || s.size() < 10 || s[4] != '-' || s[7] != '-' || s.back() == ' ') {
    return ParseIsoDateTime(s);
  }
  if (s.size() == 10) return DayOf(s);
  if (s.size() < 16 || s[10] != ' ' || s[13] != ':') return ParseIsoDateTime(s);
  const std::optional<TDateTime> day = DayOf(s.substr(0, 10));
  const std::optional<TDateTime> time = day ? ParseServerTime(s.substr(11)) : std::nullopt;
  const std::optional<TDateTime> v = time ? std::optional<TDateTime>(ComposeDateTime(*day, *time)) : std::nullopt;
  KALVEX_CHECK_RULE(v == ParseIsoDateTime(s), "LastDate: a date and time read with the day kept as read whole");
  return v;
}

}  // namespace

// The server's integer text, read without the C library's locale and
// error checks; anything from_chars does not take whole goes to strtoll,
// which decided alone before.
std::int64_t PgConnection::DecodeInteger(const char* text, int length) {
  if (fast_path::kShortInteger) {
    if (const std::optional<std::int64_t> shortValue = ShortInteger(text, length)) {
      KALVEX_CHECK_RULE(*shortValue == DecodeIntegerPlain(text, length),
                        "ShortInteger: a short integer's value is the one from_chars reads");
      return *shortValue;
    }
  }
  return DecodeIntegerPlain(text, length);
}

std::int64_t PgConnection::DecodeIntegerPlain(const char* text, int length) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text, text + length, v);
  if (ec == std::errc() && end == text + length) return v;
  return static_cast<std::int64_t>(std::strtoll(text, nullptr, 10));
}

// The same for float8, float4 and numeric text: from_chars rounds as
// strtod does (correctly) and takes "Infinity", "-Infinity" and "NaN";
// what it refuses (out of range) strtod still answers. Decode tries
// ShortDecimal first, which most stored numbers are.
double PgConnection::DecodeDouble(const char* text, int length) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text, text + length, v);
  if (ec != std::errc() || end != text + length) v = std::strtod(text, nullptr);
  return v;
}

void PgConnection::Decode(const char* text, int length, Oid type, Value& into) {
  switch (type) {
    case kBoolOid: into.SetBool(text[0] == 't'); return;
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid: into.SetInteger(DecodeInteger(text, length)); return;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: {
      if (fast_path::kShortDecimal) {
        if (const std::optional<double> v = ShortDecimal(text, length)) {
          KALVEX_CHECK_RULE(SameBits(*v, DecodeDouble(text, length)),
                            "ShortDecimal: a short decimal's double is the one from_chars reads");
          into.SetNumber(*v);
          return;
        }
      }
      into.SetNumber(DecodeDouble(text, length));
      return;
    }
    case kDateOid:
    case kTimeOid:
    case kTimestampOid:
    case kTimestampTzOid: {
      std::string_view s(text, static_cast<std::size_t>(length));
      if (type == kTimestampTzOid) {  // drop the zone: "+01", "+05:30"
        const std::size_t z = s.find_last_of("+-");
        if (z != std::string_view::npos && z > 10) s = s.substr(0, z);
      }
      const std::optional<TDateTime> parsed = ParseServerDateTime(s);
      if (!parsed) {
        into.AssignText(s);
        return;
      }
      into.SetNumber(*parsed, type == kDateOid   ? ValueKind::Date
                              : type == kTimeOid ? ValueKind::Time
                                                 : ValueKind::DateTime);
      return;
    }
    default: into.AssignText(std::string_view(text, static_cast<std::size_t>(length))); return;
  }
}

}  // namespace kalvex::db::pg
