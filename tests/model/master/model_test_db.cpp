#include "tests/model/master/model_test_db.h"

#include <stdexcept>

#include "common/global_options.h"
#include "common/global_state.h"
#include "model/gehtgrund_cache.h"
#include "model/jobdescr.h"
#include "model/lohnart_cache.h"
#include "platform/db/dialect.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "schema/ddl.h"
#include "schema/parts.h"

namespace kalvex::testing {

void CreateMasterTables(db::Database& db) {
  static const char* const kTables[] = {
      "tbl_mit",           "tbl_mit_zkto",        "tbl_lohnart",        "tbl_la_job",       "tbl_stamm_jobdescr",
      "tbl_stamm_zkto",    "tbl_stamm_fstufe",    "tbl_stamm_dcntdescr", "tbl_stamm_gehtgr", "tbl_zmsimple",
      "tbl_zmsimple_entry", "tbl_zeitprofil",     "tbl_zeitprof_entry", "tbl_pausprofil",   "tbl_pausprof_entry",
      "tbl_bewprofil",     "tbl_bewprof_entry",   "tbl_tagprofil",      "tbl_wochprofil"};
  const schema::SqlDialect d =
      db.GetEngine() == db::Engine::PostgreSQL ? schema::SqlDialect::PostgreSQL : schema::SqlDialect::SQLite;
  for (const std::string& s : schema::SupportObjectStatements(d)) db.ExecRaw(s);
  for (const char* name : kTables) {
    schema::TableDef def;
    if (!schema::FindTableDef(name, def)) throw std::runtime_error(std::string("no table ") + name);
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
    case schema::FieldType::ShortString: case schema::FieldType::NullString: return Value("");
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

void Exec(db::Database& db, const std::string& sql) { db.ExecSQL(sql); }

Value TimeValue(int hour, int minute, int second) { return Value::Time(EncodeTime(hour, minute, second, 0)); }

void ModelDbTest::SetUp() {
  DbTest::SetUp();
  if (IsSkipped()) return;
  CreateMasterTables(Data());
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
  GlobalOptions = tGlobalOptions{};
}

void ModelDbTest::TearDown() {
  CloseLohnartCache();
  CloseJobDescrCache();
  CloseGehtgrundCache();
  GlobalOptions = tGlobalOptions{};
  DBConnected = false;
  db::SetThreadMainDatabase(nullptr);
  DbTest::TearDown();
}

}  // namespace kalvex::testing
