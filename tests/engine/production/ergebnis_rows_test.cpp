// Storing a run's result slices: the deletion of the range's old rows, the
// save of the new ones in one transaction (a savepoint inside the caller's),
// the window both share, and the stopped run that touches nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <memory>
#include <string>

#include "engine/production/ergebnis_bde.h"
#include "engine/production/ergebnis_rows.h"
#include "platform/db/query.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

// Tests how the slices of a run replace stored rows in tbl_erg_bde. A test builds a run over the
// fixture's range and selection, fills its ErgListe, calls DeleteErgebnisseBDE and then
// SaveErgebnisseBDE, and compares the table's content as text keys. The order matters, because the
// delete works on the same window and would take freshly saved rows along. Further tests refuse a
// row by trigger to watch the rollback, with and without a transaction of the caller, and count
// rows from a second session during a save.
TDateTime JuneSecondAt(int day, int hour, int minute = 0, int second = 0) {
  return tObDate(day, 6, 2024).GetDateTime() + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// The selection is p1 to p3 and m1, for 10 to 12 June; p4 and m2 stay outside it, so tests can
// show what a run leaves alone.
class ErgebnisRowsTest : public ProductionDbTest {
 protected:
  void SetUp() override {
    ProductionDbTest::SetUp();
    if (IsSkipped()) return;
    m1 = Insert("tbl_mit", {{"Nachname", "M1"}, {"PersNr", "1"}});
    m2 = Insert("tbl_mit", {{"Nachname", "M2"}, {"PersNr", "2"}});
    p1 = Order("P1");
    p2 = Order("P2");
    p3 = Order("P3");
    p4 = Order("P4");
    Select("##projsel", {p1, p2, p3});
    Select("##mitsel", {m1});
    // LoadFromSelection picks up what Select has written, so the lists are loaded after both
    // selections are filled.
    projListe.LoadFromSelection();
    mitListe.LoadFromSelection();
    range.From = tObDate(10, 6, 2024);
    range.To = tObDate(12, 6, 2024);
  }

  // Bis equals Von and Dauer is fixed: such a row matters only by its order, employee and start.
  std::int32_t OldRow(std::int32_t projID, std::int32_t mitID, TDateTime von) {
    return Insert("tbl_erg_bde",
                  {{"ProjID", projID}, {"MitID", mitID}, {"Von", Value::DateTime(von)}, {"Bis", Value::DateTime(von)},
                   {"Dauer", 1.0}});
  }

  // Passes the fixture's own lists by address, so each run of a test works on the same selection
  // and only the slices differ.
  std::unique_ptr<tErgebnis_BDE> NewRun() {
    return std::make_unique<tErgebnis_BDE>(range, &mitListe, &ressListe, &projListe);
  }
  std::unique_ptr<tErgebnis_BDE> RunRefusedAtRow50();

  static void AddSlice(tErgebnis_BDE& run, std::int32_t projID, TDateTime von, TDateTime bis, std::int32_t sek,
                       std::int32_t mitID, double qty = 0) {
    auto s = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
    s->ID = mitID;
    s->ProjID = projID;
    s->Von = von;
    s->Bis = bis;
    s->DauerSek = sek;
    s->VonArt = 'A';
    s->BisArt = 'E';
    s->Satz_Mit = 30;
    s->Satz_Gem = 6;
    s->HasQty = qty > 0;
    s->Qty_Good = qty;
    s->Qty_Bad = 1;  // stored only with HasQty
    // Made once the fields are set and before the insert, so the slice enters the list with a
    // finished key.
    s->MakeSortKey();
    // ASSERT_NE needs a void function and leaves only this helper on failure, not the calling
    // test.
    ASSERT_NE(run.ErgListe.InsertOrFree(std::move(s)), nullptr);
  }

  // "ProjID/MitID/Von-hours" of every stored row, by RecNo.
  std::vector<std::string> Rows(const std::string& where = "1 = 1") {
    db::Query q(Data());
    // Sorted by start, then order, then employee; expected lists have to be written in that
    // sequence.
    q.Add("SELECT ProjID, MitID, Von, Dauer FROM tbl_erg_bde WHERE " + where + " ORDER BY Von, ProjID, MitID");
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
      // Whole minutes since 1 June: 11 June 8:00 gives 10 * 1440 + 480 = 14880. Rounding absorbs
      // the floating error of the day fraction, but it also lifts 12 June 23:59:59 to 17280, the
      // same number as midnight of the 13th.
      const long minutes = std::lround((q.AsDateTime("Von") - tObDate(1, 6, 2024).GetDateTime()) * 1440);
      rows.push_back(std::to_string(q.AsInt("ProjID")) + "/" + std::to_string(q.AsInt("MitID")) + "/" +
                     std::to_string(minutes));
    }
    return rows;
  }

  std::int32_t m1 = 0, m2 = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  tAA_Proj_Liste projListe{100, 50};
  tAA_Mit_Liste mitListe{100, 50};
  tAA_Ress_Liste ressListe{100, 50};
  tObDateRange range;
};

