// LoadMitRights for 10 000 employees, on each engine, beside its yardstick:
// the same employee list copied into "##mitright" without any rights check
// (the floor that a load cannot go below).
//
// The user sees the employees of 2 of 20 departments and of 1 of 10 groups,
// so every employee goes through the department and the group test.
//
// PostgreSQL needs a running cluster: start the test cluster for the build
// folder first (scripts/pg_test_cluster.sh start build/release) or set
// KALVEX_PG_HOST, KALVEX_PG_PORT and KALVEX_PG_PASSFILE; else the PostgreSQL
// cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/benutzer.h"
#include "common/database_defaults.h"
#include "common/global_state.h"
#include "common/rights.h"
#include "common/rights_tables.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "schema/ddl.h"
#include "schema/parts.h"

namespace {

using namespace kalvex;

// Times LoadMitRights and a plain copy of the employee list, both filling the table that
// MitRightTable returns. Each case first calls MakeCompany, which builds a system database with
// one user's rights and a data database with the employees, then makes them and the user current
// through global state, since LoadMitRights takes no arguments. Done undoes the database part of
// that state before the Company goes out of scope. All of this setup lies outside the timed loops.
constexpr int kEmployees = 10'000;

// Reads KEY=value lines, split at the first '=', then lets the environment override them. A
// missing file leaves the map to the environment alone. A variable that is set but empty also
// overrides, so an empty KALVEX_PG_PORT makes the PostgreSQL cases report an error.
std::map<std::string, std::string> PgPlace() {
  std::map<std::string, std::string> vars;
  std::ifstream in(KALVEX_PG_TEST_ENV_FILE);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
  }
  for (const char* k : {"KALVEX_PG_HOST", "KALVEX_PG_PORT", "KALVEX_PG_PASSFILE"}) {
    if (const char* v = std::getenv(k)) vars[k] = v;
  }
  return vars;
}

db::ConnectionParams Params(db::Engine engine, const std::string& user) {
  db::ConnectionParams p;
  p.engine = engine;
  p.createIfMissing = true;
  if (engine == db::Engine::SQLite) {
    // Initialised once per process, so the SQLite cases share one folder and find the tables of
    // the case before; MakeCompany drops those. The process id keeps parallel runs apart.
    static const std::string folder = [] {
      auto f = std::filesystem::temp_directory_path() / ("kalvex_settings_bench_" + std::to_string(::getpid()));
      std::filesystem::remove_all(f);
      std::filesystem::create_directories(f);
      return f.string();
    }();
    p.folder = folder;
  } else {
    auto pg = PgPlace();
    p.host = pg["KALVEX_PG_HOST"].empty() ? "127.0.0.1" : pg["KALVEX_PG_HOST"];
    p.port = std::atoi(pg["KALVEX_PG_PORT"].c_str());
    p.passFile = pg["KALVEX_PG_PASSFILE"];
    p.user = user;
    p.sslMode = "disable";
  }
  return p;
}

void CreateTables(db::Database& d, std::initializer_list<const char*> tables) {
  const schema::SqlDialect dialect =
      d.GetEngine() == db::Engine::PostgreSQL ? schema::SqlDialect::PostgreSQL : schema::SqlDialect::SQLite;
  for (const std::string& s : schema::SupportObjectStatements(dialect)) d.ExecRaw(s);
  for (const char* name : tables) {
    schema::TableDef def;
    // An unknown table name throws with the name as its message; nothing here catches it, so the
    // run ends.
    if (!schema::FindTableDef(name, def)) throw std::runtime_error(name);
    d.ExecRaw(schema::CreateTableStatement(def, dialect));
    for (const std::string& s : schema::CreateIndexStatements(def, dialect)) d.ExecRaw(s);
    for (const std::string& s : schema::CreateRowTriggerStatements(def, dialect)) d.ExecRaw(s);
  }
}

// The two databases of one engine with the company described above.
struct Company {
  // Keeps the connections alive; sys and data are plain pointers to what its OpenDatabase returned
  // and are not deleted separately.
  std::unique_ptr<db::Session> session;
  db::Database* sys = nullptr;
  db::Database* data = nullptr;
};

