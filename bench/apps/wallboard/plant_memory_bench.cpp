// Wallboard's memory on the large embedded plant (bench/support/embedded_plant.h):
// 10 000 employees with the half year of come and go bookings up to today,
// inserted day by day, on SQLite.
//
//   BoardPlantMemory   the board window (built, not shown: showing it would
//          start its own connect by the profile) on the data modules'
//          databases as the program connects them, its reader thread on a
//          connection of its own; the first refresh, as the start runs it,
//          then 30 more one after the other, as the cycle runs them; then
//          20 s without a refresh.
//
// Counters: the resident size in MB ("RSS MB") and the allocator's bytes in
// use ("heap MB") before the window, after the first refresh, after the 30
// and after the idle time; the cards of the last refresh; the page cache
// one board read fills on a connection with the reader's parameters
// ("board read cache MB", read after the idle time, on a connection of its
// own, since the reader's is the window's); the process's peak (VmHWM), the
// fixture's fill included. Run it in a process of its own: the sizes are
// the process's.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <chrono>
#include <string>
#include <thread>

#include "apps/wallboard/board_read.h"
#include "apps/wallboard/board_window.h"
#include "bench/support/embedded_plant.h"
#include "common/core/obdate.h"
#include "common/data/datamodules.h"
#include "platform/db/connection.h"
#include "platform/db/session.h"
#include "tests/support/process_status.h"

namespace kalvex::wallboard_plant {
namespace {

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

void Sizes(benchmark::State& state, const std::string& when) {
  state.counters[when + " RSS MB"] = testing::ResidentMb();
  state.counters[when + " heap MB"] = Mb(static_cast<double>(mallinfo2().uordblks));
}

// One refresh of the board, waited for on the GUI thread's event loop (the
// reader hands its cards back there).
void Refresh(wallboard::BoardWindow& window) {
  window.RefreshDororaz();
  while (window.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

void BM_BoardPlantMemory(benchmark::State& state) {
  if (!bench::PrepareEmbeddedPlant(state, bench::HalfYearBeforeToday(), Today())) return;
  bench::ConnectEmbeddedPlant();
  for (auto _ : state) {
    // The fixture's fill freed its heap; what is resident from here on is
    // the board's.
    malloc_trim(0);
    Sizes(state, "0 before");
    {
      wallboard::BoardWindow window;
      Refresh(window);
      Sizes(state, "1 after start");
      for (int i = 0; i < 30; ++i) Refresh(window);
      Sizes(state, "2 after 30 refreshes");
      state.counters["cards"] = static_cast<double>(window.Model().rowCount());
      if (window.Model().rowCount() != bench::kPlantEmployees) state.SkipWithError("not every employee on the board");
      std::this_thread::sleep_for(std::chrono::seconds(20));
      QCoreApplication::processEvents();
      Sizes(state, "3 idle 20 s");
    }
    db::Session session(Get_dm_Common().mainSession.Params());
    db::Database& data = session.OpenDatabase(bench::kPlantData);
    tObDate today;
    today.SetToday();
    benchmark::DoNotOptimize(wallboard::ReadBoardCards(data, today).size());
    state.counters["board read cache MB"] = Mb(static_cast<double>(data.Conn().PageCacheUsed()));
  }
  state.counters["peak MB"] = testing::ProcessStatusKb("VmHWM") / 1024.0;
  DestroyDataModules();
}

BENCHMARK(BM_BoardPlantMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kalvex::wallboard_plant

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
