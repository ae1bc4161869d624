// The server's number texts decode to the Values the C library's strtoll
// and strtod made of them, bit for bit: integers of every width and their
// limits and on both sides of the 18 digits read digit by digit, float8
// at its limits, below them and beyond (infinities, NaN),
// short decimals on both sides of the 15 digits read by one division,
// float4, and numeric's long forms. Dates and times decode as the plain
// ISO parser reads their texts, also where neighbouring rows share their
// date, and a NULL stays apart from an empty text. Each expression is read
// twice, typed and as text, and the typed Value is held against the
// text's old decoding. SQLite hands over numbers as numbers and is not
// asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

class PgDecoding : public kalvex::testing::DbTest {};

TEST_P(PgDecoding, NumbersAsTheOldDecoding) {
  if (!IsPg()) GTEST_SKIP() << "PostgreSQL's texts only";
  const std::vector<std::string> integers = {
      "0::int2", "'-32768'::int2", "32767::int2", "7::int4", "'-2147483648'::int4", "2147483647::int4",
      "'-9223372036854775808'::int8", "9223372036854775807::int8", "'-1'::int8", "4294967295::oid",
      "123456789012345678::int8", "'-123456789012345678'::int8", "1234567890123456789::int8",
      "'-1234567890123456789'::int8", "'-0'::int4"};
  const std::vector<std::string> doubles = {
      "0::float8", "'-0'::float8", "1.5::float8", "0.1::float8", "(1.0/3)::float8", "'3.141592653589793'::float8",
      "'1.7976931348623157e308'::float8", "'2.2250738585072014e-308'::float8", "'4.9e-324'::float8",
      "'1e-310'::float8", "'-1.2345678901234567e-100'::float8", "'123456789012345678'::float8",
      "'Infinity'::float8", "'-Infinity'::float8", "'NaN'::float8", "7.5::float8", "'-1234.25'::float8",
      "'-0.5'::float8", "42::float8", "'123456789012345'::float8", "'1234567890123.45'::float8",
      "'0.000000000000001'::float8", "'123456789012345.6'::float8", "'9007199254740993'::float8",
      "'1e22'::float8", "'0.30000000000000004'::float8", "12.340::numeric", "'-0.000'::numeric", "0.1::float4",
      "'3.4028235e38'::float4", "'1e-45'::float4", "'-Infinity'::float4", "1.50000::numeric", "0::numeric(12,4)",
      "'12345678901234567890.123456789012345678901'::numeric", "'0.000000000000000000000000001'::numeric",
      "'-99999999999999999999999999999999999999.5'::numeric", "(2::numeric ^ 1100)", "'NaN'::numeric",
      "'Infinity'::numeric", "'-Infinity'::numeric", "(1::numeric / 7)"};
  Query q(Data());
  for (const std::string& e : integers) {
    SCOPED_TRACE(e);
    q.SetSQL("SELECT " + e + " AS v, (" + e + ")::text AS t");
    q.Open();
    EXPECT_EQ(q.FieldByName("v"), Value(static_cast<std::int64_t>(std::strtoll(q.AsString("t").c_str(), nullptr, 10))));
  }
  for (const std::string& e : doubles) {
    SCOPED_TRACE(e);
    q.SetSQL("SELECT " + e + " AS v, (" + e + ")::text AS t");
    q.Open();
    const Value& v = q.FieldByName("v");
    ASSERT_EQ(v.Kind(), ValueKind::Double) << q.AsString("t");
    const double now = v.AsDouble();
    const double old = std::strtod(q.AsString("t").c_str(), nullptr);
    if (std::isnan(old)) {
      EXPECT_TRUE(std::isnan(now)) << q.AsString("t");
    } else {
      EXPECT_EQ(std::memcmp(&now, &old, sizeof now), 0) << q.AsString("t") << ": " << now << " against " << old;
    }
  }
}

// Rows of one type in one read, so that a row meets the date of the row
// before it: repeated dates, a new date with the same time, dates at the
// calendar's edges, and texts that are no date the program can hold (they
// stay text).
TEST_P(PgDecoding, DatesAsTheirTexts) {
  if (!IsPg()) GTEST_SKIP() << "PostgreSQL's texts only";
  Data().ExecSQL("SET TimeZone = 'Europe/Berlin'");
  const std::vector<std::pair<std::string, std::vector<std::string>>> reads = {
      {"timestamp(6)",
       {"2026-03-15 07:30:00", "2026-03-15 16:45:30.25", "2026-03-16 07:30:00", "2026-03-16 00:00:00.001",
        "2024-02-29 23:59:59.999999", "1899-12-30 12:00", "1899-12-29 06:00", "0001-01-01 00:00",
        "9999-12-31 23:59:59", "10000-01-01 08:00", "0044-03-15 12:00 BC", "infinity", "2026-03-16 07:30:00"}},
      {"date", {"2026-03-15", "2026-03-15", "2026-03-16", "2024-02-29", "10000-01-01", "0044-03-15 BC", "-infinity"}},
      {"time", {"07:30:00", "07:30:00.5", "24:00:00", "00:00:00", "23:59:59", "23:59:59.999999", "12:05:09"}},
      {"timestamptz", {"2026-03-16 07:30:00+01", "2026-07-01 07:30:00+02", "2026-07-01 23:30:00-05:30"}}};
  Query q(Data());
  for (const auto& [type, values] : reads) {
    std::string sql;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string v = "CAST('" + values[i] + "' AS " + type + ")";
      sql += (i == 0 ? "SELECT " : " UNION ALL SELECT ") + std::to_string(i) + " AS n, CAST(" + v + " AS TEXT) AS t, " +
             v + " AS v";
    }
    q.SetSQL(sql + " ORDER BY n");
    q.Open();
    std::size_t read = 0;
    for (; !q.Eof(); q.Next(), ++read) {
      const std::string text = q.AsString("t");
      SCOPED_TRACE(type + " " + values.at(static_cast<std::size_t>(q.AsInt("n"))) + " = " + text);
      const Value& v = q.FieldByName("v");
      std::string_view local = text;  // as the decoding reads a timestamptz: without its zone
      if (type == "timestamptz") local = local.substr(0, 19);
      const std::optional<TDateTime> parsed = ParseIsoDateTime(local);
      if (parsed) {
        EXPECT_NE(v.Kind(), ValueKind::Text);
        EXPECT_EQ(v.AsDateTime(), *parsed);
      } else {
        EXPECT_EQ(v, Value(text));
      }
    }
    EXPECT_EQ(read, values.size()) << type;
  }
}

TEST_P(PgDecoding, NullAndEmptyTextApart) {
  Query q(Data());
  q.SetSQL("SELECT CAST(NULL AS VARCHAR(10)) AS a, CAST('' AS VARCHAR(10)) AS b, CAST(NULL AS INTEGER) AS c");
  q.Open();
  EXPECT_TRUE(q.FieldByName("a").IsNull());
  EXPECT_EQ(q.FieldByName("b"), Value(std::string()));
  EXPECT_TRUE(q.FieldByName("c").IsNull());
}

KALVEX_INSTANTIATE_DB_TEST(PgDecoding);

}  // namespace
}  // namespace kalvex::db
