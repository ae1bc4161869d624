// Runwatch's pages, on each engine and at three sizes (the second
// argument: 1 000, 4 000 or 10 000 employees and as many order nodes, or the
// sizes given with --sizes=1000,10000,50000, bench/support/sizes.h), from the
// queries to the filled job data and the page's Qt model:
//   - the employee page (70 % clocked in today and at work on an order now,
//     10 % absent), with the result rows of the last days;
//   - the order page (a quarter of the nodes top orders, each with one
//     operation of two steps, all steps booked today), with its result rows;
//   - the order page's refresh as the window runs it (the window's own
//     RunEvaluation): the page job, the models, the first columns sized to
//     the expanded tree's contents;
//   - the resource page (as many resources, 70 % busy on an order today
//     with a result row of the moment, 10 % free again), with its result
//     rows.
//
// Yardstick, in the same iterations (bench/support/side_by_side.h): the
// queries whose rows the page reads, read raw by sqlite3_step or COPY
// (bench/support/raw_read.h), every field touched, nothing decided; on
// PostgreSQL each text's way chosen after a round of the page (the label
// names them). The same queries through our own database layer are shown
// as a contrast, timed beside the yardstick after the page's iterations.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
// Its databases plan without parallel workers unless
// KALVEX_BENCH_PARALLEL_WORKERS=on (counter "workers per gather").
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/runwatch/engine_binding.h"
#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/job_views.h"
#include "apps/runwatch/main_window.h"
#include "apps/runwatch/page_models.h"
#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "bench/support/sizes.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "model/settings/benutzer.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "schema/sql/production_sql_objects.h"

