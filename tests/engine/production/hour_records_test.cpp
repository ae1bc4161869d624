// Hour records and their reader, the batch caches, and the progress bars
// with the message-queue hook.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "common/rules/lohnart.h"
#include "common/rules/reasons.h"
#include "engine/message_queue.h"
#include "engine/production/local_calc_cache.h"
#include "engine/production/progress.h"
#include "engine/production/sort_keys.h"
#include "engine/production/stundennachweis.h"
#include "model/lookups/gehtgrund_cache.h"
#include "model/lookups/gehtgrund_io.h"
#include "model/lookups/lohnart_cache.h"
#include "model/roster/kalender_io.h"
#include "platform/db/query.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

// Covers three helpers of the production engine: the reader of hour records, the caches opened for
// a batch, and the progress steps that also run the message queue. Hour records go in through
// Record, are selected by OpenStundennachweise and taken row by row with ReadStundennachweis. The
// cache tests share that fixture, change master rows behind open caches and compare reads before
// and after closing. The progress tests need no database: a recording bar and a counting hook show
// what SetupProgress and StepProgress did.
class HourRecordsTest : public ProductionDbTest {
 protected:
  void Record(std::int32_t mitID, const tObDate& datum, double stunden, Columns more = {}) {
    // more is the method's own copy, so the fixed columns can be appended to whatever the caller
    // passed.
    more.emplace_back("MitID", mitID);
    more.emplace_back("Datum", Value::Date(datum.GetDateTime()));
    more.emplace_back("Stunden", stunden);
    more.emplace_back("ProjID", 5);
    Insert("tbl_stdnachweis", more);
  }
  // (day, hours, QtyGood) of the open query's rows.
  std::vector<std::tuple<int, double, double>> Rows(db::Query& q) {
    std::vector<std::tuple<int, double, double>> rows;
    // ReadStundennachweis takes the current row and leaves the cursor alone; moving on is the
    // caller's job.
    for (; !q.Eof(); q.Next()) {
      tStundennachweis_BDE r;
      EXPECT_TRUE(ReadStundennachweis(q, r));
      rows.emplace_back(r.Datum.Day, r.Stunden, r.QtyGood);
    }
    return rows;
  }
};

TEST_P(HourRecordsTest, TheEmployeesRecordsOfTheRangeByDateHoursAndRecNo) {
  // QtyGood numbers the records 1 to 6, so the expected list can tell the two with 2.0 hours
  // apart.
  Record(1, D(4, 3, 2024), 7.5, {{"QtyGood", 1.0}});
  Record(1, D(4, 3, 2024), 2.0, {{"QtyGood", 2.0}});
  Record(1, D(4, 3, 2024), 2.0, {{"QtyGood", 3.0}});  // equal hours: in the order written
  Record(1, D(3, 3, 2024), 8.0, {{"QtyGood", 4.0}});
  Record(1, D(6, 3, 2024), 1.0, {{"QtyGood", 5.0}});  // after the range
  Record(2, D(4, 3, 2024), 1.0, {{"QtyGood", 6.0}});  // another employee

  std::unique_ptr<db::Query> q;
  ASSERT_TRUE(OpenStundennachweise(1, Range(D(3, 3, 2024), D(5, 3, 2024)), q));
  ASSERT_TRUE(q);
  // The 3rd comes first by date despite its 8 hours; on the 4th, 2.0 goes before 7.5, and the
  // equal pair keeps the order 2, 3. Records 5 and 6 are left out.
  EXPECT_EQ(Rows(*q), (std::vector<std::tuple<int, double, double>>{
                          {3, 8.0, 4.0}, {4, 2.0, 2.0}, {4, 2.0, 3.0}, {4, 7.5, 1.0}}));

  EXPECT_FALSE(ReadStundennachweis(*q, *std::make_unique<tStundennachweis_BDE>()));  // at the end
  // q still holds the query opened above, so the null check that follows shows that a refused call
  // clears it.
  EXPECT_FALSE(OpenStundennachweise(0, Range(D(3, 3, 2024), D(5, 3, 2024)), q));
  EXPECT_FALSE(q);  // MitID 0 hands out no query
}

