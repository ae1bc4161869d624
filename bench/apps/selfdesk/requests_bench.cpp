// Requests on both engines, each beside its yardstick:
//
//   Decide/<engine>     1 000 open requests (40 % booking, 20 % change, 20 %
//                       absence with Days, 20 % exception day) decided in
//                       batches of 50 by DecideRequests; its yardstick: per
//                       row one transaction with the claim, the live row and
//                       the stamp as raw prepared statements.
//   Store/<engine>      10 000 StoreZeitRequest calls; its yardstick: the
//                       same 10 000 rows by one raw prepared INSERT.
// Each yardstick runs in the same iterations as ours, both after an untimed
// warm-up and on the same fresh tables; "ratio" is the median of the
// iterations' own ratios (bench/support/side_by_side.h, raw_read.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/selfdesk/server/request_approval.h"
#include "apps/selfdesk/server/request_stores.h"
#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using namespace selfdesk;

constexpr int kRequests = 1000;
constexpr int kBatch = 50;
constexpr int kStores = 10000;
constexpr int kEmployees = 100;

const char* Name(db::Engine engine) { return engine == db::Engine::SQLite ? "kalvex_data" : "kalvex_data_req"; }

db::Database* Prepare(db::Engine engine, benchmark::State& state) {
  db::Database* data = bench::PreparedDatabase(engine, Name(engine), state, [](db::Database& db) {
    testing::CreateSchemaTables(db, {"tbl_mit", "tbl_mit_zkto", "tbl_stamm_fehlgr", "tbl_abwesenheit",
                                     "tbl_zeit_pze", "tbl_zeit_pze_ess", "tbl_abw_ess", "tbl_ausn_ess",
                                     "tbl_ausnahme"});
    const std::int32_t boss = testing::Insert(db, "tbl_mit", {{"PersNr", "S"}, {"Nachname", "Chef"}});
    for (int i = 0; i < kEmployees; ++i)
      testing::Insert(db, "tbl_mit",
                      {{"PersNr", "E" + std::to_string(i)}, {"Nachname", "M" + std::to_string(i)}, {"Vorgesetzter", boss}});
    testing::Insert(db, "tbl_stamm_fehlgr", {{"Nummer", 1}, {"Art", 0}});
  });
  if (data == nullptr) return nullptr;
  Tdm_Common& dm = Get_dm_Common();
  dm.mainSession.SetParams(bench::BenchParams(engine));
  dm.mainDatabase.SetAliasName(Name(engine));
  dm.mainSessionPool.SetParams(bench::BenchParams(engine));
  dm.mainSessionPool.SetActive(true);
  DBConnected = true;
  return data;
}

void Clear(db::Database& db) {
  db.ExecSQL(
      "DELETE FROM tbl_zeit_pze; DELETE FROM tbl_zeit_pze_ess; DELETE FROM tbl_abw_ess; DELETE FROM tbl_ausn_ess; "
      "DELETE FROM tbl_abwesenheit; DELETE FROM tbl_ausnahme");
}

// The open requests; answers the decisions, all approvals.
std::vector<Decision> OpenRequests(db::Database& db) {
  Clear(db);
  std::vector<Decision> decisions;
  db.StartTransaction();
  for (int i = 0; i < kRequests; ++i) {
    const std::int32_t mitID = 2 + i % kEmployees;
    const int day = 1 + i / kEmployees;  // one request of each kind per employee and day
    const Value datum = testing::DateValue(day, 3, 2024);
    const int slot = i % 10;
    if (slot < 4) {
      decisions.push_back({kDecideBooking,
                           testing::Insert(db, "tbl_zeit_pze_ess", {{"MitID", mitID}, {"Datum", datum},
                                                                    {"Zeit", testing::TimeValue(8, slot)},
                                                                    {"Art", 75}, {"Herkunft", 14}}),
                           1, "", 0, 0});
    } else if (slot < 6) {
      decisions.push_back({kDecideChange,
                           testing::Insert(db, "tbl_zeit_pze_ess", {{"MitID", mitID}, {"Datum", datum},
                                                                    {"Zeit", testing::TimeValue(16, slot)},
                                                                    {"Art", 71}, {"ESSKind", 1}, {"Herkunft", 14}}),
                           1, "", 0, 0});
    } else if (slot < 8) {
      const Value von = testing::DateValue(1 + (i / kEmployees) * 2 + (slot - 6), 4, 2024);
      decisions.push_back(
          {kDecideAbsence,
           testing::Insert(db, "tbl_abw_ess", {{"MitID", mitID}, {"Von", von}, {"Bis", von}, {"Art", 1}}), 1, "",
           1, 0});
    } else {
      decisions.push_back(
          {kDecideException,
           testing::Insert(db, "tbl_ausn_ess", {{"MitID", mitID}, {"Von", datum}, {"Bis", datum}, {"Art", 1}}), 1,
           "", 0, 0.5});
    }
  }
  db.Commit();
  return decisions;
}