namespace {

using namespace kalvex;

// The plant's size: employees, and order nodes (a quarter of them top
// orders, each with one operation of two steps).
int SizeOf(const benchmark::State& state) { return static_cast<int>(state.range(1)); }
int TopOrdersOf(int size) { return size / 4; }

void FillEmployees(db::Database& d, int employees) {
  const TDateTime today = Today();
  const TDateTime now = Now();
  d.StartTransaction();
  db::Query q(d);
  q.SetSQL("INSERT INTO tbl_stamm_fehlgr (RecNo, Nummer, Bezeichnung, Art) VALUES (1, 1, 'Urlaub', 0)");
  q.ExecSQL();
  db::Query mit(d);
  mit.SetSQL("INSERT INTO tbl_mit (RecNo, PersNr, Nachname, Vorname, BDEPermitGlobal)"
             " VALUES (:id, :nr, :name, 'Vorname', TRUE)");
  db::Query besch(d);
  besch.SetSQL("INSERT INTO tbl_mit_bzeiten (MitID, Eintritt) VALUES (:id, :von)");
  db::Query abw(d);
  abw.SetSQL("INSERT INTO tbl_abwesenheit (MitID, Von, Bis, Art, Tage) VALUES (:id, :von, :bis, 1, 5)");
  db::Query pze(d);
  pze.SetSQL("INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status)"
             " VALUES (:id, :d, :z, :a, 14, :d, :z, :a, 0)");
  db::Query erg(d);
  erg.SetSQL("INSERT INTO tbl_erg_bde (ProjID, MitID, RessID, Von, Bis, Modus, Dauer)"
             " VALUES (:p, :id, 0, :von, :bis, 0, 2)");
  for (int id = 1; id <= employees; ++id) {
    mit.SetParam("id", id).SetParam("nr", std::to_string(id)).SetParam("name", "Name" + std::to_string(id % 97));
    mit.ExecSQL();
    besch.SetParam("id", id).SetParam("von", Value::Date(EncodeDate(2020, 1, 1))).ExecSQL();
    if (id % 10 == 1) {
      abw.SetParam("id", id).SetParam("von", Value::Date(today - 2)).SetParam("bis", Value::Date(today + 2)).ExecSQL();
    } else if (id % 10 < 8) {
      pze.SetParam("id", id).SetParam("d", Value::Date(today)).SetParam("z", Value::Time(EncodeTime(7, 0, 0, 0)));
      pze.SetParam("a", static_cast<std::int32_t>('K')).ExecSQL();
      // At work on an order now, so the page asks for the orders of the moment.
      erg.SetParam("p", 3 + 4 * (id % 50)).SetParam("id", id);
      erg.SetParam("von", Value::DateTime(now - 1.0 / 24)).SetParam("bis", Value::DateTime(now + 1.0 / 24));
      erg.ExecSQL();
    }
  }
  d.Commit();
}

// The order tree with its bounds written directly (the tables come without
// the tree's triggers): root, then per top order its operation and two steps.
void FillOrders(db::Database& d, int topOrders) {
  const TDateTime today = Today();
  d.StartTransaction();
  db::Query q(d);
  for (int level = 1; level <= 3; ++level) {
    q.SetSQL("INSERT INTO tbl_stamm_ebene (RecNo, Nummer, Bezeichnung, Kurz) VALUES (:n, :n, :b, :k)");
    q.SetParam("n", level).SetParam("b", "Ebene " + std::to_string(level)).SetParam("k", "E" + std::to_string(level));
    q.ExecSQL();
  }
  db::Query node(d);
  node.SetSQL(
      "INSERT INTO tbl_proj_level (RecNo, Nummer, Bezeichnung, EbeneID, OwnerID, OPos, Set_LFT, Set_RGT,"
      " h_Soll_Mit, h_Ist_Mit, c_Soll_Satz_Mit, c_Ist_Satz_Mit, a_Soll_Qty, a_Ist_Qty_Good)"
      " VALUES (:id, :nr, :b, :e, :o, 1, :l, :r, 8, 5, 40, 42, 100, 60)");
  db::Query booking(d);
  booking.SetSQL("INSERT INTO tbl_zeit_bde (MitID, Datum, Zeit, Art, ProjID) VALUES (1, :d, :z, 65, :p)");
  const int total = topOrders * 4;
  auto insert = [&](int id, int level, int owner, int lft, int rgt) {
    node.SetParam("id", id).SetParam("nr", "P" + std::to_string(id)).SetParam("b", "Auftrag " + std::to_string(id));
    node.SetParam("e", level).SetParam("o", owner).SetParam("l", lft).SetParam("r", rgt).ExecSQL();
  };
  q.SetSQL("INSERT INTO tbl_proj_level (RecNo, Nummer, Bezeichnung, EbeneID, OwnerID, Set_LFT, Set_RGT)"
           " VALUES (1000000, '0', '<Alle Projekte>', 0, 0, 1, :r)");
  q.SetParam("r", 2 * total + 2).ExecSQL();
  int bound = 2;
  for (int t = 0; t < topOrders; ++t) {
    const int top = 1 + t * 4;
    insert(top, 1, 1000000, bound, bound + 7);
    insert(top + 1, 2, top, bound + 1, bound + 6);
    insert(top + 2, 3, top + 1, bound + 2, bound + 3);
    insert(top + 3, 3, top + 1, bound + 4, bound + 5);
    bound += 8;
    for (int step : {top + 2, top + 3}) {
      booking.SetParam("d", Value::Date(today)).SetParam("z", Value::Time(EncodeTime(8, 0, 0, 0)));
      booking.SetParam("p", step).ExecSQL();
    }
  }
  d.Commit();
}

// The resources, each booked today on a step of the tree: 70 % busy since
// 07:00 with a result row of the moment, 10 % busy and free again, the rest
// without a booking today. Before the triggers, as the orders.
void FillResources(db::Database& d, int resources) {
  const TDateTime today = Today();
  const TDateTime now = Now();
  d.StartTransaction();
  db::Query ress(d);
  ress.SetSQL("INSERT INTO tbl_stamm_ress (RecNo, Nummer, Bezeichnung) VALUES (:id, :nr, :b)");
  db::Query booking(d);
  booking.SetSQL("INSERT INTO tbl_zeit_ress (RessID, Datum, Zeit, Art, ProjID) VALUES (:id, :d, :z, :a, :p)");
  db::Query erg(d);
  erg.SetSQL("INSERT INTO tbl_erg_bde (ProjID, MitID, RessID, Von, Bis, Modus, Dauer)"
             " VALUES (:p, 0, :id, :von, :bis, 0, 2)");
  for (int id = 1; id <= resources; ++id) {
    ress.SetParam("id", id).SetParam("nr", "R" + std::to_string(id)).SetParam("b", "Maschine " + std::to_string(id % 89));
    ress.ExecSQL();
    const int step = 3 + 4 * (id % 50);
    const auto book = [&](int hour, char art) {
      booking.SetParam("id", id).SetParam("d", Value::Date(today)).SetParam("z", Value::Time(EncodeTime(hour, 0, 0, 0)));
      booking.SetParam("a", static_cast<std::int32_t>(art)).SetParam("p", step).ExecSQL();
    };
    if (id % 10 < 8) book(7, 'A');
    if (id % 10 == 7) book(9, 'E');
    if (id % 10 < 7) {
      erg.SetParam("p", step).SetParam("id", id);
      erg.SetParam("von", Value::DateTime(now - 1.0 / 24)).SetParam("bis", Value::DateTime(now + 1.0 / 24));
      erg.ExecSQL();
    }
  }
  d.Commit();
}

// KALVEX_BENCH_PARALLEL_WORKERS=on keeps the server's parallel workers
// (its max_parallel_workers_per_gather, 2 by default) for the fixture's
// databases, to measure what they give a plant whose server has cores the
// pages do not use: start the cluster pinned to other cores than the
// benchmark's. Off by default, for a cluster sharing the benchmark's cores.
bool ParallelWorkersOn() {
  const char* on = std::getenv("KALVEX_BENCH_PARALLEL_WORKERS");
  return on != nullptr && std::string(on) == "on";
}

// The workers a gather may take on the page's connection, as the server
// plans them (PostgreSQL only): the run states which of the two it measured.
void CountParallelWorkers(benchmark::State& state, db::Database& d) {
  if (d.GetEngine() != db::Engine::PostgreSQL) return;
  db::Query q(d);
  q.SetSQL("SELECT CAST(current_setting('max_parallel_workers_per_gather') AS INTEGER) AS workers");
  q.Open();
  state.counters["workers per gather"] = q.AsInt("workers");
}

db::Database* Prepared(db::Engine engine, benchmark::State& state) {
  const int size = SizeOf(state);
  db::Database* d = bench::PreparedDatabase(engine, "kxrunwatch" + std::to_string(size), state, [size](db::Database& fresh) {
    testing::CreateSchemaTables(fresh, {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_zeit_pze",
                                        "tbl_stamm_fehlgr", "tbl_abwesenheit", "tbl_ausnahme", "tbl_erg_bde",
                                        "tbl_proj_level", "tbl_stamm_ebene", "tbl_zeit_bde", "tbl_stdnachweis",
                                        "tbl_zeit_ress", "tbl_stamm_ress", "tbl_to_report"});
    FillEmployees(fresh, size);
    FillOrders(fresh, TopOrdersOf(size));
    FillResources(fresh, size);
    // The expanded names of the orders (the functions); the triggers come
    // after the rows, whose bounds are written directly.
    schema::production::CreateSQLObjects(fresh);
    // The statistics and the vacuumed pages a plant's tables have:
    // PostgreSQL's autovacuum would vacuum and analyze them within a minute
    // or two of the fill, in the middle of whichever benchmark then runs, on
    // the benchmark's own cores, and the plans before and after differ. The
    // fill's row counts reach the statistics only when this connection next
    // flushes them (at most once a second); flushed first, so they do not
    // arrive after the VACUUM and call autovacuum back for the same rows.
    if (fresh.GetEngine() == db::Engine::PostgreSQL) {
      fresh.ExecRaw("SELECT pg_stat_force_next_flush()");
      fresh.ExecRaw("VACUUM ANALYZE");
      // The test cluster runs on the benchmark's two cores, where the
      // page's own thread runs too: a parallel worker has no core of its
      // own there. At 100 000 the planner sent the result-row reads to two
      // workers each, and the server process then waited 66-174 ms a page
      // for a core behind them. So this connection and every later one to
      // the database, ours and the yardstick's alike, plan without workers
      // (PostgreSQL cannot see its cores' pinning), unless the run asks for
      // the server's own setting (ParallelWorkersOn) on a cluster started
      // on cores of its own.
      if (!ParallelWorkersOn()) {
        fresh.ExecRaw("ALTER DATABASE kxrunwatch" + std::to_string(size) + " SET max_parallel_workers_per_gather = 0");
        fresh.ExecRaw("SET max_parallel_workers_per_gather = 0");
      }
    }
  });
  if (d == nullptr) return nullptr;
  CountParallelWorkers(state, *d);
  db::SetProcessMainDatabase(d);
  DBConnected = true;  // as after the window's connect: the resource page reads only then
  // A user who may see everybody; the rights table the result query joins.
  CurrentBenutzer.Clear();
  CurrentBenutzer.IsAdmin = true;
  // Filled anew for every benchmark on the same connection: emptied by
  // TRUNCATE, so no benchmark reads the dead rows of the ones before it,
  // and with the statistics the rights loaders give them
  // (model/settings/rights.cpp).
  static db::MemTable* rights = nullptr;
  delete rights;
  rights = new db::MemTable(*d, memdefs::MitRight());
  static db::MemTable* ressRights = nullptr;
  delete ressRights;
  ressRights = new db::MemTable(*d, memdefs::RessRight());
  db::MemTable* const rightsTables[] = {rights, ressRights};
  db::MemTable::EmptyAll(rightsTables);
  for (int id = 1; id <= size; ++id) rights->Append({Value(0), Value(id)});
  for (int id = 1; id <= size; ++id) ressRights->Append({Value(0), Value(id)});
  rights->Analyze();
  ressRights->Analyze();
  runwatch::JMSettings.Clear();
  runwatch::JMSettings.RunShow = true;
  runwatch::JMSettings.CalcRange = 2;
  runwatch::JMSettings.ShowRange = 3;
  return d;
}

db::Engine EngineOf(const benchmark::State& state) {
  return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}

std::size_t Touch(db::Query& q) {
  std::size_t n = 0;
  for (; !q.Eof(); q.Next()) {
    for (int i = 0; i < q.FieldCount(); ++i) n += q.Field(i).IsNull() ? 0 : 1;
  }
  return n;
}

// The queries whose rows a page reads, with their values as literals (the
// yardstick's COPY takes no parameters).
std::vector<std::string> EmployeeQueries(const db::Database& d) {
  const db::Engine e = d.GetEngine();
  const std::string today = bench::SqlDate(e, Today());
  return {"SELECT RecNo,PersNr,Nachname,Vorname FROM tbl_mit WHERE COALESCE(BDEPermitGlobal,FALSE) IS TRUE"
          " ORDER BY " + d.GetDialect().GermanSortKey("Nachname") + ",RecNo",
          "SELECT MitID,Eintritt,Austritt FROM tbl_mit_bzeiten",
          "SELECT MitID,Zeit,Art FROM tbl_zeit_pze WHERE Datum = " + today + " ORDER BY MitID,Zeit",
          "SELECT a.MitID,a.Bis,f.Art FROM tbl_abwesenheit a LEFT JOIN tbl_stamm_fehlgr f ON f.RecNo = a.Art"
          " WHERE a.Von <= " + today + " AND a.Bis >= " + today,
          "SELECT e.*,p.ForeignKey,p.Nummer,p.Bezeichnung FROM tbl_erg_bde e"
          " LEFT JOIN tbl_proj_level p ON (p.RecNo = e.ProjID) ORDER BY e.Von,e.Bis",
          "SELECT e.MitID,p.Nummer FROM tbl_erg_bde e JOIN tbl_proj_level p ON (p.RecNo = e.ProjID)"
          " WHERE " + bench::SqlDateTime(e, Now()) + " BETWEEN e.Von AND e.Bis"};
}

std::vector<std::string> OrderQueries(const db::Database& d) {
  const db::Engine e = d.GetEngine();
  return {"SELECT DISTINCT ProjID FROM tbl_zeit_bde WHERE Datum BETWEEN " + bench::SqlDate(e, Today() - 2) +
              " AND " + bench::SqlDate(e, Today()) + " ORDER BY ProjID",
          "SELECT pl.RecNo,pl.Nummer,pl.Bezeichnung,pl.OwnerID,pl.OPos,pl.EbeneID,pl.h_Soll_Mit,pl.h_Soll_Mit_Ruest,"
          "pl.h_Ist_Mit,pl.h_Ist_Mit_Ruest,pl.c_Soll_Satz_Mit,pl.c_Ist_Satz_Mit,pl.a_Soll_Qty,pl.a_Ist_Qty_Good,"
          "eb.Kurz,eb.Nummer AS ebNr FROM tbl_proj_level pl JOIN tbl_stamm_ebene eb ON (eb.RecNo = pl.EbeneID)"
          " ORDER BY pl.Set_LFT",
          "SELECT e.*,m.PersNr,m.Nachname,m.Vorname,r.Nummer,r.Bezeichnung FROM tbl_erg_bde e"
          " LEFT JOIN tbl_mit m ON (m.RecNo = e.MitID) LEFT JOIN tbl_stamm_ress r ON (r.RecNo = e.RessID)"
          " ORDER BY e.Von,e.Bis"};
}

std::vector<std::string> ResourceQueries(const db::Database& d) {
  const db::Engine e = d.GetEngine();
  return {"SELECT RecNo,Nummer,Bezeichnung,AvailRestrDays,AvailMo,AvailDi,AvailMi,AvailDo,AvailFr,AvailSa,AvailSo,"
          "AvailRestrDate,AvailFrom,AvailTo FROM tbl_stamm_ress ORDER BY " +
              d.GetDialect().GermanSortKey("Bezeichnung") + ",RecNo",
          "SELECT RessID,Art FROM tbl_zeit_ress WHERE Datum = " + bench::SqlDate(e, Today()) + " ORDER BY Zeit,RECNO",
          "SELECT e.*,p.ForeignKey,p.Nummer,p.Bezeichnung FROM tbl_erg_bde e"
          " LEFT JOIN tbl_proj_level p ON (p.RecNo = e.ProjID) WHERE e.RessID > 0 ORDER BY e.Von,e.Bis"};
}

// The yardstick: the page's queries read raw (bench/support/raw_read.h).
std::function<void()> RawQueries(bench::RawReader& raw, std::vector<std::string> queries) {
  return [&raw, queries = std::move(queries)] {
    std::size_t n = 0;
    for (const std::string& sql : queries) n += raw.Read(sql);
    benchmark::DoNotOptimize(n);
  };
}

// On PostgreSQL the yardstick's way for each text (raw_read.h) is chosen
// on the tables as the page and the raw reads leave them: the first reads
// after the fill meet rows whose commit state is not yet noted on them and
// cost every way more, COPY the most, so a choice made then could keep a
// slower way for the whole run. One round of the page and the raw reads
// first, then each text chooses again; the label names the ways chosen.
void ChooseYardstickWays(benchmark::State& state, bench::RawReader& raw, const std::vector<std::string>& queries,
                         const std::function<void()>& page) {
  if (raw.GetEngine() != db::Engine::PostgreSQL) return;
  // The page reads the same texts at every refresh, and the layer keeps
  // them prepared: the raw reader may do the same.
  raw.AlsoPrepared();
  page();
  for (const std::string& sql : queries) raw.Read(sql);
  raw.ForgetWays();
  std::string label = "yardstick:";
  for (const std::string& sql : queries) label += std::string(" ") + bench::RawReader::WayName(raw.FastestWay(sql)) + ",";
  label.pop_back();
  state.SetLabel(label);
}

// A contrast, not the yardstick: the same queries through our own layer,
// which holds all their rows as values (some 70 MB at 50 000). It is timed
// beside the yardstick after the page's iterations, not among them: freed,
// that much memory at the heap's top goes back to the system
// (platform/db/kept_heap.h), and the page run next would fault its own
// memory in again, a cost the contrast puts on it and the program's refresh
// does not meet. Counters "layer queries ms" and "layer queries/yardstick"
// (the median of three pairs' ratios).
void LayerQueriesApart(benchmark::State& state, db::Database& d, const std::vector<std::string>& queries,
                       const std::function<void()>& yardstick) {
  const auto layer = [&] {
    std::size_t n = 0;
    for (const std::string& sql : queries) {
      db::Query q(d);
      q.SetSQL(sql);
      q.Open();
      n += Touch(q);
    }
    benchmark::DoNotOptimize(n);
  };
  const auto seconds = [](const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  layer();
  std::vector<double> times, ratios;
  for (int i = 0; i < 3; ++i) {
    const double y = seconds(yardstick);
    times.push_back(seconds(layer));
    ratios.push_back(times.back() / y);
  }
  state.counters["layer queries ms"] = 1e3 * bench::Median(times);
  state.counters["layer queries/yardstick"] = bench::Median(ratios);
}

std::string DatabaseName(const benchmark::State& state) { return "kxrunwatch" + std::to_string(SizeOf(state)); }

// A process's time on a core and its time waiting for one, in seconds,
// as the kernel's scheduler counts them (/proc/<pid>/schedstat).
struct SchedTimes {
  double onCpu = 0, waiting = 0;
};

SchedTimes ReadSchedTimes(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long onCpu = 0, waiting = 0;
  f >> onCpu >> waiting;
  return {1e-9 * static_cast<double>(onCpu), 1e-9 * static_cast<double>(waiting)};
}

// The server process that serves our connection on PostgreSQL (the test
// cluster runs on this machine), 0 elsewhere.
int ServerPid(db::Database& d) {
  if (d.GetEngine() != db::Engine::PostgreSQL) return 0;
  db::Query q(d);
  q.SetSQL("SELECT pg_backend_pid() AS pid");
  q.Open();
  return q.AsInt("pid");
}

// Our page with its thread's processor time and page faults counted, which
// a loaded machine moves less than the wall time; on PostgreSQL also the
// server's work for it and the server's waits for a core, which tell a
// statement that grows faster than its rows from a server that only waited.
struct Counted {
  std::function<void()> page;
  int serverPid = 0;
  std::vector<double> cpuSeconds, serverCpuSeconds, serverWaitSeconds;
  double faults = 0;
  void operator()() {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const SchedTimes serverBefore = serverPid != 0 ? ReadSchedTimes(serverPid) : SchedTimes{};
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    page();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    getrusage(RUSAGE_THREAD, &after);
    cpuSeconds.push_back(static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec));
    faults += static_cast<double>(after.ru_minflt - before.ru_minflt);
    if (serverPid != 0) {
      const SchedTimes serverAfter = ReadSchedTimes(serverPid);
      serverCpuSeconds.push_back(serverAfter.onCpu - serverBefore.onCpu);
      serverWaitSeconds.push_back(serverAfter.waiting - serverBefore.waiting);
    }
  }
};

// Our time per order node or employee, for the growth from 1 000 to 10 000:
// wall time, the thread's processor time and its page faults.
void PerNode(benchmark::State& state, const bench::SideBySideTimes& times, const Counted& counted) {
  const double n = SizeOf(state);
  state.counters["us/node"] = 1e6 * bench::Median(times.ours) / n;
  state.counters["cpu us/node"] = 1e6 * bench::Median(counted.cpuSeconds) / n;
  state.counters["faults/node"] = counted.faults / static_cast<double>(counted.cpuSeconds.size()) / n;
  if (!counted.serverCpuSeconds.empty()) {
    state.counters["server cpu ms"] = 1e3 * bench::Median(counted.serverCpuSeconds);
    state.counters["server wait ms"] = 1e3 * bench::Median(counted.serverWaitSeconds);
  }
  state.SetItemsProcessed(state.iterations() * SizeOf(state));
}

// A page beside its yardstick (the queries raw), then the layer's contrast.
void PagePerNode(benchmark::State& state, db::Database& d, bench::RawReader& raw,
                 const std::vector<std::string>& queries, Counted& page) {
  page.serverPid = ServerPid(d);
  ChooseYardstickWays(state, raw, queries, page.page);
  const std::function<void()> yardstick = RawQueries(raw, queries);
  PerNode(state, bench::SideBySide(state, std::ref(page), yardstick), page);
  LayerQueriesApart(state, d, queries, yardstick);
}

void BM_EmployeePage(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), DatabaseName(state));
  const int employees = SizeOf(state);
  runwatch::EngineEvaluation evaluation;
  runwatch::JobMonData data;
  runwatch::JobContext context{data, &evaluation, {}};
  runwatch::JMStyles styles;
  runwatch::MitListModel model;
  Counted page;
  page.page = [&] {
    runwatch::FillMitarbeiterView(context, false);
    runwatch::FillMitModel(model, data, styles);
    if (data.Mit.size() != static_cast<std::size_t>(employees)) state.SkipWithError("wrong number of employees");
    if (data.Mit.front().Status != runwatch::kStatusAnwesendAuftrag) state.SkipWithError("nobody at work on an order");
  };
  PagePerNode(state, *d, raw, EmployeeQueries(*d), page);
}


