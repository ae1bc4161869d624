// Speed of the production-order evaluation's lists, each beside its
// yardstick:
//
//   Distribution: MehrmaschinenVerteilung over the order slices of 200
//     employees in 30 days (two slices a day, on 10 % of the days two
//     overlapping multi-machine orders), against the same division on a
//     plain vector of integer intervals: per slice the bounds of the slices
//     it overlaps, sorted, and one share per elementary span.
//   LoadLists: the order, employee and resource lists from their
//     selections at two sizes (the second argument: 1 000 or 10 000 orders
//     and employees, a tenth as many resources), against the same rows read
//     raw (all are selected).
//   HourRecords: OpenStundennachweise and ReadStundennachweis of 2 000 hour
//     records (200 employees, 30 days), against the same rows read raw in
//     one statement.
//   Job: Runwatch's recalculation without its window (selection, lists,
//     caches, CalcErgebnisBDE, DeleteErgebnisseBDE of all, SaveErgebnisseBDE,
//     CalcAuftragIstwerte) on the run's fixture over stored rows, against
//     the rows the run reads read raw, then one raw transaction deleting
//     and inserting as many result rows and updating the 1 000 nodes with
//     prepared statements.
//   Run: CalcErgebnisBDE (caches open) over 30 days of 1 000 orders (100 top
//     orders x 9 operations and their tops), 200 employees and 20 resources
//     with about 100 000 production bookings (10 % on overlapping
//     multi-machine orders), 4 800 resource bookings and 2 000 hour records,
//     against the same bookings, hour records and master rows read raw. The
//     run takes the employees' attendance from a stand-in (a result per
//     employee with 08:00-16:00 on every day), so the figure is the
//     production run's own cost; the attendance run is timed on its own.
// Every yardstick that reads runs in the same iterations as ours, after
// untimed warm-ups, reading raw by sqlite3_step or COPY
// (bench/support/raw_read.h, bench/support/side_by_side.h); "ratio" is the
// median of the iterations' own ratios.
// The database benchmarks run on SQLite and, with the test cluster (see
// bench/support/bench_db.h), on PostgreSQL.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/base/global_state.h"
#include "model/settings/settings_bde.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/rule_lists.h"
#include "engine/production/attendance_source.h"
#include "engine/production/auftrag_istwerte.h"
#include "engine/production/ergebnis_bde.h"
#include "engine/production/ergebnis_rows.h"
#include "engine/production/local_calc_cache.h"
#include "engine/production/mit_liste.h"
#include "engine/production/mm_distribution.h"
#include "engine/production/proj_liste.h"
#include "engine/production/ress_liste.h"
#include "engine/production/stundennachweis.h"
#include "model/master/mitarbeiter_table.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "schema/drivers.h"
#include "schema/parts.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

constexpr int kEmployees = 200;
constexpr int kResources = 20;
constexpr int kTopOrders = 100;
constexpr int kOperations = 9;
constexpr int kDays = 30;
constexpr int kHourRecords = 2000;

// ---- the division of shared time ----

constexpr std::int32_t kPlainOrder = 1, kMachine1 = 2, kMachine2 = 3;

struct Interval {
  std::int32_t id;
  std::int32_t order;
  std::int64_t from, to;  // seconds
};

// Two slices per employee and day; every tenth day two overlapping
// multi-machine slices.
std::vector<Interval> Intervals() {
  std::vector<Interval> out;
  const std::int64_t day0 = ToSeconds(EncodeDate(2024, 3, 1));
  for (std::int32_t mit = 1; mit <= kEmployees; ++mit) {
    for (int d = 0; d < kDays; ++d) {
      const std::int64_t day = day0 + d * kSecondsPerDay;
      if ((mit + d) % 10 == 0) {
        out.push_back({mit, kMachine1, day + 8 * 3600, day + 14 * 3600});
        out.push_back({mit, kMachine2, day + 10 * 3600, day + 16 * 3600});
      } else {
        out.push_back({mit, kPlainOrder, day + 8 * 3600, day + 12 * 3600 - 1});
        out.push_back({mit, kPlainOrder, day + 12 * 3600, day + 16 * 3600});
      }
    }
  }
  return out;
}