std::unique_ptr<Company> MakeCompany(db::Engine engine, benchmark::State& state) {
  auto c = std::make_unique<Company>();
  if (engine == db::Engine::PostgreSQL) {
    if (PgPlace()["KALVEX_PG_PORT"].empty()) {
      state.SkipWithError("no PostgreSQL cluster: run scripts/pg_test_cluster.sh start <build>");
      return nullptr;
    }
    // PostgreSQL cannot drop the database a session is connected to, so this goes through
    // "postgres". FORCE ends connections left on the old databases, and the new owner is the user
    // that creates the tables below.
    db::Session admin(Params(engine, "postgres"));
    db::Database& pg = admin.OpenDatabase("postgres");
    for (const char* name : {"kxsbench_sys", "kxsbench_data"}) {
      pg.ExecSQL(std::string("DROP DATABASE IF EXISTS ") + name + " WITH (FORCE)");
      pg.ExecSQL(std::string("CREATE DATABASE ") + name + " OWNER kalvex_regular");
    }
  }
  c->session = std::make_unique<db::Session>(Params(engine, "kalvex_regular"));
  c->sys = &c->session->OpenDatabase("kxsbench_sys");
  c->data = &c->session->OpenDatabase("kxsbench_data");
  if (engine == db::Engine::SQLite) {
    for (db::Database* d : {c->sys, c->data}) {
      db::Query q(*d);
      q.Add("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
      q.Open();
      // The names are collected first so that no table is dropped while the list is still being
      // read. The filter leaves out SQLite's internal tables, which cannot be dropped.
      std::vector<std::string> names;
      for (; !q.Eof(); q.Next()) names.push_back(q.AsString("name"));
      for (const std::string& n : names) d->ExecSQL("DROP TABLE " + n);
    }
  }
  CreateTables(*c->sys, {"tbl_sys_user", "tbl_sys_user_abt", "tbl_sys_user_mgrp"});
  CreateTables(*c->data, {"tbl_mit", "tbl_mit_grp", "tbl_ausnahme"});

  // One transaction for the 20 000 inserts; otherwise each would be committed on its own.
  c->data->StartTransaction();
  db::Query mit(*c->data);
  mit.SetSQL("INSERT INTO tbl_mit (RecNo, Nachname, Abteilung) VALUES (:RecNo, :Name, :Abt)");
  db::Query grp(*c->data);
  grp.SetSQL("INSERT INTO tbl_mit_grp (MitID, GrpID) VALUES (:MitID, :GrpID)");
  for (int i = 1; i <= kEmployees; ++i) {
    // Departments run from 1 to 20 and groups from 1 to 10. The user's departments 3 and 4 take i
    // % 20 = 2 or 3, group 7 takes i % 10 = 6, so 1000 employees match by department, another 1000
    // by group and none by both: employee 2 has department 3, employee 6 group 7.
    mit.SetParam("RecNo", i).SetParam("Name", "Mitarbeiter " + std::to_string(i)).SetParam("Abt", i % 20 + 1);
    mit.ExecSQL();
    grp.SetParam("MitID", i).SetParam("GrpID", i % 10 + 1);
    grp.ExecSQL();
  }
  c->data->Commit();

  c->sys->ExecSQL(
      "INSERT INTO tbl_sys_user (RecNo, UserName, UserID, UserTag, Passwort) VALUES (1, 'anna', 1, 'ann', 'x')");
  c->sys->ExecSQL("INSERT INTO tbl_sys_user_abt (UserID, AbtID) VALUES (1, 3)");
  c->sys->ExecSQL("INSERT INTO tbl_sys_user_abt (UserID, AbtID) VALUES (1, 4)");
  c->sys->ExecSQL("INSERT INTO tbl_sys_user_mgrp (UserID, GrpID) VALUES (1, 7)");

  db::SetThreadMainDatabase(c->data);
  SetDefaultSysDatabase(c->sys);
  DBConnected = true;
  // Comes after the databases are set, as it is given only the user's number and no database.
  ReadBenutzer(CurrentBenutzer, 1);
  return c;
}

// Call before the Company is destroyed, or the global pointers would outlive its session.
void Done() {
  DBConnected = false;
  db::SetThreadMainDatabase(nullptr);
  SetDefaultSysDatabase(nullptr);
}

void BM_LoadMitRights(benchmark::State& state, db::Engine engine) {
  auto company = MakeCompany(engine, state);
  if (!company) return;
  for (auto _ : state) LoadMitRights();
  MitRightsLoaded = false;
  state.counters["visible"] = static_cast<double>(MitRightTable().RecordCount());
  Done();
}

// The yardstick: the employee list copied into the table without checks.
void BM_CopyWithoutChecks(benchmark::State& state, db::Engine engine) {
  auto company = MakeCompany(engine, state);
  if (!company) return;
  for (auto _ : state) {
    db::MemTable& table = MitRightTable();
    table.Open();
    // The table is kept between iterations; without this, each one would add another 10 000 rows.
    table.Empty();
    db::Query q(*company->data);
    q.Add("SELECT RecNo FROM tbl_mit");
    q.Open();
    for (; !q.Eof(); q.Next()) table.Append({Value(1), Value(q.AsInt("RecNo"))});
  }
  Done();
}

}  // namespace

// With a fixed iteration count the library does not call the function repeatedly to find one, so
// the costly MakeCompany runs once per case.
BENCHMARK_CAPTURE(BM_LoadMitRights, SQLite, kalvex::db::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CopyWithoutChecks, SQLite, kalvex::db::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadMitRights, PostgreSQL, kalvex::db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CopyWithoutChecks, PostgreSQL, kalvex::db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
