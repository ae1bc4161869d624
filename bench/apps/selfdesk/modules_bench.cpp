// The remote modules "/common" and "/swt" under the load of 64 keep-alive
// clients (load_clients.h), each beside its yardstick:
//
//   Gglist               "/common/gglist" through the module.
//   BareGglist           a bare Boost.Beast handler answering the same bytes.
//   Heartbeat            "/swt/heartbeat_SWT" through the module.
//   BareHeartbeat        a bare handler answering {"Res":0}.
//   Login/<engine>       "/common/login" with the right PIN (200 employees),
//                        its gate reading the system flags as in the program.
//   BareLogin/<engine>   the yardstick: a bare handler running the log-in's
//                        read of the employee, their employment periods and
//                        the supervisor count raw (sqlite3_step or libpq's
//                        prepared statement) on one connection behind one
//                        mutex, without our road or database layer.
//   LoginBareRoad/<engine>
//                        our "login" handler itself (module lock, request
//                        database, gate, answer) called by the bare handler,
//                        to tell the handler's cost from the road's.
//   ShiftChange/<engine> the write peak at a shift change: 400 employees
//                        clock in through "/evalpze/swtstore" from 16
//                        terminals (keep-alive clients) at once, 25 each,
//                        every call a row of its own; the rows are counted
//                        afterwards. "max_rss_mb" is the process's peak
//                        resident memory (server and clients together).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "apps/selfdesk/server/login_check.h"
#include "apps/selfdesk/server/server_gates.h"
#include "apps/selfdesk/server/swt_module.h"
#include "bench/apps/selfdesk/data_modules.h"
#include "bench/apps/selfdesk/load_clients.h"
#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "platform/db/session.h"
#include "platform/http/remote_server.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using bench::LoadBare;
using bench::LoadModule;

constexpr const char* kLoginBody = R"({"PNr":"1042","PIN":1234})";

const char* DataName(db::Engine engine) {
  return engine == db::Engine::SQLite ? "kalvex_data" : "kalvex_data_modules";
}

const char* SysName(db::Engine engine) {
  return engine == db::Engine::SQLite ? "kalvex_sys" : "kalvex_sys_modules";
}

