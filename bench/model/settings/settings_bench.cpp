// LoadMitRights for 10 000 employees, on each engine, beside its yardstick:
// the same employee list copied into "##mitright" row by row without any
// rights check (the floor of a load that appends row by row), and beside
// the list copied in one INSERT ... SELECT (the floor of any load).
//
// The user sees the employees of 2 of 20 departments and of 1 of 10 groups,
// so every employee goes through the department and the group test.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/bench_db.h"
#include "model/settings/benutzer.h"
#include "common/data/database_defaults.h"
#include "common/base/global_state.h"
#include "model/settings/rights.h"
#include "model/settings/rights_tables.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

namespace {

using namespace kalvex;

constexpr int kEmployees = 10'000;

// The two databases of one engine with the company described above.
struct Company {
  std::unique_ptr<db::Session> session;
  db::Database* sys = nullptr;
  db::Database* data = nullptr;
};

std::unique_ptr<Company> MakeCompany(db::Engine engine, benchmark::State& state) {
  auto c = std::make_unique<Company>();
  for (const char* name : {"kxsbench_sys", "kxsbench_data"}) {
    if (!bench::FreshDatabase(engine, name, state)) return nullptr;
  }
  c->session = std::make_unique<db::Session>(bench::BenchParams(engine));
  c->sys = &c->session->OpenDatabase("kxsbench_sys");
  c->data = &c->session->OpenDatabase("kxsbench_data");
  testing::CreateSchemaTables(*c->sys, {"tbl_sys_user", "tbl_sys_user_abt", "tbl_sys_user_mgrp"});
  testing::CreateSchemaTables(*c->data, {"tbl_mit", "tbl_mit_grp", "tbl_ausnahme"});

  c->data->StartTransaction();
  db::Query mit(*c->data);
  mit.SetSQL("INSERT INTO tbl_mit (RecNo, Nachname, Abteilung) VALUES (:RecNo, :Name, :Abt)");
  db::Query grp(*c->data);
  grp.SetSQL("INSERT INTO tbl_mit_grp (MitID, GrpID) VALUES (:MitID, :GrpID)");
  for (int i = 1; i <= kEmployees; ++i) {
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
  ReadBenutzer(CurrentBenutzer, 1);
  return c;
}

// The rights table goes with its connection: a repetition's company may get
// a database at the same address, which must not find the table still open.
void Done() {
  MitRightTable().Close();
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
    table.Empty();
    db::Query q(*company->data);
    q.Add("SELECT RecNo FROM tbl_mit");
    q.Open();
    for (; !q.Eof(); q.Next()) table.Append({Value(1), Value(q.AsInt("RecNo"))});
  }
  Done();
}

// The floor of any load: the list copied by the database in one statement.
void BM_CopyInOneStatement(benchmark::State& state, db::Engine engine) {
  auto company = MakeCompany(engine, state);
  if (!company) return;
  for (auto _ : state) {
    db::MemTable& table = MitRightTable();
    table.Open();
    table.Empty();
    company->data->ExecSQL("INSERT INTO ##mitright (UserID, MitID) SELECT 1, RecNo FROM tbl_mit");
  }
  Done();
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadMitRights, SQLite, kalvex::db::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CopyWithoutChecks, SQLite, kalvex::db::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CopyInOneStatement, SQLite, kalvex::db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadMitRights, PostgreSQL, kalvex::db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CopyWithoutChecks, PostgreSQL, kalvex::db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CopyInOneStatement, PostgreSQL, kalvex::db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