// Must compute the minutes just as Rows does, or equal rows would give different texts.
std::string Key(std::int32_t projID, std::int32_t mitID, TDateTime von) {
  return std::to_string(projID) + "/" + std::to_string(mitID) + "/" +
         std::to_string(std::lround((von - tObDate(1, 6, 2024).GetDateTime()) * 1440));
}

TEST_P(ErgebnisRowsTest, DeleteThenSaveReplacesExactlyTheRangesRows) {
  // Old rows inside the range (the last second of its last day too), before
  // and after it, and of an employee outside the selection.
  for (const std::int32_t p : {p1, p2, p3}) {
    OldRow(p, m1, JuneSecondAt(9, 10));
    OldRow(p, m1, JuneSecondAt(10, 0));
    // Half a second past 23:59:59 and still on the last day: a delete that ended at 23:59:59 would
    // miss it. The next row, 0:00 on the 13th, is the first moment that must survive.
    OldRow(p, m1, JuneSecondAt(12, 23, 59, 59) + 0.5 / 86400.0);
    OldRow(p, m1, JuneSecondAt(13, 0));
    OldRow(p, m2, JuneSecondAt(11, 9));
  }
  auto run = NewRun();
  ASSERT_FALSE(run->Stop);
  AddSlice(*run, p1, JuneSecondAt(11, 8), JuneSecondAt(11, 10), 7200, m1, 5);
  AddSlice(*run, p2, JuneSecondAt(12, 23, 59, 59), JuneSecondAt(12, 23, 59, 59), 27000, m1);  // an hour record
  AddSlice(*run, p3, JuneSecondAt(7, 8), JuneSecondAt(7, 8), 0, m1, 5);  // a booking before the range: never stored
  AddSlice(*run, p4, JuneSecondAt(11, 8), JuneSecondAt(11, 9), 3600, m1);  // not a selected order

  EXPECT_TRUE(DeleteErgebnisseBDE(*run, false));
  EXPECT_TRUE(SaveErgebnisseBDE(*run));

  // Of the 15 old rows 6 go, the two that m1 has inside the range for each selected order, and two
  // of the four slices are stored: 15 - 6 + 2 = 11 rows, listed by start.
  std::vector<std::string> expected;
  for (const std::int32_t p : {p1, p2, p3}) expected.push_back(Key(p, m1, JuneSecondAt(9, 10)));
  expected.push_back(Key(p1, m1, JuneSecondAt(11, 8)));
  for (const std::int32_t p : {p1, p2, p3}) expected.push_back(Key(p, m2, JuneSecondAt(11, 9)));
  expected.push_back(Key(p2, m1, JuneSecondAt(12, 23, 59, 59)));
  for (const std::int32_t p : {p1, p2, p3}) expected.push_back(Key(p, m1, JuneSecondAt(13, 0)));
  EXPECT_EQ(Rows(), expected);

  db::Query q(Data());
  q.Add("SELECT * FROM tbl_erg_bde WHERE MitID = :m AND ProjID IN (:p1, :p2) AND Von >= :from AND Von < :to ORDER BY Von");
  q.ParamByName("m") = m1;
  q.ParamByName("p1") = p1;
  q.ParamByName("p2") = p2;
  q.ParamByName("from") = Value::DateTime(JuneSecondAt(10, 0));
  q.ParamByName("to") = Value::DateTime(JuneSecondAt(13, 0));
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2u);
  // DauerSek is stored in hours: 7200 / 3600 = 2.0.
  EXPECT_DOUBLE_EQ(q.AsDouble("Dauer"), 2.0);
  // The letter is stored as its character code and reads back as an integer.
  EXPECT_EQ(q.AsInt("VonArt"), 'A');
  EXPECT_EQ(q.AsInt("BisArt"), 'E');
  EXPECT_DOUBLE_EQ(q.AsDouble("Qty_Good"), 5);
  EXPECT_DOUBLE_EQ(q.AsDouble("Qty_Bad"), 1);
  // AddSlice sets neither RecNo nor CalcTime, so both must be supplied on the way into the table.
  EXPECT_GT(q.AsInt("RecNo"), 0);
  EXPECT_GT(q.AsDateTime("CalcTime"), 0);
  q.Next();
  EXPECT_DOUBLE_EQ(q.AsDouble("Dauer"), 7.5);  // the hour record: DauerSek, not Bis - Von
  EXPECT_DOUBLE_EQ(q.AsDouble("Qty_Bad"), 0);  // no HasQty: no quantities
}

