#include "tests/support/test_rows.h"

#include <algorithm>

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

// The given columns and, after them, the table's required columns the
// caller left out, each with its neutral value.
Columns Completed(const std::string& table, const Columns& given) {
  Columns columns = given;
  schema::TableDef def;
  if (schema::FindTableDef(table, def)) {
    for (const schema::FieldDef& f : def.fields) {
      if (!f.required || f.type == schema::FieldType::AutoInc || f.type == schema::FieldType::RecRev) continue;
      if (!Given(columns, f.name)) columns.emplace_back(f.name, Neutral(f));
    }
  }
  return columns;
}

// Rows per statement of InsertRows. The layer finds a statement's
// parameters by name, one search per place, so the cost per row grows with
// the rows of a statement: a few hundred parameters each.
constexpr std::size_t kRowsPerInsert = 40;

}  // namespace

std::int32_t Insert(db::Database& db, const std::string& table, const Columns& given) {
  const Columns columns = Completed(table, given);
  std::string names;
  std::string params;
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ",") + name;
    params += (params.empty() ? ":" : ",:") + name;
  }
  // The key is "ID" in the add-on tables, "RECNO" in a few others.
  schema::TableDef def;
  const std::string key =
      schema::FindTableDef(table, def) && def.AutoIncField() != nullptr ? def.AutoIncField()->name : "RecNo";
  db::Query q(db);
  if (columns.empty()) {
    q.Add("INSERT INTO " + table + " DEFAULT VALUES RETURNING " + key + " AS RecNo");
  } else {
    q.Add("INSERT INTO " + table + " (" + names + ") VALUES (" + params + ") RETURNING " + key + " AS RecNo");
  }
  for (const auto& [name, value] : columns) q.ParamByName(name) = value;
  q.Open();
  return q.AsInt("RecNo");
}

void InsertRows(db::Database& db, const std::string& table, const std::vector<Columns>& rows) {
  if (rows.empty()) return;
  // The completion of the first row serves them all: they name the same columns.
  const Columns first = Completed(table, rows.front());
  const std::size_t given = rows.front().size();
  std::string names;
  for (const auto& column : first) names += (names.empty() ? "" : ",") + column.first;
  for (std::size_t from = 0; from < rows.size(); from += kRowsPerInsert) {
    const std::size_t to = std::min(rows.size(), from + kRowsPerInsert);
    std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES ";
    for (std::size_t r = from; r < to; ++r) {
      sql += r == from ? "(" : ",(";
      for (std::size_t c = 0; c < first.size(); ++c) {
        sql += (c == 0 ? ":" : ",:") + first[c].first + "_" + std::to_string(r - from);
      }
      sql += ")";
    }
    db::Query q(db);
    q.Add(sql);
    for (std::size_t r = from; r < to; ++r) {
      for (std::size_t c = 0; c < first.size(); ++c) {
        // The given columns from the row, the completed ones as the first row's.
        q.ParamByName(first[c].first + "_" + std::to_string(r - from)) =
            c < given ? rows[r][c].second : first[c].second;
      }
    }
    q.ExecSQL();
  }
}

}  // namespace kalvex::testing
