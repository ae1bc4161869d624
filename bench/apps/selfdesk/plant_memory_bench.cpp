// Selfdesk's memory on a large embedded plant (bench/support/embedded_plant.h):
// 10 000 employees with half a year of come and go bookings (2.6 million
// rows), January to June, inserted in date order as a plant books them.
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
#include "bench/support/embedded_plant.h"
#include "common/data/datamodules.h"
#include "platform/datetime.h"
#include "platform/db/session.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/support/process_status.h"

namespace kalvex::plant_memory {
namespace {

using bench::kPlantEmployees;

// The plant's half year: January to June.
bool PreparePlant(benchmark::State& state) {
  return bench::PrepareEmbeddedPlant(state, EncodeDate(2026, 1, 1), EncodeDate(2026, 6, 30));
}

// The calls of the burst, in turn: path and body for an employee.
std::pair<std::string, std::string> Call(int turn, int employee) {
  const std::string pnr = R"("PNr":")" + std::to_string(bench::kPlantFirstPersNr + employee) + R"(")";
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
  std::uniform_int_distribution<int> anyone(0, kPlantEmployees - 1);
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
  bench::ConnectDataModules(db::Engine::SQLite, bench::kPlantData, bench::kPlantSys);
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
