// Selfdesk's memory on a large embedded plant: 10 000 employees with half a
// year of come and go bookings (2.6 million rows), inserted in date order
// as a plant books them (every employee's bookings of one day, then the
// next), so that one employee's bookings lie on a page of their own per
// day: the order decides how many pages a call touches, and a fixture
// built employee by employee would hide it.
//
//   Road/PlantMemory/<pool cache>   Selfdesk's server and modules on that
//          plant: 16 calls from 4 kept-alive clients, 400 from 16 and 1 200
//          from 32 ("ZeitSolo" and "journal" over the year, "EinsatzSolo"
//          over a quarter, "qrysal"; random employees), then 20 s idle.
//          <pool cache> 0: the pool's connections with the large cache of
//          the programs' own connections (as they had before); 1: the
//          pool's own bound (kPooledSqlitePageCache).
//
// Counters: the resident size in MB before, after each phase and after the
// idle time; at each, the allocator's bytes in use ("heap MB", what the
// process could not give back) and the page cache in use of the pool's
// idle connections ("pool cache MB", each connection's largest as "pool
// cache max MB") and of the main connection; the calls answered 200; and
// the process's peak (VmHWM). Run it in a process of its own
// (--benchmark_filter=Road_PlantMemory/1): the sizes are the process's.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/ess_server.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "bench/apps/selfdesk/data_modules.h"
#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "common/data/datamodules.h"
#include "platform/datetime.h"
#include "platform/db/session.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/support/process_status.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_rows.h"