void BM_OrderPage(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), DatabaseName(state));
  const int topOrders = TopOrdersOf(SizeOf(state));
  runwatch::JobMonData data;
  runwatch::JobContext context{data, nullptr, {}};
  runwatch::ProjTreeModel model;
  Counted page;
  page.page = [&] {
    runwatch::FillProjekteView(context, false);
    runwatch::FillProjModel(model, data);
    if (data.Proj[0].size() != static_cast<std::size_t>(topOrders)) state.SkipWithError("wrong number of orders");
  };
  PagePerNode(state, *d, raw, OrderQueries(*d), page);
}

void BM_ResourcePage(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), DatabaseName(state));
  const int resources = SizeOf(state);
  runwatch::JobMonData data;
  runwatch::JobContext context{data, nullptr, {}};
  runwatch::JMStyles styles;
  runwatch::RessListModel model;
  Counted page;
  page.page = [&] {
    runwatch::FillRessourcenView(context, false);
    runwatch::FillRessModel(model, data, styles);
    if (data.Ress.size() != static_cast<std::size_t>(resources)) state.SkipWithError("wrong number of resources");
    if (data.Erg.empty()) state.SkipWithError("no result rows of resources");
  };
  PagePerNode(state, *d, raw, ResourceQueries(*d), page);
}

