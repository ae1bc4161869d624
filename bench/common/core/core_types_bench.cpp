// Date and time arithmetic and the sorted collection, each beside its
// yardstick from the standard library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "common/core/collections.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"

namespace kalvex {
namespace {

// One size for all benchmarks, so their items-per-second figures can be compared. The largest
// product i * 7 is 699,993, well inside 32 bits.
constexpr int kItems = 100'000;

struct Entry {
  std::int32_t key;
  std::int32_t payload;
};
// Gives the collection its key and a three-way order. Comparing with < and > instead of returning
// a - b avoids signed overflow for keys far apart.
struct EntryByKey {
  static std::int32_t KeyOf(const Entry& e) { return e.key; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};
using EntryList = TObSortedCollection<Entry, EntryByKey>;

// Distinct multiples of 7, so no insert meets a duplicate, and the gaps leave room for misses. The
// fixed seed gives each benchmark the same order within a build.
std::vector<std::int32_t> ShuffledKeys() {
  std::vector<std::int32_t> keys(kItems);
  for (int i = 0; i < kItems; ++i) keys[static_cast<std::size_t>(i)] = i * 7;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  return keys;
}

// ---- sorted collection: insert 10^5 keys in random order ----

void BM_SortedCollection_Insert(benchmark::State& state) {
  const auto keys = ShuffledKeys();
  for (auto _ : state) {
    // Built inside the timed loop, so each iteration starts empty and also pays for destroying the
    // list and its entries.
    EntryList list(kItems, 1000);
    for (std::int32_t k : keys) list.Insert(std::make_unique<Entry>(Entry{k, 0}));
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SortedCollection_Insert)->Unit(benchmark::kMillisecond);

void BM_Yardstick_VectorLowerBound_Insert(benchmark::State& state) {
  const auto keys = ShuffledKeys();
  for (auto _ : state) {
    std::vector<std::unique_ptr<Entry>> v;
    // Reserving up front keeps reallocation out of the timing; what remains is the binary search
    // and the shifting of later pointers.
    v.reserve(kItems);
    for (std::int32_t k : keys) {
      auto it = std::lower_bound(v.begin(), v.end(), k, [](const auto& e, std::int32_t key) { return e->key < key; });
      // Inserting at the lower bound keeps the vector sorted, which the next search relies on. The
      // end test must come first, since a key above all others has no element to dereference.
      if (it == v.end() || (*it)->key != k) v.insert(it, std::make_unique<Entry>(Entry{k, 0}));
    }
    benchmark::DoNotOptimize(v.size());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Yardstick_VectorLowerBound_Insert)->Unit(benchmark::kMillisecond);

void BM_Yardstick_Map_Insert(benchmark::State& state) {
  const auto keys = ShuffledKeys();
  for (auto _ : state) {
    std::map<std::int32_t, std::unique_ptr<Entry>> m;
    for (std::int32_t k : keys) m.try_emplace(k, std::make_unique<Entry>(Entry{k, 0}));
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Yardstick_Map_Insert)->Unit(benchmark::kMillisecond);

// ---- sorted collection: 10^5 searches in 10^5 items (half of them misses) ----

void BM_SortedCollection_Search(benchmark::State& state) {
  const auto keys = ShuffledKeys();
  EntryList list(kItems, 0);
  // Filling happens before the timed loop, so only searches are measured.
  for (std::int32_t k : keys) list.Insert(std::make_unique<Entry>(Entry{k, 0}));
  for (auto _ : state) {
    std::int32_t found = 0;
    for (std::int32_t k : keys) {
      std::int32_t index = 0;
      // Even keys are searched as they are and hit; odd ones are raised by 1 and miss. Key 14
      // stays 14 and is found, 21 becomes 22, which is no multiple of 7. The position returned in
      // index is not used.
      found += list.Search(k + (k & 1), index) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SortedCollection_Search)->Unit(benchmark::kMicrosecond);

void BM_Yardstick_VectorLowerBound_Search(benchmark::State& state) {
  const auto keys = ShuffledKeys();
  std::vector<std::unique_ptr<Entry>> v;
  for (std::int32_t k : keys) v.push_back(std::make_unique<Entry>(Entry{k, 0}));
  // Sorting once is enough here because set-up is not timed; lower_bound needs this order.
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
  for (auto _ : state) {
    std::int32_t found = 0;
    for (std::int32_t k : keys) {
      const std::int32_t key = k + (k & 1);
      auto it = std::lower_bound(v.begin(), v.end(), key, [](const auto& e, std::int32_t x) { return e->key < x; });
      // Searching 22 stops at 28 and counts as a miss. The largest key, 699,993, becomes 699,994
      // and yields end().
      found += (it != v.end() && (*it)->key == key) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Yardstick_VectorLowerBound_Search)->Unit(benchmark::kMicrosecond);

void BM_Yardstick_Map_Search(benchmark::State& state) {
  const auto keys = ShuffledKeys();
  std::map<std::int32_t, std::unique_ptr<Entry>> m;
  for (std::int32_t k : keys) m.try_emplace(k, std::make_unique<Entry>(Entry{k, 0}));
  for (auto _ : state) {
    std::int32_t found = 0;
    for (std::int32_t k : keys) found += m.count(k + (k & 1)) != 0 ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Yardstick_Map_Search)->Unit(benchmark::kMicrosecond);

// ---- date arithmetic: walk 10^5 days, with day number, weekday and ISO week ----

void BM_ObDate_Walk(benchmark::State& state) {
  for (auto _ : state) {
    tObDate d(1, 1, 1950);
    std::int64_t sum = 0;
    for (int i = 0; i < kItems; ++i) {
      // The step comes before the reading, so the first day evaluated is 2 January 1950 and the
      // last lies in October 2223. The chrono walk steps the same way.
      d.NextDay();
      std::uint16_t week = 0;
      std::uint16_t year = 0;
      d.GetWeekOfYear(week, year);
      sum += d.GetDayNumber() + d.GetDayOfWeek() + week;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ObDate_Walk)->Unit(benchmark::kMicrosecond);

void BM_Yardstick_Chrono_Walk(benchmark::State& state) {
  using namespace std::chrono;
  for (auto _ : state) {
    sys_days d = year{1950} / January / 1;
    std::int64_t sum = 0;
    for (int i = 0; i < kItems; ++i) {
      d += days{1};
      const weekday wd{d};
      // ISO week: the year of the Thursday of the week.
      const sys_days thursday = d - (wd - Monday) + days{3};
      const year_month_day ty{thursday};
      // Whole weeks between 1 January and that Thursday, plus one. For Monday 31 December 1951 the
      // Thursday is 3 January 1952: 2 / 7 + 1 gives week 1.
      const auto week = (thursday - sys_days{ty.year() / January / 1}).count() / 7 + 1;
      sum += d.time_since_epoch().count() + static_cast<int>(wd.c_encoding()) + week;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Yardstick_Chrono_Walk)->Unit(benchmark::kMicrosecond);

// ---- time arithmetic: round 10^5 clock times and take their overlap with a window ----

void BM_ObTime_RoundAndOverlap(benchmark::State& state) {
  tObRound rule;
  rule.Step = {0, 15, 0};
  rule.Threshold = {0, 7, 30};
  tObTimeRange core;
  core.Start = {9, 0, 0};
  core.End = {15, 0, 0};
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int i = 0; i < kItems; ++i) {
      tObTimeRange w;
      w.Start.SetSecondsOfDay(i * 7);
      w.End.SetSecondsOfDay(i * 7 + 28800);
      // Only the start is rounded, and before the overlap is taken, so both terms of the sum see
      // the rounded start.
      w.Start.RoundBy(rule);
      sum += w.GetOverlapMinutes(core) + w.Start.GetMinutes();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ObTime_RoundAndOverlap)->Unit(benchmark::kMicrosecond);

void BM_Yardstick_PlainSeconds_RoundAndOverlap(benchmark::State& state) {
  // Step and threshold are in seconds (15:00 and 7:30 minutes), while the window below is in
  // minutes of the day (9:00 to 15:00).
  const int step = 900;
  const int threshold = 450;
  const int coreFrom = 540;
  const int coreTo = 900;
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int i = 0; i < kItems; ++i) {
      int s = (i * 7) % 86400;
      const int e = (i * 7 + 28800) % 86400;
      // A remainder of 450 or more rounds up. At i = 12,300, s is 86,100: 95 steps and 600 left,
      // so 96 * 900 = 86,400, which the last modulo turns into midnight, 0.
      s = (step * (s / step + (s % step < threshold ? 0 : 1))) % 86400;
      const int a = (s / 60) + (s % 60) / 30;
      // Half a minute or more rounds up: 28,835 seconds become 481 minutes.
      int b = (e / 60) + (e % 60) / 30;
      // An end before the start belongs to the next day. A start at 21:00 gives a = 1260 and b =
      // 300, raised to 1740.
      if (b < a) b += 1440;
      const int from = std::max(a, coreFrom);
      const int to = std::min(b, coreTo);
      // Disjoint ranges would give a negative length, hence the zero. For 7:00 to 15:00 the
      // overlap is 900 - 540 = 360, plus a = 420. Checking one window is enough because an end on
      // the next day is at most 8:00, before 9:00.
      sum += (to < from ? 0 : to - from) + a;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Yardstick_PlainSeconds_RoundAndOverlap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvex

// Supplies main(), which runs the benchmarks registered by the BENCHMARK lines above.
BENCHMARK_MAIN();
