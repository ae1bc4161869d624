// Our code and its yardstick, timed in turns within every iteration of one
// benchmark, so that a shared machine's changing load falls on both alike.
//
// Both first run `warmups` times untimed (caches, the database's pages, the
// allocator and the server warm for every timed run). Then each iteration
// times both, the yardstick first in every other iteration. The benchmark's
// own time is ours (register it with UseManualTime()); the counters:
//   "yardstick ms"   the median of the yardstick's iterations,
//   "ratio"          the median of the iterations' own ratios ours /
//                    yardstick, which one slow moment moves least,
//   "cpu ms"         the median of our thread's processor time, which a
//                    loaded machine moves less than the wall time (the
//                    server's share on PostgreSQL is not in it),
//   "<name> ms" and "<name>/yardstick" for each contrast: another way of
//                    doing the same (through our own layer, say), timed in
//                    the same iterations but never the yardstick.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace kalvex::bench {

struct Contrast {
  std::string name;
  std::function<void()> run;
};

struct SideBySideTimes {
  std::vector<double> ours, yardstick;  // seconds, one per timed iteration
  std::vector<double> ratios;           // ours / yardstick of each iteration
};

SideBySideTimes SideBySide(benchmark::State& state, const std::function<void()>& ours,
                           const std::function<void()>& yardstick, int warmups = 2,
                           const std::vector<Contrast>& contrasts = {});

// The same where each side needs the same state to start from: prepare runs
// untimed before every run of either side (warm-ups included).
SideBySideTimes SideBySidePrepared(benchmark::State& state, const std::function<void()>& prepare,
                                   const std::function<void()>& ours, const std::function<void()>& yardstick,
                                   int warmups = 1);

// The median of the values (0 for none).
double Median(std::vector<double> values);

}  // namespace kalvex::bench