TEST_P(HourRecordsTest, EveryFieldIsReadAndTheBadgeNeedsSixtyFourBits) {
  // The badge number 4'000'000'000 is above 2'147'483'647, the largest signed 32-bit value, so a
  // narrower read would spoil it.
  Record(3, D(4, 3, 2024), 7.5,
         {{"AusweisNr", static_cast<std::int64_t>(4'000'000'000)},
          {"MandNr", 1},
          {"Herkunft", 14},
          {"EbeneID", 2},
          {"QtyGood", 10.0},
          {"QtyBad", 1.0},
          {"QtyRedo", 0.5},
          {"Beschreibung", "erste Zeile\r\nzweite Zeile"},
          {"Org_Datum", DateValue(2, 3, 2024)},
          {"Org_Stunden", 8.0},
          {"Changed", true},
          {"Changed_By", 9},
          {"Changed_On", DateTimeValue(5, 3, 2024, 10, 30)},
          {"Status", 3},
          {"Device_ID", 4}});
  std::unique_ptr<db::Query> q;
  // From and to are the same day: both ends belong to the range.
  ASSERT_TRUE(OpenStundennachweise(3, Range(D(4, 3, 2024), D(4, 3, 2024)), q));
  tStundennachweis_BDE r;
  ASSERT_TRUE(ReadStundennachweis(*q, r));
  EXPECT_EQ(r.MitID, 3);
  EXPECT_EQ(r.AusweisNr, 4'000'000'000);
  EXPECT_EQ(r.MandNr, 1);
  EXPECT_EQ(r.Datum.Compare(D(4, 3, 2024)), 0);
  EXPECT_EQ(r.Stunden, 7.5);
  EXPECT_EQ(r.Herkunft, 14);
  EXPECT_EQ(r.ProjID, 5);
  EXPECT_EQ(r.EbeneID, 2);
  EXPECT_EQ(r.QtyGood, 10.0);
  EXPECT_EQ(r.QtyBad, 1.0);
  EXPECT_EQ(r.QtyRedo, 0.5);
  // The stored CR LF only separates the lines and is part of neither.
  EXPECT_EQ(r.Beschreibung, (TextLines{"erste Zeile", "zweite Zeile"}));
  EXPECT_EQ(r.Org_Datum.Compare(D(2, 3, 2024)), 0);
  EXPECT_EQ(r.Org_Stunden, 8.0);
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(r.Changed_By, 9);
  // Compared in whole seconds, since a date time is a floating count of days and may differ in its
  // last bits.
  EXPECT_EQ(ToSeconds(r.Changed_On), ToSeconds(EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0, 0)));
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Device_ID, 4);

  tStundennachweis_BDE copy;
  r.AssignTo(copy);
  EXPECT_EQ(copy, r);
  // Clear must lead back to a freshly built record, so a new field has to be handled there as well
  // as in AssignTo.
  copy.Clear();
  EXPECT_EQ(copy, tStundennachweis_BDE{});
}

TEST_P(HourRecordsTest, AMissingColumnAnswersFalse) {
  Record(1, D(4, 3, 2024), 1.0);
  db::Query q(Data());
  // The row itself is complete; columns such as ProjID are merely absent from the SELECT. The
  // reader must report that as false, as an exception would fail the test.
  q.SetSQL("SELECT MitID, Datum, Stunden FROM tbl_stdnachweis");
  q.Open();
  tStundennachweis_BDE r;
  EXPECT_FALSE(ReadStundennachweis(q, r));
}

TEST_P(HourRecordsTest, AnErrorHandsOutNoQuery) {
  Exec("DROP TABLE tbl_stdnachweis");
  // Starts with a live query, so the null afterwards can only come from the failed call.
  std::unique_ptr<db::Query> q = std::make_unique<db::Query>(Data());
  EXPECT_FALSE(OpenStundennachweise(1, Range(D(3, 3, 2024), D(5, 3, 2024)), q));
  EXPECT_FALSE(q);
}

// ---- the batch caches ----

using LocalCalcCacheTest = HourRecordsTest;

TEST_P(LocalCalcCacheTest, OpenCachesIgnoreAChangedRowClosedOnesSeeIt) {
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "100"}, {"Bezeichnung", "Grundlohn"}});
  const std::int32_t gg = Insert("tbl_stamm_gehtgr", {{"Nummer", 3}, {"Bezeichnung", "Arzt"}});
  // Nothing is read between this call and the updates, so the old names found below prove that
  // opening copies the rows at once and not on first use.
  OpenLocalCalcCache();
  EXPECT_TRUE(KalenderCacheActive());
  EXPECT_NE(LohnartCacheInUse(), nullptr);
  EXPECT_NE(GehtgrundCacheInUse(), nullptr);

  Exec("UPDATE tbl_lohnart SET Bezeichnung = 'Zuschlag'");
  Exec("UPDATE tbl_stamm_gehtgr SET Bezeichnung = 'Zahnarzt'");
  tLohnart w;
  ASSERT_TRUE(ReadLohnart(w, la));
  EXPECT_EQ(w.Bezeichnung, "Grundlohn");
  tGehtgrund g;
  ASSERT_TRUE(ReadGehtgrund(g, gg));
  EXPECT_EQ(g.Bezeichnung, "Arzt");

  CloseLocalCalcCache();
  EXPECT_FALSE(KalenderCacheActive());
  EXPECT_EQ(LohnartCacheInUse(), nullptr);
  EXPECT_EQ(GehtgrundCacheInUse(), nullptr);
  // The same calls as before; with no cache in use they reach the changed rows.
  ASSERT_TRUE(ReadLohnart(w, la));
  EXPECT_EQ(w.Bezeichnung, "Zuschlag");
  ASSERT_TRUE(ReadGehtgrund(g, gg));
  EXPECT_EQ(g.Bezeichnung, "Zahnarzt");
}

