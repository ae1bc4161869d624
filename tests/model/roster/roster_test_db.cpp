#include "tests/model/roster/roster_test_db.h"

#include <stdexcept>

#include "common/global_state.h"
#include "model/ausnahme_io.h"
#include "model/kalender_io.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/dialect.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "schema/ddl.h"
#include "schema/parts.h"

namespace kalvex::testing {

tObDate D(int day, int month, int year) {
  return tObDate(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
}
tObTime T(int hour, int minute, int second) {
  return tObTime(static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                 static_cast<std::uint16_t>(second));
}
Value DateValue(int day, int month, int year) { return Value::Date(EncodeDate(year, month, day)); }
Value TimeValue(int hour, int minute, int second) { return Value::Time(EncodeTime(hour, minute, second, 0)); }
Value DateTimeValue(int day, int month, int year, int hour, int minute) {
  return Value::DateTime(EncodeDate(year, month, day) + EncodeTime(hour, minute, 0, 0));
}
tObDateRange Range(const tObDate& from, const tObDate& to) {
  tObDateRange r;
  r.From = from;
  r.To = to;
  return r;
}

void CreateRosterTables(db::Database& db) {
  static const char* const kTables[] = {
      "tbl_mit_profile", "tbl_abt",        "tbl_ausnahme",   "tbl_schichtplan", "tbl_sp_woche", "tbl_einsatz",
      "tbl_bkal_entry",  "tbl_stamm_zkto", "tbl_stamm_fstufe", "tbl_lohnart",   "tbl_tagprofil"};
  const schema::SqlDialect d =
      db.GetEngine() == db::Engine::PostgreSQL ? schema::SqlDialect::PostgreSQL : schema::SqlDialect::SQLite;
  for (const std::string& s : schema::SupportObjectStatements(d)) db.ExecRaw(s);
  for (const char* name : kTables) {
    schema::TableDef def;
    if (!schema::FindTableDef(name, def)) throw std::runtime_error(std::string("no table ") + name);
    if (def.name == "tbl_einsatz") {
      // The schema keeps one row per employee and date; the reader still
      // has a rule for several (the last one wins), which the tests check
      // on a table that lets them in.
      for (auto& index : def.indices) {
        if (index.name == "idx_MitDatum") index.kind = schema::IndexKind::AllowDups;
      }
    }
    db.ExecRaw(schema::CreateTableStatement(def, d));
    for (const std::string& s : schema::CreateIndexStatements(def, d)) db.ExecRaw(s);
    for (const std::string& s : schema::CreateRowTriggerStatements(def, d)) db.ExecRaw(s);
  }
}

namespace {

// A neutral value for a required column the test leaves out.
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
  q.Add("INSERT INTO " + table + " (" + names + ") VALUES (" + params + ") RETURNING RecNo");
  for (const auto& [name, value] : columns) q.ParamByName(name) = value;
  q.Open();
  return q.AsInt("RecNo");
}

void RosterDbTest::SetUp() {
  DbTest::SetUp();
  if (IsSkipped()) return;
  CreateRosterTables(Data());
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
}

void RosterDbTest::TearDown() {
  CloseAusnahmeCache();
  CloseKalenderCache();
  DBConnected = false;
  db::SetThreadMainDatabase(nullptr);
  DbTest::TearDown();
}

}  // namespace kalvex::testing