// The employees and the data modules' connection on the engine.
bool Connect(db::Engine engine, benchmark::State& state) {
  db::Database* data = bench::PreparedDatabase(engine, DataName(engine), state, [](db::Database& db) {
    testing::CreateSchemaTables(db, {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten"});
    for (int i = 0; i < 200; ++i) {
      const std::int32_t mitID = testing::Insert(
          db, "tbl_mit", {{"PersNr", std::to_string(1000 + i)}, {"Nachname", "M"}, {"ESS_PIN", "001234"},
                          {"ESSGeneral", true}});
      testing::Insert(db, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", testing::DateValue(1, 1, 2000)}});
    }
  });
  if (data == nullptr) return false;
  // The system flags, which every gate of a log-in reads as the program's do.
  db::Database* sys = bench::PreparedDatabase(engine, SysName(engine), state, [](db::Database& db) {
    testing::CreateSchemaTables(db, {"tbl_sys_flags"});
    testing::Insert(db, "tbl_sys_flags", {});
  });
  if (sys == nullptr) return false;
  bench::ConnectDataModules(engine, DataName(engine), SysName(engine));
  return true;
}

void Disconnect() { bench::DisconnectDataModules(); }

// The shift change: terminals, clock-ins per terminal.
constexpr int kTerminals = 16;
constexpr int kClockInsPerTerminal = 25;

void BM_ShiftChange(benchmark::State& state, db::Engine engine) {
  if (!Connect(engine, state)) return;
  db::Database& data = Get_dm_Common().mainDatabase;
  data.Open();
  if (!data.TableExists("tbl_zeit_pze")) testing::CreateSchemaTables(data, {"tbl_zeit_pze"});
  data.ExecSQL("DELETE FROM tbl_zeit_pze");
  // Employee 1000 + n: each terminal's opening call takes one of the 16
  // after the 400 of the measured calls; those beyond the log-in's 200 are
  // added here.
  const int measured = kTerminals * kClockInsPerTerminal;
  for (int n = 200; n < measured + kTerminals; ++n) {
    const std::string persNr = std::to_string(1000 + n);
    db::Query known(data);
    known.SetSQL("SELECT COUNT(*) AS n FROM tbl_mit WHERE PersNr = :p");
    known.ParamByName("p") = persNr;
    known.Open();
    if (known.AsInt64("n") > 0) continue;
    const std::int32_t mitID = testing::Insert(
        data, "tbl_mit", {{"PersNr", persNr}, {"Nachname", "M"}, {"ESS_PIN", "001234"}, {"ESSGeneral", true}});
    testing::Insert(data, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", testing::DateValue(1, 1, 2000)}});
  }
  const auto body = [measured](int terminal, int call) {
    const int n = call < 0 ? measured + terminal : terminal * kClockInsPerTerminal + call;
    return R"({"PNr":")" + std::to_string(1000 + n) + R"(","Kind":75})";
  };
  {
    selfdesk::Tdm_ESS_S_Func_PZE pze;
    LoadModule(state, pze.Module(), "/evalpze/swtstore", body, kTerminals, kClockInsPerTerminal);
  }
  db::Query rows(data);
  rows.SetSQL("SELECT COUNT(*) AS n FROM tbl_zeit_pze");
  rows.Open();
  const std::int64_t expected = static_cast<std::int64_t>(state.iterations()) * measured + kTerminals;
  if (rows.AsInt64("n") != expected) {
    state.SkipWithError(("clock-ins stored: " + std::to_string(rows.AsInt64("n")) + " of " +
                         std::to_string(expected)).c_str());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  data.Close();
  Disconnect();
}

void BM_Gglist(benchmark::State& state) {
  selfdesk::Tdm_ESS_S_Func_Common common;
  LoadModule(state, common.Module(), "/common/gglist", "{}");
}

void BM_BareGglist(benchmark::State& state) {
  http::CallResult r;
  http::OrderedJson list = http::OrderedJson::array();
  for (const std::string& name : GehtgrundNamen) list.push_back(name);
  r.Set("List", list);
  const std::string answer = r.Dump();
  LoadBare(state, "/common/gglist", "{}", [&](const std::string&) { return answer; });
}

void BM_Heartbeat(benchmark::State& state) {
  selfdesk::Tdm_ESS_S_Func_SWT swt;
  LoadModule(state, swt.Module(), "/swt/heartbeat_SWT", "{}");
}

void BM_BareHeartbeat(benchmark::State& state) {
  LoadBare(state, "/swt/heartbeat_SWT", "{}", [](const std::string&) { return std::string(R"({"Res":0})"); });
}

void BM_Login(benchmark::State& state, db::Engine engine) {
  if (!Connect(engine, state)) return;
  selfdesk::Tdm_ESS_S_Func_Common common;
  LoadModule(state, common.Module(), "/common/login", kLoginBody);
  Disconnect();
}

// The log-in's statement (login_check.cpp): the employee's columns, one row
// per employment period and the count of their staff.
constexpr const char* kLoginStatement =
    "SELECT m.RecNo, m.PersNr, m.Nachname, m.Vorname, m.AusweisNr, m.Vorgesetzter, m.ESS_PIN,"
    " m.ESSGeneral, m.ESSSoftTerm, m.ESSRequests, m.ESSSelfEval,"
    " m.ESSWebGeneral, m.ESSWebSoftTerm, m.ESSWebRequests, m.ESSWebSelfEval, m.UseEPlan, m.BDEPermitManual,"
    " (SELECT COUNT(*) FROM tbl_mit v WHERE v.Vorgesetzter = m.RecNo) AS kx_staff,"
    " b.Eintritt, b.Austritt"
    " FROM tbl_mit m LEFT JOIN tbl_mit_bzeiten b ON b.MitID = m.RecNo"
    " WHERE m.RecNo = (SELECT MIN(RecNo) FROM tbl_mit WHERE PersNr = ";

// What a bare log-in answers from the statement's first row: the PIN and
// the supervisor count (every row read, as the check walks the periods).
struct BareFacts {
  std::string persNr;
  int pin = 0;
  long long staff = 0;
  bool found = false;
};

// The yardstick's statement on raw SQLite: prepared once, bound, stepped.
BareFacts RawLoginSqlite(sqlite3* h, sqlite3_stmt*& s, const std::string& persNr) {
  if (s == nullptr) sqlite3_prepare_v2(h, (std::string(kLoginStatement) + "?1)").c_str(), -1, &s, nullptr);
  sqlite3_bind_text(s, 1, persNr.data(), static_cast<int>(persNr.size()), SQLITE_STATIC);
  BareFacts f;
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (f.found) continue;
    f.found = true;
    f.persNr.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                    static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    const unsigned char* pin = sqlite3_column_text(s, 6);
    f.pin = pin != nullptr ? std::atoi(reinterpret_cast<const char*>(pin)) : 0;
    f.staff = sqlite3_column_int64(s, 17);
  }
  sqlite3_reset(s);
  return f;
}

// The same on raw libpq: a prepared statement, its one-row result whole.
BareFacts RawLoginPg(PGconn* c, bool& prepared, const std::string& persNr) {
  if (!prepared) {
    PQclear(PQprepare(c, "login", (std::string(kLoginStatement) + "$1)").c_str(), 0, nullptr));
    prepared = true;
  }
  const char* values[] = {persNr.c_str()};
  PGresult* r = PQexecPrepared(c, "login", 1, values, nullptr, nullptr, 0);
  BareFacts f;
  if (PQntuples(r) > 0) {
    f.found = true;
    f.persNr = PQgetvalue(r, 0, 1);
    f.pin = std::atoi(PQgetvalue(r, 0, 6));
    f.staff = std::atoll(PQgetvalue(r, 0, 17));
  }
  PQclear(r);
  return f;
}

// The yardstick: a bare handler that runs the log-in's statement raw
// (sqlite3 or libpq, on one connection of its own behind one mutex, as the
// module runs its calls one at a time), without our road or layer.
void BM_BareLogin(benchmark::State& state, db::Engine engine) {
  if (!Connect(engine, state)) return;
  bench::RawReader raw(engine, DataName(engine));
  sqlite3_stmt* statement = nullptr;
  bool prepared = false;
  std::mutex lock;
  LoadBare(state, "/common/login", kLoginBody, [&](const std::string& requestBody) {
    const http::Json params = http::Json::parse(requestBody);
    const std::string persNr = params["PNr"].get<std::string>();
    const std::lock_guard<std::mutex> held(lock);
    const BareFacts facts = engine == db::Engine::SQLite ? RawLoginSqlite(raw.SqliteHandle(), statement, persNr)
                                                         : RawLoginPg(raw.PgHandle(), prepared, persNr);
    http::CallResult r;
    r.SetRes(facts.found && facts.pin == params["PIN"].get<int>() ? 0 : 3);
    r.Set("PNr", facts.persNr);
    r.Set("fVorgAct", facts.staff > 0);
    return r.Dump();
  });
  sqlite3_finalize(statement);
  Disconnect();
}

void BM_LoginBareRoad(benchmark::State& state, db::Engine engine) {
  if (!Connect(engine, state)) return;
  selfdesk::Tdm_ESS_S_Func_Common common;
  http::RemoteModule& module = common.Module();
  const http::RemoteFunction* login = module.Find("login");
  const std::string sessionId;
  LoadBare(state, "/common/login", kLoginBody, [&](const std::string& requestBody) {
    const http::CallParams params(http::Json::parse(requestBody));
    http::CallResult result;
    http::CallContext call{params, result, sessionId, module};
    login->handler(call);
    return result.Dump();
  });
  Disconnect();
}

BENCHMARK_CAPTURE(BM_ShiftChange, SQLite, db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ShiftChange, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Gglist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareGglist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Heartbeat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareHeartbeat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Login, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_BareLogin, SQLite, db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoginBareRoad, SQLite, db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Login, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_BareLogin, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoginBareRoad, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