TEST_P(LocalCalcCacheTest, ClosingIsSafeAfterAFailedOpen) {
  Exec("DROP TABLE tbl_bkal_entry");
  EXPECT_ANY_THROW(OpenLocalCalcCache());  // the calendar's copy cannot be made
  // Closing has to cope with whatever the failed open had already set up, and must end with no
  // cache in use.
  EXPECT_NO_THROW(CloseLocalCalcCache());
  EXPECT_NO_THROW(CloseLocalCalcCache());  // twice as well
  EXPECT_FALSE(KalenderCacheActive());
  EXPECT_EQ(LohnartCacheInUse(), nullptr);
}

KALVEX_INSTANTIATE_DB_TEST(HourRecordsTest);
// LocalCalcCacheTest is an alias of the same fixture class, but TEST_P files its tests under the
// name written there, so this name needs an instantiation of its own.
KALVEX_INSTANTIATE_DB_TEST(LocalCalcCacheTest);

// ---- progress bars and the message queue ----

class RecordingBar : public tProgressBar {
 public:
  std::int32_t Position() const override { return position; }
  void SetPosition(std::int32_t v) override { position = v; }
  std::int32_t Min() const override { return min; }
  void SetMin(std::int32_t v) override { min = v; }
  std::int32_t Max() const override { return max; }
  void SetMax(std::int32_t v) override { max = v; }
  bool Visible() const override { return visible; }
  void SetVisible(bool v) override { visible = v; }

  // These starting values differ from what a setup writes to a bar, so a property it failed to set
  // would show.
  std::int32_t position = 7, min = 3, max = 9;
  bool visible = false;
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is global and captures this fixture; TearDown restores the former one so that it
    // cannot be called on a destroyed object.
    previous_ = SetMessageQueueHook([this] { ++runs; });
  }
  void TearDown() override { SetMessageQueueHook(previous_); }
  int runs = 0;

 private:
  MessageQueueHook previous_;
};

TEST_F(ProgressTest, SetupStartsTheBarOverAndWidensTheTotal) {
  RecordingBar bar, total;
  total.max = 10;
  SetupProgress(&bar, &total, 25);
  EXPECT_EQ(bar.position, 0);
  EXPECT_EQ(bar.min, 0);
  EXPECT_EQ(bar.max, 25);
  EXPECT_TRUE(bar.visible);
  // The total is widened, not restarted: 10 + 25 = 35, while its position stays at 7 until the
  // step adds 2. Each of the two calls runs the queue once, even with two bars.
  EXPECT_EQ(total.max, 35);
  EXPECT_EQ(total.position, 7);
  EXPECT_EQ(runs, 1);

  StepProgress(&bar, &total, 2);
  EXPECT_EQ(bar.position, 2);
  EXPECT_EQ(total.position, 9);
  EXPECT_EQ(runs, 2);
}

TEST_F(ProgressTest, EachBarAloneAndNoBarAtAll) {
  RecordingBar bar;
  SetupProgress(&bar, nullptr, 4);
  StepProgress(&bar, nullptr, 1);
  EXPECT_EQ(bar.position, 1);
  RecordingBar total;
  SetupProgress(nullptr, &total, 4);
  StepProgress(nullptr, &total, 1);
  // Counted from the values a RecordingBar starts with: 9 + 4 = 13 and 7 + 1 = 8.
  EXPECT_EQ(total.max, 13);
  EXPECT_EQ(total.position, 8);
  EXPECT_EQ(runs, 4);

  SetupProgress(nullptr, nullptr, 4);
  StepProgress(nullptr, nullptr, 1);
  EXPECT_EQ(runs, 4);  // without bars the queue is left alone
}

TEST(MessageQueue, NothingRunsUntilAHookIsSet) {
  // An empty hook means that none is set. The call hands back the former one, which is kept for
  // the end of the test.
  const MessageQueueHook previous = SetMessageQueueHook({});
  EXPECT_NO_THROW(RunMessageQueue());
  int runs = 0;
  SetMessageQueueHook([&runs] { ++runs; });
  RunMessageQueue();
  RunMessageQueue();
  EXPECT_EQ(runs, 2);
  // The counting hook refers to the local runs, so it has to be replaced before the test returns.
  SetMessageQueueHook(previous);
}

}  // namespace
}  // namespace kalvex::testing