// Ours: DecideRequests in batches of 50. Yardstick, in the same iterations
// (each side on the same fresh open requests, made untimed): per row one
// raw transaction with the claim, the live row and the stamp as prepared
// statements (sqlite3 or libpq; bench/support/raw_read.h).
void BM_Decide(benchmark::State& state, db::Engine engine) {
  db::Database* db = Prepare(engine, state);
  if (db == nullptr) return;
  bench::RawReader raw(engine, Name(engine));
  std::vector<Decision> all;
  const auto ours = [&] {
    for (std::size_t i = 0; i < all.size(); i += kBatch) {
      const std::vector<Decision> batch(all.begin() + i, all.begin() + std::min(all.size(), i + kBatch));
      if (DecideRequests("S", &batch) != 0) state.SkipWithError("a decision failed");
    }
  };
  const auto plain = [&] {
    for (const Decision& d : all) {
      const std::string table = d.kind == kDecideAbsence     ? "tbl_abw_ess"
                                : d.kind == kDecideException ? "tbl_ausn_ess"
                                                             : "tbl_zeit_pze_ess";
      const std::string recNo = std::to_string(d.recNo);
      raw.Exec("BEGIN");
      raw.Write("UPDATE " + table +
                    " SET Auth_State = 1, Auth_ID = 1 WHERE RecNo = $1 AND (Auth_State = 0 OR Auth_State IS NULL)",
                {recNo});
      if (d.kind == kDecideAbsence) {
        raw.Write("INSERT INTO tbl_abwesenheit (MitID, Von, Bis, Art, Tage) SELECT MitID, Von, Bis, Art, 1 FROM "
                  "tbl_abw_ess WHERE RecNo = $1",
                  {recNo});
      } else if (d.kind == kDecideException) {
        raw.Write("INSERT INTO tbl_ausnahme (MitID, Von, Bis, Art, alt_Pause) SELECT MitID, Von, Bis, Art, 0.5 "
                  "FROM tbl_ausn_ess WHERE RecNo = $1",
                  {recNo});
      } else {
        raw.Write("INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status) "
                  "SELECT MitID, Datum, Zeit, Art, 22, Datum, Zeit, Art, 0 FROM tbl_zeit_pze_ess WHERE RecNo = $1",
                  {recNo});
      }
      raw.Write("UPDATE " + table + " SET Auth_Comment = '', Auth_Time = $1 WHERE RecNo = $2",
                {bench::DateTimeParam(engine, Now()), recNo});
      raw.Exec("COMMIT");
    }
  };
  bench::SideBySidePrepared(state, [&] { all = OpenRequests(*db); }, ours, plain);
  state.counters["rows"] = kRequests;
  DBConnected = false;
  DestroyDataModules();
}

// Ours: 10 000 StoreZeitRequest calls. Yardstick, in the same iterations
// (each side on emptied tables): the same rows by one raw prepared INSERT.
void BM_Store(benchmark::State& state, db::Engine engine) {
  db::Database* db = Prepare(engine, state);
  if (db == nullptr) return;
  bench::RawReader raw(engine, Name(engine));
  const auto ours = [&] {
    for (int i = 0; i < kStores; ++i) {
      tZeitbuchung_PZE_ESS request;
      const TDateTime dt = EncodeDate(2024, 3, 1) + i / kEmployees + EncodeTime(8, 0, 0, 0);
      if (StoreZeitRequest("E" + std::to_string(i % kEmployees), 75, "", request, dt) != 0)
        state.SkipWithError("a store failed");
    }
  };
  const std::string eight = bench::DateTimeParam(engine, EncodeTime(8, 0, 0, 0));
  const auto plain = [&] {
    for (int i = 0; i < kStores; ++i) {
      const TDateTime day = EncodeDate(2024, 3, 1) + i / kEmployees;
      const std::string issued = bench::DateTimeParam(engine, Now());
      raw.Write("INSERT INTO tbl_zeit_pze_ess (MitID, Datum, Zeit, Art, ESSKind, Herkunft, Issued, Emp_Comment, "
                "Status, Auth_State, Auth_ID, Auth_Comment, Auth_Time) "
                "VALUES ($1, $2, $3, 75, 0, 14, $4, '', 0, 0, 0, '', $4)",
                {std::to_string(2 + i % kEmployees),
                 engine == db::Engine::SQLite ? bench::DateTimeParam(engine, day) : FormatIsoDate(day),
                 engine == db::Engine::SQLite ? eight : "08:00:00", issued});
    }
  };
  bench::SideBySidePrepared(state, [&] { Clear(*db); }, ours, plain);
  state.counters["rows"] = kStores;
  DBConnected = false;
  DestroyDataModules();
}

BENCHMARK_CAPTURE(BM_Decide, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Decide, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Store, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Store, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