void BM_Distribution(benchmark::State& state) {
  const std::vector<Interval> intervals = Intervals();
  tAA_Proj_Liste proj(10, 10);
  for (const std::int32_t recNo : {kPlainOrder, kMachine1, kMachine2}) {
    auto p = std::make_unique<tAA_Proj_Eintrag>();
    p->RecNo = recNo;
    p->SortKey = IdKey(recNo);
    p->MehrMasch = recNo != kPlainOrder;
    proj.InsertOrFree(std::move(p));
  }
  tGlobalSettings_BDE settings;
  settings.MehrMasch = true;
  settings.MMMinimum = kOneSecond;
  double minutes = 0;
  for (auto _ : state) {
    tAA_MitRessProjZeit_Liste erg(4000, 2000);
    erg.SetDuplicates(true);
    for (const Interval& i : intervals) {
      auto s = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
      s->ID = i.id;
      s->ProjID = i.order;
      s->Von = FromSeconds(i.from);
      s->Bis = FromSeconds(i.to);
      s->Faktor_Zeit = 1.0;
      s->CalcDauerSek();
      s->CalcDauerMin();
      s->MakeSortKey();
      erg.InsertOrFree(std::move(s));
    }
    MehrmaschinenVerteilung(erg, &proj, settings);
    for (const auto* s : erg) minutes += s->DauerMin * s->Faktor_Zeit;
  }
  benchmark::DoNotOptimize(minutes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(intervals.size()));
}
BENCHMARK(BM_Distribution)->Unit(benchmark::kMillisecond);

void BM_Yardstick_Distribution(benchmark::State& state) {
  const std::vector<Interval> intervals = Intervals();
  double minutes = 0;
  for (auto _ : state) {
    std::vector<Interval> v = intervals;
    std::sort(v.begin(), v.end(), [](const Interval& a, const Interval& b) {
      return a.id != b.id ? a.id < b.id : a.from != b.from ? a.from < b.from : a.order < b.order;
    });
    struct Piece {
      std::int32_t id, order;
      std::int64_t from, to;
      double factor;
    };
    std::vector<Piece> out;
    std::vector<std::int64_t> bounds;
    for (std::size_t g = 0; g < v.size();) {
      std::size_t end = g;
      while (end < v.size() && v[end].id == v[g].id) ++end;
      for (std::size_t i = g; i < end; ++i) {
        const Interval& base = v[i];
        if (base.order == kPlainOrder) {
          out.push_back({base.id, base.order, base.from, base.to, 1.0});
          continue;
        }
        bounds.assign({base.from, base.to});
        for (std::size_t j = g; j < end; ++j) {
          if (j == i || v[j].order == base.order) continue;
          const std::int64_t s = std::max(base.from, v[j].from), t = std::min(base.to, v[j].to);
          if (s < t) bounds.insert(bounds.end(), {s, t});
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
          int n = 1;
          for (std::size_t j = g; j < end; ++j) {
            if (j != i && v[j].order != base.order && v[j].from <= bounds[k] && v[j].to >= bounds[k + 1]) ++n;
          }
          out.push_back({base.id, base.order, bounds[k], bounds[k + 1], 1.0 / n});
        }
      }
      g = end;
    }
    for (const Piece& p : out) minutes += static_cast<double>((p.to - p.from + 30) / 60) * p.factor;
  }
  benchmark::DoNotOptimize(minutes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(intervals.size()));
}
BENCHMARK(BM_Yardstick_Distribution)->Unit(benchmark::kMillisecond);

// ---- the database side ----

void Fill(db::Database& d) {
  for (const schema::SchemaPart* part : schema::AllParts()) {
    if (part->database == schema::DatabaseId::Data) schema::CreateOrUpdateTables(*part, d);
  }
  d.StartTransaction();
  const std::int32_t level = testing::Insert(d, "tbl_stamm_ebene", {{"Nummer", 1}, {"Bezeichnung", "Auftrag"}});
  const std::int32_t root = testing::Insert(
      d, "tbl_proj_level",
      {{"Nummer", "0"}, {"Bezeichnung", "<Alle Projekte>"}, {"EbeneID", 0}, {"Set_LFT", 1}, {"Set_RGT", 2}});
  for (int t = 1; t <= kTopOrders; ++t) {
    const std::int32_t top = testing::Insert(
        d, "tbl_proj_level",
        {{"Nummer", "A-" + std::to_string(t)}, {"EbeneID", level}, {"OwnerID", root}, {"h_Soll_Mit", 10.0}});
    for (int o = 1; o <= kOperations; ++o) {
      testing::Insert(d, "tbl_proj_level",
                      {{"Nummer", "A-" + std::to_string(t) + "/" + std::to_string(o)},
                       {"EbeneID", level},
                       {"OwnerID", top},
                       {"OPos", o},
                       {"MehrMasch", o % 10 == 0},
                       {"a_Soll_Qty", 100.0},
                       {"h_Soll_Mit", 1.0 * o}});
    }
  }
  for (int m = 1; m <= kEmployees; ++m) {
    testing::Insert(d, "tbl_mit", {{"PersNr", std::to_string(1000 + m)},
                                   {"Nachname", "Name " + std::to_string(m)},
                                   {"BDEStundensatz_Intern", 30.0},
                                   {"BDEGemeinkosten_Intern", 6.0}});
  }
  for (int r = 1; r <= kResources; ++r) {
    testing::Insert(d, "tbl_stamm_ress", {{"Nummer", "R" + std::to_string(r)}, {"MultiJob", r % 2 == 0}});
  }
  for (int k = 0; k < kHourRecords; ++k) {
    testing::Insert(d, "tbl_stdnachweis", {{"MitID", 1 + k % kEmployees},
                                           {"Datum", testing::DateValue(1 + k % kDays, 3, 2024)},
                                           {"Stunden", 0.5 + k % 8},
                                           {"ProjID", 2 + k % (kTopOrders * kOperations)},
                                           {"QtyGood", 1.0 * (k % 5)}});
  }
  d.Commit();
}

