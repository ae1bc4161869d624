// How the table access of bookings, absences, the roster and the look-ups
// meets a real database failure, seen from its caller. Each row breaks the
// database for real (a table gone, a write lock another connection holds, a
// connection the server ended) and checks one of two outcomes:
//   - answered by the result: the caller gets false, 0 or a neutral answer,
//     and one trace line "<function> failed: ..." names the function; the
//     same failure again within the minute adds no line;
//   - let through: the caller gets the DbError, and no such line is written.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/rules/reasons.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/anwesenheit.h"
#include "model/bookings/pze_writers.h"
#include "model/bookings/zeitbuchung_io.h"
#include "model/roster/ausnahme_io.h"
#include "model/roster/kalender_io.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"
#include "tests/model/bookings/bookings_test_db.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {
namespace {

enum class Outcome { AnsweredByResult, LetThrough };

struct Case {
  const char* what;
  const char* function;  // the one the failure line names
  Outcome outcome;
  bool pgOnly;
  std::function<void()> breakIt;
  // The caller's call. For AnsweredByResult: whether the caller got the
  // answer the function gives on failure; for LetThrough it must throw.
  std::function<bool()> call;
  std::function<void()> mend = {};
};

const tObDate kMontag = D(12, 8, 2024);

class ErrorSitesTest : public BookingsDbTest {
 protected:
  void SetUp() override {
    BookingsDbTest::SetUp();
    if (IsSkipped()) return;
    FailureByResultThrottle().Reset();
    previousSink_ = SetTraceSink([this](std::string_view line) { traces_.emplace_back(line); });
  }
  void TearDown() override {
    SetTraceSink(previousSink_);
    FailureByResultThrottle().Reset();
    CloseKalenderCache();
    CloseAusnahmeCache();
    other_.reset();
    otherSession_.reset();
    BookingsDbTest::TearDown();
  }

