#include "tests/support/test_rows.h"

#include "platform/datetime.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "schema/parts.h"

namespace kalvex::testing {

namespace {

Value Neutral(const schema::FieldDef& f) {
  switch (f.type) {
    case schema::FieldType::Boolean: return Value(false);
    case schema::FieldType::Double: return Value(0.0);
    case schema::FieldType::Date: return Value::Date(EncodeDate(2000, 1, 1));
    case schema::FieldType::Time: return Value::Time(0.0);
    case schema::FieldType::DateTime: return Value::DateTime(EncodeDate(2000, 1, 1));
    case schema::FieldType::ShortString:
    case schema::FieldType::NullString: return Value("");
    default: return Value(std::int32_t{0});
  }
}

bool Given(const Columns& columns, const std::string& name) {
  for (const auto& c : columns) {
    if (db::FoldGerman(c.first) == db::FoldGerman(name)) return true;
  }
  return false;
}

}  // namespace

std::int32_t Insert(db::Database& db, const std::string& table, const Columns& given) {
  Columns columns = given;
  schema::TableDef def;
  if (schema::FindTableDef(table, def)) {
    for (const schema::FieldDef& f : def.fields) {
      if (!f.required || f.type == schema::FieldType::AutoInc || f.type == schema::FieldType::RecRev) continue;
      if (!Given(columns, f.name)) columns.emplace_back(f.name, Neutral(f));
    }
  }
  std::string names;
  std::string params;
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ",") + name;
    params += (params.empty() ? ":" : ",:") + name;
  }
  db::Query q(db);
  if (columns.empty()) {
    q.Add("INSERT INTO " + table + " DEFAULT VALUES RETURNING RecNo");
  } else {
    q.Add("INSERT INTO " + table + " (" + names + ") VALUES (" + params + ") RETURNING RecNo");
  }
  for (const auto& [name, value] : columns) q.ParamByName(name) = value;
  q.Open();
  return q.AsInt("RecNo");
}

}  // namespace kalvex::testing