db::Database* Prepared(db::Engine engine, benchmark::State& state) {
  db::Database* d = bench::PreparedDatabase(engine, "kxproduction", state, Fill);
  if (d == nullptr) return nullptr;
  db::SetThreadMainDatabase(d);
  DBConnected = true;
  return d;
}

db::Engine EngineOf(const benchmark::State& state) {
  return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}

// The lists at a size: `size` employees and orders, a tenth as many
// resources, all selected; the tables without the tree's triggers (the
// loads read no bounds).
void FillLists(db::Database& d, int size) {
  testing::CreateSchemaTables(d, {"tbl_proj_level", "tbl_mit", "tbl_stamm_ress"});
  d.StartTransaction();
  db::Query order(d);
  order.SetSQL("INSERT INTO tbl_proj_level (RecNo, Nummer, EbeneID, OwnerID, MehrMasch, AutoContinue, a_Soll_Qty,"
               " h_Soll_Mit, h_Soll_Ress) VALUES (:id, :nr, 1, 0, :mm, :ac, 100, :h, 1.5)");
  db::Query mit(d);
  mit.SetSQL("INSERT INTO tbl_mit (RecNo, PersNr, Nachname, Vorname, BDEStundensatz_Intern, BDEGemeinkosten_Intern)"
             " VALUES (:id, :nr, :name, 'Vorname', 30, 6)");
  db::Query ress(d);
  ress.SetSQL("INSERT INTO tbl_stamm_ress (RecNo, Nummer, Bezeichnung, Kurz, Stundensatz_Intern, Gemeinkosten_Intern,"
              " MultiJob, CheckPlausible, PlausibleLimit, NeedsOperator) VALUES (:id, :nr, :b, 'K', 50, 10, :mj, TRUE, 8,"
              " FALSE)");
  for (int id = 1; id <= size; ++id) {
    order.SetParam("id", id).SetParam("nr", "A-" + std::to_string(id)).SetParam("mm", id % 10 == 0);
    order.SetParam("ac", id % 7 == 0).SetParam("h", 1.0 * (id % 9)).ExecSQL();
    mit.SetParam("id", id).SetParam("nr", std::to_string(1000 + id)).SetParam("name", "Name " + std::to_string(id));
    mit.ExecSQL();
    if (id % 10 == 0) {
      ress.SetParam("id", id / 10).SetParam("nr", "R" + std::to_string(id / 10));
      ress.SetParam("b", "Maschine " + std::to_string(id / 10)).SetParam("mj", id % 20 == 0).ExecSQL();
    }
  }
  d.Commit();
}

db::Database* PreparedLists(benchmark::State& state) {
  const int size = static_cast<int>(state.range(1));
  db::Database* d = bench::PreparedDatabase(EngineOf(state), "kxproductionlists" + std::to_string(size), state,
                                            [size](db::Database& fresh) { FillLists(fresh, size); });
  if (d == nullptr) return nullptr;
  db::SetThreadMainDatabase(d);
  DBConnected = true;
  ReleaseSelectionTables();
  for (auto [table, sql] : {std::pair{&ProjSelTable, "SELECT RecNo FROM tbl_proj_level ORDER BY RecNo"},
                            std::pair{&MitSelTable, "SELECT RecNo FROM tbl_mit ORDER BY RecNo"},
                            std::pair{&RessSelTable, "SELECT RecNo FROM tbl_stamm_ress ORDER BY RecNo"}}) {
    db::MemTable& sel = table();
    sel.Open();
    sel.Empty();
    db::Query q(*d);
    q.SetSQL(sql);
    q.Open();
    AddToSelection(sel, q, "RecNo");
  }
  return d;
}