  std::size_t LinesWith(const std::string& text) const {
    std::size_t n = 0;
    for (const std::string& line : traces_)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

  // The data database on a connection of its own that gives up waiting for
  // a lock after 300 ms, as a request's database does after its session
  // time-out.
  db::Database& Impatient() {
    if (!other_) {
      db::ConnectionParams params = SessionParams();
      params.timeoutMs = 300;
      otherSession_ = std::make_unique<db::Session>(params);
      other_ = std::make_unique<db::Database>(*otherSession_, Alias("kalvex_data"));
      other_->Open();
    }
    return *other_;
  }

  // Another writer holds the table until its transaction ends: on SQLite
  // the database's write lock, on PostgreSQL the table's lock.
  void HoldWriteLock(const std::string& table) {
    Data().StartTransaction();
    if (IsPg()) Data().ExecSQL("LOCK TABLE " + table + " IN EXCLUSIVE MODE");
  }

  void Drop(const std::string& table) { Data().ExecSQL("DROP TABLE " + table); }

  // In this order: a row drops only tables that the rows before it no
  // longer need, and the last one ends the fixture's connection.
  std::vector<Case> Cases() {
    return {
        // No query is a day without bookings: the state falls through to
        // the absences (none), 512 instead of 2.
        {"clock bookings gone: the presence state sees a day without bookings", "OpenZeitbuchungenPZE",
         Outcome::AnsweredByResult, false, [this] { Drop("tbl_zeit_pze"); },
         [] {
           std::string text;
           return GetAnwesenheitsStatus(emp::KommenGehen, kMontag, text) == asKeineInformationen;
         }},
        // A writer of the server past its lock time-out: false (the approval
        // answers its store-failure code) and nothing stored.
        {"absence written under another writer's lock", "InsertAbwesenheit", Outcome::AnsweredByResult, false,
         [this] { HoldWriteLock("tbl_abwesenheit"); },
         [this] {
           tAbwesenheit a;
           a.Zeitraum = {D(2, 12, 2024), D(3, 12, 2024)};
           a.Art = grund::Urlaub;
           a.Kommentar = "unter Sperre";
           return !InsertAbwesenheit(a, emp::NurKommen, &Impatient());
         },
         [this] {
           Data().Rollback();
           db::Query q(Data());
           q.SetSQL("SELECT COUNT(*) AS n FROM tbl_abwesenheit WHERE Kommentar = 'unter Sperre'");
           q.Open();
           EXPECT_EQ(q.AsInt("n"), 0);
         }},
        // A cache that cannot be made is none: the day readers read the
        // table, and the failure reaches their caller there.
        {"absences gone: no cache, and the day reader meets the error", "OpenAbwesenheitCache",
         Outcome::AnsweredByResult, false, [this] { Drop("tbl_abwesenheit"); },
         [] {
           const bool opened = OpenAbwesenheitCache(emp::Urlaub, D(1, 8, 2024), D(31, 8, 2024));
           EXPECT_FALSE(IsAbwesenheitCacheValid());
           tAbwesenheit absence;
           std::int32_t recNo = 0;
           EXPECT_THROW(GetAbwesenheitByDate(emp::Urlaub, kMontag, absence, recNo), db::DbError);
           return !opened;
         }},
        // The walk ends with what it counted, none here: the board and the
        // evaluation see the employee as not employed.
        {"employment periods gone: not employed", "GetBeschZeitraeume", Outcome::AnsweredByResult, false,
         [this] { Drop("tbl_mit_bzeiten"); },
         [] { return !IsMitarbeiterBeschaeftigt(emp::Eintritt, tObDateRange{D(1, 3, 2024), D(31, 5, 2024)}); }},
        // No list, which the evaluation takes as no exception of the kind.
        {"exception days gone: no list of the kind", "OpenAusnahmenByArt", Outcome::AnsweredByResult, false,
         [this] { Drop("tbl_ausnahme"); },
         [] {
           std::unique_ptr<tAusn_Liste> liste;
           const bool read =
               ReadAusnListe(emp::AbteilungOffen, 2, tObDateRange{D(1, 1, 2024), D(31, 12, 2024)}, liste);
           return !read && liste == nullptr;
         }},
        // A reader that opens its query without a catch hands the failure on.
        {"production bookings gone: the reader by RecNo lets the error through", "ReadZeitbuchungBDE",
         Outcome::LetThrough, false, [this] { Drop("tbl_zeit_bde"); },
         [] {
           tZeitbuchung_BDE booking;
           return ReadZeitbuchungBDE(booking, 1);
         }},
        // The calendar copy on a connection the server ended: the copy
        // cannot be dropped, the cache is closed all the same, and the line
        // says why it stayed.
        {"calendar copy on an ended connection", "CloseKalenderCache", Outcome::AnsweredByResult, true,
         [this] {
           CreateSchemaTables(Data(), {"tbl_bkal_entry"});
           ASSERT_TRUE(OpenKalenderCache());
           db::Query pid(Data());
           pid.SetSQL("SELECT pg_backend_pid() AS pid");
           pid.Open();
           AdminExec("SELECT pg_terminate_backend(" + pid.AsString("pid") + ")");
         },
         [] { return !CloseKalenderCache() && !KalenderCacheActive(); }},
    };
  }

  std::vector<std::string> traces_;

 private:
  TraceSink previousSink_;
  std::unique_ptr<db::Session> otherSession_;
  std::unique_ptr<db::Database> other_;
};

TEST_P(ErrorSitesTest, EachSiteAnswersItsCallerAsItsRuleSays) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    if (c.pgOnly && !IsPg()) continue;
    traces_.clear();
    c.breakIt();
    const std::string line = std::string(c.function) + " failed: ";
    if (c.outcome == Outcome::AnsweredByResult) {
      EXPECT_TRUE(c.call());
      EXPECT_EQ(LinesWith(line), 1u) << (traces_.empty() ? std::string("no trace") : traces_.front());
      // Again within the minute: the same answer and no second line (a
      // closed calendar cache has nothing left to close).
      if (std::string_view(c.function) != "CloseKalenderCache") {
        EXPECT_TRUE(c.call());
        EXPECT_EQ(LinesWith(line), 1u);
      }
    } else {
      EXPECT_THROW(c.call(), db::DbError);
      EXPECT_EQ(LinesWith(" failed: "), 0u) << (traces_.empty() ? std::string() : traces_.front());
    }
    if (c.mend) c.mend();
  }
}

KALVEX_INSTANTIATE_DB_TEST(ErrorSitesTest);

}  // namespace
}  // namespace kalvex::testing