namespace kalvex::plant_memory {
namespace {

constexpr int kEmployees = 10000;
constexpr const char* kPlantData = "kalvex_data_plant";
constexpr const char* kPlantSys = "kalvex_sys_plant";

// Employees 1..kEmployees with PersNr 100000 + n, and their come (7:00) and
// go (15:30) bookings of every weekday from January to June, day by day.
void FillPlant(db::Database& db) {
  testing::CreatePartTables(db, schema::DatabaseId::Data);
  db.StartTransaction();
  for (int e = 0; e < kEmployees; ++e) {
    const std::int32_t mitID = testing::Insert(db, "tbl_mit",
                                               {{"PersNr", std::to_string(100000 + e)},
                                                {"Nachname", "Name" + std::to_string(e)},
                                                {"Vorname", "V"},
                                                {"DefCalendar", 1}});
    testing::Insert(db, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", Value::Date(EncodeDate(2000, 1, 1))}});
  }
  db.Commit();
  const db::Engine engine = db.GetEngine();
  const std::string first = bench::SqlDate(engine, EncodeDate(2026, 1, 1));
  const std::string last = bench::SqlDate(engine, EncodeDate(2026, 6, 30));
  // Serial day 0 (30 Dec 1899) was a Saturday: weekdays leave 0 and 1 modulo 7.
  db.StartTransaction();
  db.ExecRaw("INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status) "
             "WITH RECURSIVE days(d) AS (SELECT " + first + " UNION ALL SELECT d + 1 FROM days WHERE d < " + last +
             "), "
             "bookings(z, art) AS (SELECT 7.0 / 24, 75 UNION ALL SELECT 15.5 / 24, 71) "
             "SELECT m.RecNo, d, z, art, 1, d, z, art, 0 FROM days, tbl_mit m, bookings "
             "WHERE CAST(d AS INTEGER) % 7 NOT IN (0, 1) ORDER BY d, m.RecNo, z");
  db.Commit();
}

bool PreparePlant(benchmark::State& state) {
  db::Database* plant = bench::PreparedDatabase(db::Engine::SQLite, kPlantData, state, FillPlant);
  if (plant == nullptr) return false;
  // The fill's own connection stays open; its pages are not the server's.
  plant->Conn().ReleasePageCache();
  return bench::PreparedDatabase(db::Engine::SQLite, kPlantSys, state, [](db::Database& db) {
           testing::CreateSchemaTables(db, {"tbl_sys_flags"});
           testing::Insert(db, "tbl_sys_flags", {});
         }) != nullptr;
}

// The calls of the burst, in turn: path and body for an employee.
std::pair<std::string, std::string> Call(int turn, int employee) {
  const std::string pnr = R"("PNr":")" + std::to_string(100000 + employee) + R"(")";
  const std::string year = R"("Von":"2026-01-01T00:00:00","Bis":"2026-12-31T00:00:00",)";
  switch (turn % 4) {
    case 0: return {"/evalpze/ZeitSolo", "{" + year + pnr + "}"};
    case 1: return {"/evalpze/journal", "{" + year + pnr + "}"};
    case 2: return {"/evalpze/EinsatzSolo", R"({"Von":"2026-03-01T00:00:00","Bis":"2026-05-31T00:00:00",)" + pnr + "}"};
    default: return {"/evalpze/qrysal", "{" + pnr + "}"};
  }
}

// `calls` calls spread over `clients` kept-alive clients; answers the
// count answered 200.
int Burst(int port, int clients, int calls, std::mt19937& random) {
  std::vector<std::vector<int>> employees(static_cast<std::size_t>(clients));
  std::uniform_int_distribution<int> anyone(0, kEmployees - 1);
  for (int i = 0; i < calls; ++i) employees[static_cast<std::size_t>(i % clients)].push_back(anyone(random));
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(std::chrono::seconds(120));
      const httplib::Headers headers{{"Authorization", "Bearer " + testing::kTestServerKey}};
      int turn = c;
      for (const int employee : employees[static_cast<std::size_t>(c)]) {
        const auto [path, body] = Call(turn++, employee);
        const auto res = client.Post(path, headers, body, "application/json");
        if (res && res->status == 200) ++ok;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return ok.load();
}

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

// The sizes at one point, under the counters' names with `when` before.
void Sizes(benchmark::State& state, const std::string& when) {
  state.counters[when + " RSS MB"] = testing::ResidentMb();
  state.counters[when + " heap MB"] = Mb(static_cast<double>(mallinfo2().uordblks));
  const std::vector<std::int64_t> pool = Get_dm_Common().mainSessionPool.IdlePageCacheUsed();
  std::int64_t sum = 0, largest = 0;
  for (const std::int64_t bytes : pool) {
    sum += bytes;
    largest = std::max(largest, bytes);
  }
  state.counters[when + " pool cache MB"] = Mb(static_cast<double>(sum));
  state.counters[when + " pool cache max MB"] = Mb(static_cast<double>(largest));
  db::Database& main = Get_dm_Common().mainDatabase;
  state.counters[when + " main cache MB"] =
      main.Connected() ? Mb(static_cast<double>(main.Conn().PageCacheUsed())) : 0.0;
}

void BM_Road_PlantMemory(benchmark::State& state) {
  if (!PreparePlant(state)) return;
  bench::ConnectDataModules(db::Engine::SQLite, kPlantData, kPlantSys);
  if (state.range(0) == 0) Get_dm_Common().mainSessionPool.SetPageCache(db::kLargeSqlitePageCache);
  {
    selfdesk::Tdm_ESS_S_Func_Common common;
    selfdesk::Tdm_ESS_S_Func_PZE pze;
    selfdesk::Tdm_ESS_Server server;
    server.AddModule(common.Module());
    server.AddModule(pze.Module());
    const std::filesystem::path folder = testing::StartOnFreePort(server, "plant_memory");
    std::mt19937 random(91);
    for (auto _ : state) {
      if (!server.Listening()) {
        state.SkipWithError("the server did not start");
        break;
      }
      // The fixture's own connection freed its heap; what is resident from
      // here on is the server's.
      malloc_trim(0);
      Sizes(state, "0 before");
      struct Phase {
        int clients;
        int calls;
      };
      int ok = 0;
      int phase = 1;
      for (const Phase p : {Phase{4, 16}, Phase{16, 400}, Phase{32, 1200}}) {
        ok += Burst(server.Port(), p.clients, p.calls, random);
        Sizes(state, std::to_string(phase++) + " after " + std::to_string(p.calls) + " calls");
      }
      state.counters["calls answered 200"] = ok;
      std::this_thread::sleep_for(std::chrono::seconds(20));
      Sizes(state, "4 idle 20 s");
    }
    state.counters["peak MB"] = testing::ProcessStatusKb("VmHWM") / 1024.0;
    server.StopServer();
    std::filesystem::remove_all(folder);
  }
  bench::DisconnectDataModules();
}

BENCHMARK(BM_Road_PlantMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kalvex::plant_memory
