/*
 * Runs two pieces of code in turns inside one Google Benchmark loop and reduces the seconds of
 * each iteration to medians. One helper times any closure by the wall clock, and a wrapper around
 * it also gathers processor time for our side. Each loop appends one entry per iteration to
 * parallel vectors, and the counters are computed from these once the loop has ended. The two
 * entry points differ in whether a preparation step precedes each side.
 */
#include "bench/support/side_by_side.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace kalvex::bench {

namespace {

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The clock counts the calling thread alone: work that a closure hands to other threads shows in
// the wall time but not here.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Ours, timed by the wall clock, with the thread's processor time added to cpu.
double OursSeconds(const std::function<void()>& run, std::vector<double>& cpu) {
  const double start = ThreadCpuSeconds();
  const double wall = Seconds(run);
  cpu.push_back(ThreadCpuSeconds() - start);
  return wall;
}

}  // namespace

// Sorts its own copy, so the caller's values stay in iteration order. An even count takes the mean
// of the middle two: {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

SideBySideTimes SideBySide(benchmark::State& state, const std::function<void()>& ours,
                           const std::function<void()>& yardstick, int warmups,
                           const std::vector<Contrast>& contrasts) {
  for (int i = 0; i < warmups; ++i) {
    ours();
    yardstick();
    for (const Contrast& c : contrasts) c.run();
  }
  SideBySideTimes times;
  std::vector<std::vector<double>> contrastTimes(contrasts.size());
  std::vector<double> cpu;
  std::size_t iteration = 0;
  for (auto _ : state) {
    double o = 0, y = 0;
    // The order runs ours, yardstick, yardstick, ours, so neither side keeps the advantage or
    // burden of following the other.
    if (iteration++ % 2 == 0) {
      o = OursSeconds(ours, cpu);
      y = Seconds(yardstick);
    } else {
      y = Seconds(yardstick);
      o = OursSeconds(ours, cpu);
    }
    // Contrasts run after both sides, once per iteration, so entry i of each list belongs to the
    // same iteration as times.yardstick[i].
    for (std::size_t c = 0; c < contrasts.size(); ++c) contrastTimes[c].push_back(Seconds(contrasts[c].run));
    state.SetIterationTime(o);
    times.ours.push_back(o);
    times.yardstick.push_back(y);
    times.ratios.push_back(o / y);
  }
  const double yardstickMedian = Median(times.yardstick);
  state.counters["yardstick ms"] = 1e3 * yardstickMedian;
  state.counters["ratio"] = Median(times.ratios);
  state.counters["cpu ms"] = 1e3 * Median(cpu);
  for (std::size_t c = 0; c < contrasts.size(); ++c) {
    std::vector<double> ratios;
    // Dividing within the iteration comes before the median: contrasts 2, 9, 4 over yardsticks 1,
    // 3, 4 give ratios 2, 3, 1 and so 2, where the medians alone would give 4/3.
    for (std::size_t i = 0; i < contrastTimes[c].size(); ++i) ratios.push_back(contrastTimes[c][i] / times.yardstick[i]);
    state.counters[contrasts[c].name + " ms"] = 1e3 * Median(contrastTimes[c]);
    state.counters[contrasts[c].name + "/yardstick"] = Median(ratios);
  }
  return times;
}

SideBySideTimes SideBySidePrepared(benchmark::State& state, const std::function<void()>& prepare,
                                   const std::function<void()>& ours, const std::function<void()>& yardstick,
                                   int warmups) {
  for (int i = 0; i < warmups; ++i) {
    prepare();
    ours();
    prepare();
    yardstick();
  }
  SideBySideTimes times;
  std::vector<double> cpu;
  std::size_t iteration = 0;
  for (auto _ : state) {
    double o = 0, y = 0;
    const bool oursFirst = iteration++ % 2 == 0;
    for (int side = 0; side < 2; ++side) {
      prepare();
      // True for side 0 when ours goes first and for side 1 when it goes second, so both sides run
      // exactly once per iteration.
      if ((side == 0) == oursFirst) {
        o = OursSeconds(ours, cpu);
      } else {
        y = Seconds(yardstick);
      }
    }
    state.SetIterationTime(o);
    times.ours.push_back(o);
    times.yardstick.push_back(y);
    times.ratios.push_back(o / y);
  }
  state.counters["yardstick ms"] = 1e3 * Median(times.yardstick);
  state.counters["ratio"] = Median(times.ratios);
  state.counters["cpu ms"] = 1e3 * Median(cpu);
  return times;
}

}  // namespace kalvex::bench