// Both engines (0 SQLite, 1 PostgreSQL) with 1 000 and 10 000 employees
// and orders.
void ListSizes(benchmark::internal::Benchmark* b) {
  for (int size : {1'000, 10'000}) {
    for (int engine : {0, 1}) b->Args({engine, size});
  }
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
}

// Ours: the three lists from their selections. Yardstick, in the same
// iterations: the same rows (every order, employee and resource is
// selected) read raw by sqlite3_step or COPY (bench/support/raw_read.h), in
// the selection's order, every column touched.
void BM_LoadLists(benchmark::State& state) {
  if (PreparedLists(state) == nullptr) return;
  const int size = static_cast<int>(state.range(1));
  bench::RawReader raw(EngineOf(state), "kxproductionlists" + std::to_string(size));
  const auto lists = [&] {
    tAA_Proj_Liste proj(4000, 2000);
    tAA_Mit_Liste mit(4000, 2000);
    tAA_Ress_Liste ress(400, 200);
    proj.LoadFromSelection();
    mit.LoadFromSelection();
    ress.LoadFromSelection();
    if (proj.Count() != size || mit.Count() != size || ress.Count() != size / 10) state.SkipWithError("lists incomplete");
  };
  const auto rawRead = [&] {
    std::size_t n = 0;
    for (const char* sql :
         {"SELECT RecNo, AutoContinue, MehrMasch, a_Soll_Qty, h_Soll_Mit, h_Soll_Ress FROM tbl_proj_level",
          "SELECT RecNo, PersNr, Nachname, Vorname, BDEStundensatz_Intern, BDEGemeinkosten_Intern"
          " FROM tbl_mit ORDER BY RecNo",
          "SELECT RecNo, Nummer, Bezeichnung, Kurz, Stundensatz_Intern, Gemeinkosten_Intern,"
          " MultiJob, CheckPlausible, PlausibleLimit, NeedsOperator FROM tbl_stamm_ress ORDER BY RecNo"}) {
      n += raw.Read(sql);
    }
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, lists, rawRead);
  state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(BM_LoadLists)->Apply(ListSizes);

tObDateRange Month() {
  return testing::Range(testing::D(1, 3, 2024), testing::D(30, 3, 2024));
}

// Ours: each employee's hour records opened and read into records.
// Yardstick, in the same iterations: the same rows of all employees read
// raw in one statement (bench/support/raw_read.h).
void BM_HourRecords(benchmark::State& state) {
  if (Prepared(EngineOf(state), state) == nullptr) return;
  const db::Engine engine = EngineOf(state);
  bench::RawReader raw(engine, "kxproduction");
  const tObDateRange range = Month();
  const std::string sql = "SELECT * FROM tbl_stdnachweis WHERE MitID BETWEEN 1 AND " + std::to_string(kEmployees) +
                          " AND Datum BETWEEN " + bench::SqlDate(engine, range.From.GetDateTime()) + " AND " +
                          bench::SqlDate(engine, range.To.GetDateTime()) + " ORDER BY MitID, Datum, Stunden, RecNo";
  const auto records = [&] {
    double hours = 0;
    tStundennachweis_BDE r;
    for (std::int32_t mit = 1; mit <= kEmployees; ++mit) {
      std::unique_ptr<db::Query> q;
      if (!OpenStundennachweise(mit, range, q)) continue;
      for (; !q->Eof(); q->Next()) {
        if (ReadStundennachweis(*q, r)) hours += r.Stunden;
      }
    }
    benchmark::DoNotOptimize(hours);
  };
  bench::SideBySide(state, records, [&] { benchmark::DoNotOptimize(raw.Read(sql)); });
  state.SetItemsProcessed(state.iterations() * kHourRecords);
}
BENCHMARK(BM_HourRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// ---- the run ----

constexpr int kRunEmployees = 200;
constexpr int kRunResources = 20;

// Orders of the run's fixture: RecNo of operation o (1..9) of top order t.
struct RunFixture {
  std::vector<std::int32_t> operations;  // 900, every tenth allows multi-machine work
  std::vector<std::int32_t> employees;
  std::vector<std::int32_t> resources;
};

RunFixture& TheRunFixture() {
  static RunFixture f;
  return f;
}

std::int32_t Scalar(db::Database& d, const std::string& sql) {
  db::Query q(d);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? 0 : q.AsInt("v");
}

void FillRun(db::Database& d) {
  RunFixture& f = TheRunFixture();
  for (const schema::SchemaPart* part : schema::AllParts()) {
    if (part->database == schema::DatabaseId::Data) schema::CreateOrUpdateTables(*part, d);
  }
  d.StartTransaction();
  const std::int32_t level = testing::Insert(d, "tbl_stamm_ebene", {{"Nummer", 1}, {"Bezeichnung", "Auftrag"}});
  const std::int32_t root = testing::Insert(
      d, "tbl_proj_level",
      {{"Nummer", "0"}, {"Bezeichnung", "<Alle Projekte>"}, {"EbeneID", 0}, {"Set_LFT", 1}, {"Set_RGT", 2}});
  f.operations.clear();
  for (int t = 1; t <= kTopOrders; ++t) {
    const std::int32_t top = testing::Insert(
        d, "tbl_proj_level", {{"Nummer", "A-" + std::to_string(t)}, {"EbeneID", level}, {"OwnerID", root}});
    for (int o = 1; o <= kOperations; ++o) {
      f.operations.push_back(testing::Insert(d, "tbl_proj_level",
                                             {{"Nummer", "A-" + std::to_string(t) + "/" + std::to_string(o)},
                                              {"EbeneID", level},
                                              {"OwnerID", top},
                                              {"OPos", o},
                                              {"MehrMasch", f.operations.size() % 10 == 0},
                                              {"a_Soll_Qty", 100.0},
                                              {"h_Soll_Mit", 1.0 * o}}));
    }
  }
  std::vector<std::int32_t> plain, machines;
  for (std::size_t i = 0; i < f.operations.size(); ++i) (i % 10 == 0 ? machines : plain).push_back(f.operations[i]);
  f.employees.clear();
  for (int m = 1; m <= kRunEmployees; ++m) {
    const std::int32_t id = testing::Insert(d, "tbl_mit", {{"PersNr", std::to_string(1000 + m)},
                                                           {"Nachname", "Name " + std::to_string(m)},
                                                           {"BDEStundensatz_Intern", 30.0},
                                                           {"BDEGemeinkosten_Intern", 6.0}});
    testing::Insert(d, "tbl_mit_bzeiten", {{"MitID", id}, {"Eintritt", testing::DateValue(1, 1, 2020)}});
    f.employees.push_back(id);
  }
  f.resources.clear();
  for (int r = 1; r <= kRunResources; ++r) {
    f.resources.push_back(testing::Insert(d, "tbl_stamm_ress", {{"Nummer", "R" + std::to_string(r)}, {"MultiJob", r % 2 == 0}}));
  }
  auto book = [&d](const char* table, const char* idColumn, std::int32_t id, int day, int minute, char art,
                   std::int32_t order, double qty) {
    testing::Insert(d, table, {{idColumn, id},
                               {"Datum", testing::DateValue(day, 3, 2024)},
                               {"Zeit", testing::TimeValue(minute / 60, minute % 60)},
                               {"Art", static_cast<std::int32_t>(art)},
                               {"ProjID", order},
                               {"QtyGood", qty}});
  };
  // Per employee and day eight orders of 30 minutes from 08:00 (16 bookings);
  // on every tenth day two overlapping multi-machine orders instead.
  for (std::size_t m = 0; m < f.employees.size(); ++m) {
    for (int day = 1; day <= kDays; ++day) {
      const std::size_t seed = m * 31 + static_cast<std::size_t>(day);
      if (seed % 10 == 0) {
        const std::int32_t a = machines[seed % machines.size()], b = machines[(seed + 1) % machines.size()];
        book("tbl_zeit_bde", "MitID", f.employees[m], day, 8 * 60, 'A', a, 0);
        book("tbl_zeit_bde", "MitID", f.employees[m], day, 10 * 60, 'A', b, 0);
        book("tbl_zeit_bde", "MitID", f.employees[m], day, 14 * 60, 'E', a, 10);
        book("tbl_zeit_bde", "MitID", f.employees[m], day, 16 * 60, 'E', b, 5);
        continue;
      }
      for (int k = 0; k < 8; ++k) {
        const std::int32_t order = plain[(seed + static_cast<std::size_t>(k)) % plain.size()];
        book("tbl_zeit_bde", "MitID", f.employees[m], day, 8 * 60 + 60 * k, 'A', order, 0);
        book("tbl_zeit_bde", "MitID", f.employees[m], day, 8 * 60 + 60 * k + 30, 'E', order, 2);
      }
    }
  }
  // Per resource and day four jobs of an hour (8 bookings); the MultiJob
  // resources overlap them.
  for (std::size_t r = 0; r < f.resources.size(); ++r) {
    for (int day = 1; day <= kDays; ++day) {
      for (int k = 0; k < 4; ++k) {
        const std::int32_t order = f.operations[(r * 7 + static_cast<std::size_t>(day * 4 + k)) % f.operations.size()];
        const int start = 8 * 60 + 90 * k;
        book("tbl_zeit_ress", "RessID", f.resources[r], day, start, 'M', order, 0);
        book("tbl_zeit_ress", "RessID", f.resources[r], day, start + (r % 2 == 0 ? 120 : 60), 'E', order, 3);
      }
    }
  }
  for (int k = 0; k < kHourRecords; ++k) {
    testing::Insert(d, "tbl_stdnachweis", {{"MitID", f.employees[static_cast<std::size_t>(k) % f.employees.size()]},
                                           {"Datum", testing::DateValue(1 + k % kDays, 3, 2024)},
                                           {"Stunden", 0.5 + k % 8},
                                           {"ProjID", f.operations[static_cast<std::size_t>(k) % f.operations.size()]}});
  }
  d.Commit();
}

db::Database* PreparedRun(db::Engine engine, benchmark::State& state) {
  db::Database* d = bench::PreparedDatabase(engine, "kxproductionrun", state, FillRun);
  if (d == nullptr) return nullptr;
  db::SetThreadMainDatabase(d);
  DBConnected = true;
  if (Scalar(*d, "SELECT COUNT(*) AS v FROM tbl_zeit_bde") == 0) {
    state.SkipWithError("fixture empty");
    return nullptr;
  }
  return d;
}

// The stand-in attendance: 08:00-16:00 on every day of the range.
std::unique_ptr<tErgebnis_PZE> StandInAttendance(const tMitarbeiter& m, const tObDateRange& range, bool) {
  auto result = std::make_unique<tErgebnis_PZE>();
  result->Create(range, m);
  if (result->Stopped) return result;
  for (std::int32_t i = 1; i <= result->DayCount; ++i) {
    tErgebnis_Tag& day = result->Day(i);
    tBewertungsEintrag line;
    line.DayIndex = i;
    line.Date = day.Date;
    line.Range.Start.SetMinutes(8 * 60);
    line.Range.End.SetMinutes(16 * 60);
    line.WageType = kLA_Anwesenheit;
    line.MakeKey();
    day.Lines.Insert(line);
  }
  return result;
}

void SelectRunAll(db::Database& d) {
  ReleaseSelectionTables();
  for (auto [table, sql] :
       {std::pair{&ProjSelTable, "SELECT RecNo FROM tbl_proj_level WHERE EbeneID > 0 ORDER BY RecNo"},
        std::pair{&MitSelTable, "SELECT RecNo FROM tbl_mit ORDER BY RecNo"},
        std::pair{&RessSelTable, "SELECT RecNo FROM tbl_stamm_ress ORDER BY RecNo"}}) {
    db::MemTable& sel = table();
    sel.Open();
    sel.Empty();
    db::Query q(d);
    q.SetSQL(sql);
    q.Open();
    AddToSelection(sel, q, "RecNo");
  }
}

tGlobalSettings_BDE WorkedCaseSettings() {
  tGlobalSettings_BDE s;
  s.MehrMasch = true;
  s.MultiJobRess = true;
  s.MMMinimum = kOneSecond;
  return s;
}

// The rows the run reads for its employees and resources in the range (the
// week before for the bookings), one statement per table for all of them,
// as literals for the yardstick's COPY.
std::vector<std::string> RunReads(db::Engine engine) {
  const tObDateRange range = Month();
  const std::string from = bench::SqlDate(engine, range.From.GetDateTime() - 7),
                    monthFrom = bench::SqlDate(engine, range.From.GetDateTime()),
                    to = bench::SqlDate(engine, range.To.GetDateTime());
  return {"SELECT * FROM tbl_proj_level WHERE EbeneID > 0", "SELECT * FROM tbl_mit", "SELECT * FROM tbl_stamm_ress",
          "SELECT * FROM tbl_zeit_bde WHERE Datum BETWEEN " + from + " AND " + to + " ORDER BY MitID, Datum, Zeit, RecNo",
          "SELECT * FROM tbl_zeit_ress WHERE Datum BETWEEN " + from + " AND " + to +
              " ORDER BY RessID, Datum, Zeit, RecNo",
          "SELECT * FROM tbl_stdnachweis WHERE Datum BETWEEN " + monthFrom + " AND " + to +
              " ORDER BY MitID, Datum, Stunden, RecNo"};
}

// Ours: the lists and CalcErgebnisBDE with the caches open. Yardstick, in
// the same iterations: the rows it reads, raw (bench/support/raw_read.h).
void BM_Run(benchmark::State& state) {
  db::Database* d = PreparedRun(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxproductionrun");
  const std::vector<std::string> reads = RunReads(EngineOf(state));
  SelectRunAll(*d);
  const tAttendanceSource previous = SetAttendanceSource(StandInAttendance);
  GlobalSettings_BDE = WorkedCaseSettings();
  OpenCalcCaches();
  OpenLocalCalcCache();
  const tObDateRange range = Month();
  std::int64_t slices = 0;
  const auto run = [&] {
    tAA_Proj_Liste proj(4000, 2000);
    tAA_Mit_Liste mit(400, 200);
    tAA_Ress_Liste ress(100, 50);
    proj.LoadFromSelection();
    mit.LoadFromSelection();
    ress.LoadFromSelection();
    std::unique_ptr<tErgebnis_BDE> result;
    CalcErgebnisBDE(range, &mit, &ress, &proj, 0, nullptr, nullptr, result);
    slices = result->ErgListe.Count();
  };
  const auto rawRead = [&] {
    std::size_t n = 0;
    for (const std::string& sql : reads) n += raw.Read(sql);
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, run, rawRead, 1);
  CloseLocalCalcCache();
  CloseCalcCaches();
  SetAttendanceSource(previous);
  GlobalSettings_BDE.Clear();
  state.counters["slices"] = static_cast<double>(slices);
}
BENCHMARK(BM_Run)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// ---- Runwatch's job over stored rows ----

// The job yardstick's writes, raw: in one transaction the deletion of the
// range's result rows, the insertion of as many rows and the update of the
// nodes, each by one prepared statement run per row (sqlite3_step or
// PQexecPrepared).
class RawJobWrites {
 public:
  struct Row {
    std::int32_t proj, mit, ress;
    TDateTime von, bis;
    double dauer;
  };

  explicit RawJobWrites(bench::RawReader& raw) : raw_(raw) {}
  ~RawJobWrites() {
    for (sqlite3_stmt* s : {del_, ins_, upd_}) sqlite3_finalize(s);
  }

  void Write(TDateTime from, TDateTime to, const std::vector<Row>& rows, const std::vector<std::int32_t>& nodes) {
    if (raw_.GetEngine() == db::Engine::SQLite) {
      WriteSqlite(from, to, rows, nodes);
    } else {
      WritePg(from, to, rows, nodes);
    }
  }

 private:
  static constexpr const char* kDelete = "DELETE FROM tbl_erg_bde WHERE Von >= $1 AND Von < $2";
  static constexpr const char* kInsert =
      "INSERT INTO tbl_erg_bde (ProjID, MitID, RessID, Von, Bis, Dauer) VALUES ($1, $2, $3, $4, $5, $6)";
  static constexpr const char* kUpdate =
      "UPDATE tbl_proj_level SET h_Ist_Mit = $1, h_Ist_Ress = $2, c_Ist_Satz_Mit = $3 WHERE RecNo = $4";

  static void Step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error("raw write failed");
    sqlite3_reset(s);
  }

  void WriteSqlite(TDateTime from, TDateTime to, const std::vector<Row>& rows, const std::vector<std::int32_t>& nodes) {
    sqlite3* h = raw_.SqliteHandle();
    if (del_ == nullptr) {  // SQLite takes $n as well
      sqlite3_prepare_v2(h, kDelete, -1, &del_, nullptr);
      sqlite3_prepare_v2(h, kInsert, -1, &ins_, nullptr);
      sqlite3_prepare_v2(h, kUpdate, -1, &upd_, nullptr);
    }
    raw_.Exec("BEGIN IMMEDIATE");
    sqlite3_bind_double(del_, 1, from);
    sqlite3_bind_double(del_, 2, to);
    Step(del_);
    for (const Row& r : rows) {
      sqlite3_bind_int(ins_, 1, r.proj);
      sqlite3_bind_int(ins_, 2, r.mit);
      sqlite3_bind_int(ins_, 3, r.ress);
      sqlite3_bind_double(ins_, 4, r.von);
      sqlite3_bind_double(ins_, 5, r.bis);
      sqlite3_bind_double(ins_, 6, r.dauer);
      Step(ins_);
    }
    for (const std::int32_t n : nodes) {
      sqlite3_bind_double(upd_, 1, 1.0);
      sqlite3_bind_double(upd_, 2, 2.0);
      sqlite3_bind_double(upd_, 3, 36.0);
      sqlite3_bind_int(upd_, 4, n);
      Step(upd_);
    }
    raw_.Exec("COMMIT");
  }

  void Exec(const char* name, std::initializer_list<std::string> params) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    PGresult* r = PQexecPrepared(raw_.PgHandle(), name, static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) throw std::runtime_error("raw write failed: " + std::string(PQerrorMessage(raw_.PgHandle())));
  }

  static std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }

  void WritePg(TDateTime from, TDateTime to, const std::vector<Row>& rows, const std::vector<std::int32_t>& nodes) {
    PGconn* c = raw_.PgHandle();
    if (!pgPrepared_) {
      PQclear(PQprepare(c, "del", kDelete, 0, nullptr));
      PQclear(PQprepare(c, "ins", kInsert, 0, nullptr));
      PQclear(PQprepare(c, "upd", kUpdate, 0, nullptr));
      pgPrepared_ = true;
    }
    raw_.Exec("BEGIN");
    Exec("del", {FormatIsoDateTime(from), FormatIsoDateTime(to)});
    for (const Row& r : rows) {
      Exec("ins", {std::to_string(r.proj), std::to_string(r.mit), std::to_string(r.ress), FormatIsoDateTime(r.von),
                   FormatIsoDateTime(r.bis), Number(r.dauer)});
    }
    for (const std::int32_t n : nodes) Exec("upd", {"1", "2", "36", std::to_string(n)});
    raw_.Exec("COMMIT");
  }

  bench::RawReader& raw_;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* ins_ = nullptr;
  sqlite3_stmt* upd_ = nullptr;
  bool pgPrepared_ = false;
};

