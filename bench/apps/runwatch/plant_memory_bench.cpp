// Runwatch's memory on the large embedded plant (bench/support/embedded_plant.h):
// 10 000 employees with the half year of come and go bookings up to today,
// inserted day by day, on SQLite.
//
//   PagesPlantMemory   the main window (built, not shown: showing it would
//          start its own connect by the profile) on the data modules'
//          databases as the program connects them, the user's rights
//          loaded as its start loads them; each page refreshed once as the
//          start refreshes the page on show (every employee allowed to
//          book on orders, so the employee page shows all 10 000), then ten rounds of the three
//          pages (employees, orders, resources) as "Jetzt aktualisieren"
//          refreshes them, without recalculation (the plant has no
//          production orders to recalculate); then 20 s without a refresh.
//
// Counters: the resident size in MB ("RSS MB"), the allocator's bytes in
// use ("heap MB") and the page cache of the main connection ("main cache
// MB") before the window, after the first round, after the ten and after
// the idle time; the employees on the employee page; the process's peak
// (VmHWM), the fixture's fill included. Run it in a process of its own:
// the sizes are the process's.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <chrono>
#include <string>
#include <thread>

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/main_window.h"
#include "bench/support/embedded_plant.h"
#include "common/data/datamodules.h"
#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "platform/db/connection.h"
#include "schema/sql/production_sql_objects.h"
#include "tests/support/process_status.h"

namespace kalvex::runwatch_plant {
namespace {

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

void Sizes(benchmark::State& state, const std::string& when) {
  state.counters[when + " RSS MB"] = testing::ResidentMb();
  state.counters[when + " heap MB"] = Mb(static_cast<double>(mallinfo2().uordblks));
  state.counters[when + " main cache MB"] =
      Mb(static_cast<double>(Get_dm_Common().mainDatabase.Conn().PageCacheUsed()));
}

void RefreshAllPages(runwatch::MainWindow& window) {
  for (int page : {runwatch::kMitPage, runwatch::kProjPage, runwatch::kRessPage}) window.RunEvaluation(page, false);
}

void BM_PagesPlantMemory(benchmark::State& state) {
  if (!bench::PrepareEmbeddedPlant(state, bench::HalfYearBeforeToday(), Today())) return;
  bench::ConnectEmbeddedPlant();
  // Every employee may book on orders, so the employee page shows all of
  // them; the update's pages are given back with the fill's.
  db::Database& data = Get_dm_Common().mainDatabase;
  data.ExecRaw("UPDATE tbl_mit SET BDEPermitGlobal = TRUE");
  data.Conn().ReleasePageCache();
  // A user who may see everybody, with the settings the window's start
  // reads from its INI file.
  CurrentBenutzer.Clear();
  CurrentBenutzer.IsAdmin = true;
  runwatch::JMSettings.Clear();
  runwatch::JMSettings.RunShow = true;
  runwatch::JMSettings.CalcRange = 2;
  runwatch::JMSettings.ShowRange = 3;
  for (auto _ : state) {
    // The fixture's fill freed its heap; what is resident from here on is
    // Runwatch's.
    malloc_trim(0);
    Sizes(state, "0 before");
    {
      runwatch::MainWindow window("");
      window.resize(1100, 700);
      LoadMitRights();
      LoadRessRights();
      RefreshAllPages(window);
      Sizes(state, "1 after start");
      for (int i = 0; i < 10; ++i) RefreshAllPages(window);
      Sizes(state, "2 after 10 rounds");
      window.RunEvaluation(runwatch::kMitPage, false);
      state.counters["employees"] = static_cast<double>(window.Data().Mit.size());
      if (window.Data().Mit.size() != static_cast<std::size_t>(bench::kPlantEmployees)) {
        state.SkipWithError("not every employee on the employee page");
      }
      std::this_thread::sleep_for(std::chrono::seconds(20));
      QCoreApplication::processEvents();
      Sizes(state, "3 idle 20 s");
    }
  }
  state.counters["peak MB"] = testing::ProcessStatusKb("VmHWM") / 1024.0;
  DestroyDataModules();
}

BENCHMARK(BM_PagesPlantMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kalvex::runwatch_plant

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  kalvex::schema::production::RegisterProductionFunctions();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