// The window's refresh of the order page, as "Jetzt aktualisieren" runs it
// (MainWindow::RunEvaluation without recalculation): the tree collapsed and
// its updates suspended, the page job, the order, footer and result models,
// the first two columns sized as the expanded tree would size them, the
// detail filter reset. The window is built but not shown (showing it would
// start its log-in and cycle). Its yardstick: the order page's queries, raw.
void BM_OrderWindowRefresh(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), DatabaseName(state));
  const int topOrders = TopOrdersOf(SizeOf(state));
  runwatch::MainWindow window("");
  window.resize(1100, 700);
  // Timed in the state a window refreshing on a timer lives in, not on a
  // fresh selection: a refresh that finds "##projsel" holding its trees
  // already keeps it, and one that refills it on PostgreSQL empties it by
  // DELETE, whose dead rows stay until 100 000 have gathered. The first
  // call of each engine and size refreshes as often as it takes that many
  // of the tree's rows to go through the table when each refresh refilled
  // it; the table lasts the whole run.
  static std::set<std::pair<std::int64_t, std::int64_t>> warmed;  // engine, size
  const bool firstCall = warmed.insert({state.range(0), state.range(1)}).second;
  const int warmRefreshes = firstCall ? 100'000 / SizeOf(state) + 1 : 1;
  for (int i = 0; i < warmRefreshes; ++i) window.RunEvaluation(runwatch::kProjPage, false);
  Counted refresh;
  refresh.serverPid = ServerPid(*d);
  refresh.page = [&] {
    window.RunEvaluation(runwatch::kProjPage, false);
    if (window.Data().Proj[0].size() != static_cast<std::size_t>(topOrders) ||
        window.ProjModel().rowCount() != topOrders) {
      state.SkipWithError("wrong number of orders");
    }
  };
  ChooseYardstickWays(state, raw, OrderQueries(*d), refresh.page);
  PerNode(state, bench::SideBySide(state, std::ref(refresh), RawQueries(raw, OrderQueries(*d))), refresh);
}

// Both engines (0 SQLite, 1 PostgreSQL) at each size (the default 4 000
// shows where the order page's cost per node grows). Five iterations hold
// the spread small up to 50 000, where a page takes well under a second.
void Register(const std::vector<int>& sizes) {
  const std::pair<const char*, void (*)(benchmark::State&)> pages[] = {
      {"BM_EmployeePage", BM_EmployeePage}, {"BM_OrderPage", BM_OrderPage},
      {"BM_ResourcePage", BM_ResourcePage}, {"BM_OrderWindowRefresh", BM_OrderWindowRefresh}};
  for (const auto& [name, page] : pages) {
    for (int size : sizes) {
      for (int engine : {0, 1}) {
        benchmark::RegisterBenchmark(name, page)
            ->Args({engine, size})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The page models are Qt models (with colours), the refresh runs the
  // window's; nothing is shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  schema::production::RegisterProductionFunctions();
  Register(kalvex::bench::TakeSizes(argc, argv, {1'000, 4'000, 10'000}));
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
