// Memory-table fields of every type read back alike on both engines, and the
// 16-bit fields refuse what does not fit on both.
#include <gtest/gtest.h>

#include <memory>

#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

using Type = MemField::Type;

// One field of each type, in the order the values are appended.
MemTableDef TypedDef() {
  return {"##typed",
          {{"I", Type::Integer, 0},
           {"Si", Type::SmallInt, 0},
           {"W", Type::Word, 0},
           {"F", Type::Float, 0},
           {"B", Type::Boolean, 0},
           {"Dt", Type::Date, 0},
           {"Tm", Type::Time, 0},
           {"Ts", Type::DateTime, 0},
           {"S", Type::String, 20}},
          {},
          ""};
}

const TDateTime kDate = EncodeDate(2024, 8, 12);
const TDateTime kTime = EncodeTime(7, 58, 30, 250);

class MemTableTypes : public kalvex::testing::DbTest {
 protected:
  MemTable& Typed() {
    if (!typed_) {
      typed_ = std::make_unique<MemTable>(Data(), TypedDef());
      typed_->Open();
    }
    return *typed_;
  }
  // The first row in insertion order.
  const Value& Read(std::string_view field) {
    Typed().First();
    return Typed().FieldByName(field);
  }

 private:
  std::unique_ptr<MemTable> typed_;
};

TEST_P(MemTableTypes, EveryTypeReadsBackAsItsKind) {
  ASSERT_TRUE(Typed().Append({Value(-2000000000), Value(-32768), Value(65535), Value(7.75), Value(true),
                              Value::Date(kDate), Value::Time(kTime), Value::DateTime(kDate + kTime),
                              Value("Überstunden")}));
  Typed().First();
  EXPECT_EQ(Typed().FieldByName("I"), Value(-2000000000));
  EXPECT_EQ(Typed().FieldByName("Si"), Value(-32768));
  EXPECT_EQ(Typed().FieldByName("W"), Value(65535));
  EXPECT_EQ(Typed().FieldByName("F"), Value(7.75));
  EXPECT_EQ(Typed().FieldByName("B"), Value(true));
  EXPECT_EQ(Typed().FieldByName("Dt"), Value::Date(kDate));
  EXPECT_EQ(Typed().FieldByName("Tm").Kind(), ValueKind::Time);
  EXPECT_EQ(DateTimeToMSecs(Typed().FieldByName("Tm").AsDateTime()), DateTimeToMSecs(kTime));
  EXPECT_EQ(Typed().FieldByName("Ts").Kind(), ValueKind::DateTime);
  EXPECT_EQ(DateTimeToMSecs(Typed().FieldByName("Ts").AsDateTime()), DateTimeToMSecs(kDate + kTime));
  EXPECT_EQ(Typed().FieldByName("S"), Value("Überstunden"));
}

TEST_P(MemTableTypes, NullStaysNullInEveryField) {
  ASSERT_TRUE(Typed().Append(std::vector<Value>(9)));
  Typed().First();
  for (const char* f : {"I", "Si", "W", "F", "B", "Dt", "Tm", "Ts", "S"}) {
    EXPECT_TRUE(Typed().FieldByName(f).IsNull()) << f;
  }
}

// Values of another kind are taken as the field's type, the same on both engines.
TEST_P(MemTableTypes, ValuesAreTakenAsTheFieldsType) {
  ASSERT_TRUE(Typed().Append({Value(3.0), Value("-7"), Value(12.0), Value(2), Value(1), Value(kDate + 0.75),
                              Value(1.0), Value(kDate), Value(42)}));
  Typed().First();
  EXPECT_EQ(Typed().FieldByName("I"), Value(3));
  EXPECT_EQ(Typed().FieldByName("Si"), Value(-7));
  EXPECT_EQ(Typed().FieldByName("W"), Value(12));
  EXPECT_EQ(Typed().FieldByName("F"), Value(2.0));
  EXPECT_EQ(Typed().FieldByName("B"), Value(true));
  EXPECT_EQ(Typed().FieldByName("Dt"), Value::Date(kDate)) << "the date of a date-time";
  EXPECT_EQ(Typed().FieldByName("Tm"), Value::Time(1.0)) << "24:00:00 stays the end of the day";
  EXPECT_EQ(Typed().FieldByName("Ts"), Value::DateTime(kDate));
  EXPECT_EQ(Typed().FieldByName("S"), Value("42"));
}

struct OutOfRange {
  const char* field;
  Value value;
};

// A 16-bit or 32-bit field refuses a value out of its range with an error on
// both engines, and the row is not added.
TEST_P(MemTableTypes, IntegerFieldsRefuseValuesOutOfRange) {
  const OutOfRange cases[] = {
      {"Si", Value(32768)}, {"Si", Value(-32769)}, {"W", Value(-1)}, {"W", Value(65536)},
      {"I", Value(static_cast<std::int64_t>(2147483648LL))},
  };
  const MemTableDef def = TypedDef();
  for (const OutOfRange& c : cases) {
    std::vector<Value> row(def.fields.size());
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
      if (def.fields[i].name == c.field) row[i] = c.value;
    }
    EXPECT_THROW(Typed().Append(row), DbError) << c.field << " = " << c.value.AsString();
  }
  EXPECT_EQ(Typed().RecordCount(), 0);
}

// Filling a memory table from a real table keeps the kinds (the report
// fillers copy the stored results this way).
TEST_P(MemTableTypes, InsertSelectFromARealTableKeepsTheKinds) {
  Data().ExecSQL(
      "CREATE TABLE src (I INTEGER, Si SMALLINT, W INTEGER, F DOUBLE PRECISION, B BOOLEAN, Dt DATE, Tm TIME(3), "
      "Ts TIMESTAMP(3), S VARCHAR(20))");
  Query ins(Data());
  ins.SetSQL("INSERT INTO src VALUES (1, 2, 3, 0.5, :b, :dt, :tm, :ts, 'x')");
  ins.SetParam("b", true).SetParam("dt", Value::Date(kDate)).SetParam("tm", Value::Time(kTime));
  ins.SetParam("ts", Value::DateTime(kDate + kTime));
  ins.ExecSQL();
  Typed();
  Query copy(Data());
  copy.SetSQL("INSERT INTO ##typed (I, Si, W, F, B, Dt, Tm, Ts, S) SELECT * FROM src");
  EXPECT_EQ(copy.ExecSQL(), 1);

  Query q(Data());
  q.SetSQL("SELECT * FROM ##typed");
  q.Open();
  EXPECT_EQ(q.FieldByName("Si"), Value(2));
  EXPECT_EQ(q.FieldByName("F"), Value(0.5));
  EXPECT_EQ(q.FieldByName("B"), Value(true));
  EXPECT_EQ(q.FieldByName("Dt"), Value::Date(kDate));
  EXPECT_EQ(q.FieldByName("Tm").Kind(), ValueKind::Time);
  EXPECT_EQ(q.FieldByName("Ts").Kind(), ValueKind::DateTime);
  EXPECT_EQ(Read("W"), Value(3));
}

KALVEX_INSTANTIATE_DB_TEST(MemTableTypes);

}  // namespace
}  // namespace kalvex::db
