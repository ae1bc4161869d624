// The server's number texts decode to the Values the C library's strtoll
// and strtod made of them, bit for bit: integers of every width and their
// limits, float8 at its limits, below them and beyond (infinities, NaN),
// float4, and numeric's long forms. Each expression is read twice, typed
// and as text, and the typed Value is held against the text's old decoding.
// SQLite hands over numbers as numbers and is not asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
      "'-9223372036854775808'::int8", "9223372036854775807::int8", "'-1'::int8", "4294967295::oid"};
  const std::vector<std::string> doubles = {
      "0::float8", "'-0'::float8", "1.5::float8", "0.1::float8", "(1.0/3)::float8", "'3.141592653589793'::float8",
      "'1.7976931348623157e308'::float8", "'2.2250738585072014e-308'::float8", "'4.9e-324'::float8",
      "'1e-310'::float8", "'-1.2345678901234567e-100'::float8", "'123456789012345678'::float8",
      "'Infinity'::float8", "'-Infinity'::float8", "'NaN'::float8", "0.1::float4", "'3.4028235e38'::float4",
      "'1e-45'::float4", "'-Infinity'::float4", "1.50000::numeric", "0::numeric(12,4)",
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

KALVEX_INSTANTIATE_DB_TEST(PgDecoding);

}  // namespace
}  // namespace kalvex::db