// Ours: the job without its window: selection, lists, caches, the run, the
// deletion of the range's rows ("all"), the save and the roll-up.
// Yardstick, in the same iterations: every row the run reads read raw
// (RunReads), then raw in one transaction the deletion and the insertion of
// as many result rows (those the job stored) and the update of the nodes.
void BM_Job(benchmark::State& state) {
  db::Database* d = PreparedRun(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxproductionrun");
  const std::vector<std::string> reads = RunReads(EngineOf(state));
  RawJobWrites writes(raw);
  const tAttendanceSource previous = SetAttendanceSource(StandInAttendance);
  GlobalSettings_BDE = WorkedCaseSettings();
  const tObDateRange range = Month();
  std::int64_t rows = 0;
  const auto job = [&] {
    SelectRunAll(*d);
    tAA_Proj_Liste proj(10000, 5000);
    tAA_Mit_Liste mit(500, 250);
    tAA_Ress_Liste ress(500, 250);
    proj.LoadFromSelection();
    mit.LoadFromSelection();
    ress.LoadFromSelection();
    OpenLocalCalcCache();
    OpenCalcCaches();
    std::unique_ptr<tErgebnis_BDE> run;
    CalcErgebnisBDE(range, &mit, &ress, &proj, 0, nullptr, nullptr, run);
    const bool stored = DeleteErgebnisseBDE(*run, true) && SaveErgebnisseBDE(*run) &&
                        CalcAuftragIstwerte(0, false, nullptr, nullptr);
    CloseCalcCaches();
    CloseLocalCalcCache();
    if (!stored) state.SkipWithError("job failed");
    rows = Scalar(*d, "SELECT COUNT(*) AS v FROM tbl_erg_bde");
  };
  // The rows the yardstick writes: those the job stored in its warm-up
  // (which runs before the yardstick's), taken once, untimed.
  std::vector<RawJobWrites::Row> stored;
  std::vector<std::int32_t> nodes;
  const auto takeStored = [&] {
    db::Query q(*d);
    q.SetSQL("SELECT ProjID, MitID, RessID, Von, Bis, Dauer FROM tbl_erg_bde");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      stored.push_back({q.AsInt("ProjID"), q.AsInt("MitID"), q.AsInt("RessID"), q.AsDateTime("Von"),
                        q.AsDateTime("Bis"), q.AsDouble("Dauer")});
    }
    q.Close();
    q.SetSQL("SELECT RecNo FROM tbl_proj_level WHERE EbeneID > 0");
    q.Open();
    for (; !q.Eof(); q.Next()) nodes.push_back(q.AsInt("RecNo"));
  };
  const auto yardstick = [&] {
    if (stored.empty()) takeStored();
    std::size_t n = 0;
    for (const std::string& sql : reads) n += raw.Read(sql);
    benchmark::DoNotOptimize(n);
    writes.Write(range.From.GetDateTime(), range.To.GetDateTime() + 1.0, stored, nodes);
  };
  bench::SideBySide(state, job, yardstick, 1);
  SetAttendanceSource(previous);
  GlobalSettings_BDE.Clear();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Job)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
