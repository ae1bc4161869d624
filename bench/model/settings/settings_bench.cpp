// LoadMitRights for 10 000 employees, on each engine, beside its yardstick in
// the same iterations: the same employee list copied raw, row by row, into a
// table shaped as "##mitright" without any rights check (the floor of a load
// that appends row by row), and beside the list copied raw in one INSERT ...
// SELECT (the floor of any load).
//
// The user sees the employees of 2 of 20 departments and of 1 of 10 groups,
// so every employee goes through the department and the group test.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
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

// Ours: LoadMitRights. Yardstick, in the same iterations: the employee list
// copied raw, row by row, into a table of the yardstick's own connection
// shaped as "##mitright" (the same columns and indices), by one prepared
// INSERT in one transaction, without checks (bench/support/raw_read.h).
// Contrast: the same copy raw in one INSERT ... SELECT, the floor of any
// load.
void BM_LoadMitRights(benchmark::State& state, db::Engine engine) {
  auto company = MakeCompany(engine, state);
  if (!company) return;
  bench::RawReader raw(engine, "kxsbench_data");
  raw.Exec("CREATE TEMPORARY TABLE raw_mitright (UserID INTEGER, MitID INTEGER)");
  raw.Exec("CREATE INDEX raw_idx_UserID ON raw_mitright (UserID)");
  raw.Exec("CREATE INDEX raw_idx_MitID ON raw_mitright (MitID)");
  const auto ours = [] { LoadMitRights(); };
  const auto rowByRow = [&] {
    raw.Exec("DELETE FROM raw_mitright");
    std::vector<std::int64_t> ids;
    ids.reserve(kEmployees);
    if (engine == db::Engine::SQLite) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(raw.SqliteHandle(), "SELECT RecNo FROM tbl_mit", -1, &s, nullptr);
      while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
      sqlite3_finalize(s);
    } else {
      PGresult* r = PQexec(raw.PgHandle(), "SELECT RecNo FROM tbl_mit");
      for (int row = 0; row < PQntuples(r); ++row) ids.push_back(std::atoll(PQgetvalue(r, row, 0)));
      PQclear(r);
    }
    raw.Exec("BEGIN");
    for (const std::int64_t id : ids) raw.Write("INSERT INTO raw_mitright (UserID, MitID) VALUES (1, $1)", {std::to_string(id)});
    raw.Exec("COMMIT");
  };
  const bench::Contrast oneStatement{"one statement", [&] {
                                       raw.Exec("DELETE FROM raw_mitright");
                                       raw.Exec("INSERT INTO raw_mitright (UserID, MitID) SELECT 1, RecNo FROM tbl_mit");
                                     }};
  bench::SideBySide(state, ours, rowByRow, 1, {oneStatement});
  MitRightsLoaded = false;
  state.counters["visible"] = static_cast<double>(MitRightTable().RecordCount());
  Done();
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadMitRights, SQLite, kalvex::db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoadMitRights, PostgreSQL, kalvex::db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

BENCHMARK_MAIN();