TEST_P(ErgebnisRowsTest, DeletingAllTakesEveryEmployeesRowsOfTheSelectedOrders) {
  OldRow(p1, m2, JuneSecondAt(11, 9));
  OldRow(p4, m2, JuneSecondAt(11, 9));
  auto run = NewRun();
  // True lifts the employee filter: m2 is not selected, yet its row of p1 goes. The order filter
  // still holds, as p4's row shows.
  EXPECT_TRUE(DeleteErgebnisseBDE(*run, true));
  EXPECT_EQ(Rows(), (std::vector<std::string>{Key(p4, m2, JuneSecondAt(11, 9))}));
}

TEST_P(ErgebnisRowsTest, TheSameRunTwiceStoresTheSameRows) {
  // A booking with 5 pieces three days before the range and no attendance
  // becomes a zero-length slice there: it must not pile up run after run.
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass meets the row of the first, and the delete has to clear it. A stored slice
    // of the 7th would lie before the window and stay for good, so the save must leave it out.
    auto run = NewRun();
    AddSlice(*run, p1, JuneSecondAt(11, 8), JuneSecondAt(11, 10), 7200, m1, 2);
    AddSlice(*run, p1, JuneSecondAt(7, 8), JuneSecondAt(7, 8), 0, m1, 5);
    ASSERT_TRUE(DeleteErgebnisseBDE(*run, false));
    ASSERT_TRUE(SaveErgebnisseBDE(*run));
    EXPECT_EQ(Rows(), (std::vector<std::string>{Key(p1, m1, JuneSecondAt(11, 8))})) << "pass " << pass;
  }
}

TEST_P(ErgebnisRowsTest, AStoppedRunDeletesAndWritesNothing) {
  OldRow(p1, m1, JuneSecondAt(11, 9));
  auto run = NewRun();
  AddSlice(*run, p1, JuneSecondAt(11, 8), JuneSecondAt(11, 10), 7200, m1);
  // Set after the slice is in, so the run does have something to store.
  run->Stop = true;
  EXPECT_FALSE(DeleteErgebnisseBDE(*run, true));
  EXPECT_FALSE(SaveErgebnisseBDE(*run));
  EXPECT_EQ(Rows(), (std::vector<std::string>{Key(p1, m1, JuneSecondAt(11, 9))}));
}

// A run of 60 rows whose 50th the database refuses (a test trigger that
// knows it by its Qty_Parallel).
std::unique_ptr<tErgebnis_BDE> ErgebnisRowsTest::RunRefusedAtRow50() {
  // A PostgreSQL trigger calls a function, so that is created first; the other branch puts the
  // condition and the RAISE straight into the trigger.
  if (IsPg()) {
    Exec("CREATE FUNCTION refuse_50() RETURNS trigger AS $$ BEGIN "
         "IF NEW.Qty_Parallel = 50 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql");
    Exec("CREATE TRIGGER trg_refuse_50 BEFORE INSERT ON tbl_erg_bde FOR EACH ROW EXECUTE FUNCTION refuse_50()");
  } else {
    Exec("CREATE TRIGGER trg_refuse_50 BEFORE INSERT ON tbl_erg_bde WHEN NEW.Qty_Parallel = 50 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  auto run = NewRun();
  for (int i = 1; i <= 60; ++i) {
    auto s = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
    s->ID = m1;
    s->ProjID = p1;
    // Starts lie one minute apart from 0:01 to 1:00 (i = 60 simply adds up to the full hour), all
    // inside the range, so that only the trigger refuses a row.
    s->Von = s->Bis = JuneSecondAt(11, 0, i);
    s->DauerSek = 60;
    s->Qty_Parallel = i;
    s->MakeSortKey();
    run->ErgListe.InsertOrFree(std::move(s));
  }
  return run;
}

TEST_P(ErgebnisRowsTest, ARefusedRowRollsTheWholeSaveBack) {
  auto run = RunRefusedAtRow50();
  EXPECT_FALSE(SaveErgebnisseBDE(*run));
  EXPECT_TRUE(Rows().empty());
  // Without a transaction of the caller the save uses its own, which must be closed after a
  // failure too.
  EXPECT_FALSE(Data().InTransaction());
}

TEST_P(ErgebnisRowsTest, ARefusedRowInsideTheCallersTransactionLeavesItUsable) {
  auto run = RunRefusedAtRow50();
  Data().StartTransaction();
  const TDateTime before = JuneSecondAt(20, 9), after = JuneSecondAt(21, 9);  // outside the run's window
  OldRow(p4, m1, before);
  EXPECT_FALSE(SaveErgebnisseBDE(*run));
  // The save undid its own 49 rows only: the caller's row and transaction
  // are there, and the caller writes on and commits.
  ASSERT_TRUE(Data().InTransaction());
  // After an error PostgreSQL refuses further statements in the transaction until it goes back to
  // a savepoint, so this insert also shows that the save did so.
  OldRow(p4, m1, after);
  Data().Commit();
  EXPECT_EQ(Rows(), (std::vector<std::string>{Key(p4, m1, before), Key(p4, m1, after)}));
}

TEST_P(ErgebnisRowsTest, AnotherSessionSeesTheSaveOnlyWhenItCommits) {
  for (int i = 0; i < 20; ++i) OldRow(p1, m1, JuneSecondAt(11, 0) + i / 86400.0);
  auto run = NewRun();
  for (int i = 0; i < 3000; ++i) {
    auto s = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
    s->ID = m1;
    s->ProjID = i % 2 == 0 ? p1 : p2;
    // One second apart from 1:00, the 3000 slices end at 1:49:59, inside the range.
    s->Von = s->Bis = JuneSecondAt(11, 1) + i / 86400.0;
    s->DauerSek = 1;
    s->MakeSortKey();
    run->ErgListe.InsertOrFree(std::move(s));
  }
  // Finished before the counter starts: the twenty old rows are gone by then, and 0 is the one
  // right count until the save commits.
  ASSERT_TRUE(DeleteErgebnisseBDE(*run, false));
  // A reader on the saving connection would see its uncommitted rows, so the counter gets a
  // session of its own.
  auto other = NewSession();
  db::Database& otherData = other->OpenDatabase(Alias("kalvex_data"));
  std::atomic<bool> done{false};
  std::set<std::int64_t> seen;
  // While the thread runs, seen is touched by it alone; done is written here and read there, hence
  // atomic.
  std::thread counter([&] {
    db::Query q(otherData);
    q.SetSQL("SELECT COUNT(*) AS n FROM tbl_erg_bde");
    while (!done) {
      // Opened anew in each turn, because a result once fetched would go on showing the old count.
      q.Open();
      seen.insert(q.AsInt64("n"));
      q.Close();
    }
  });
  // The result is kept and checked only after join: leaving the test while the thread is still
  // joinable would terminate the program.
  const bool saved = SaveErgebnisseBDE(*run);
  done = true;
  counter.join();
  EXPECT_TRUE(saved);
  for (const std::int64_t n : seen) EXPECT_TRUE(n == 0 || n == 3000) << n;
}

KALVEX_INSTANTIATE_DB_TEST(ErgebnisRowsTest);

}  // namespace
}  // namespace kalvex::testing
