// The business calendar on both engines: which entry covers a day (the day
// counts from 00:00), the lowest kind first, the same answers from the copy
// and from the table, and the copy belonging to its connection only.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/roster/abteilung_io.h"
#include "common/base/global_state.h"
#include "model/roster/kalender_io.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/model/roster/roster_test_db.h"
#include "tests/support/reused_place.h"

namespace kalvex::testing {
namespace {

class KalenderIo : public RosterDbTest {
 protected:
  void SetUp() override {
    RosterDbTest::SetUp();
    if (IsSkipped()) return;
    Entry(1, 0, "Heiligabend", DateTimeValue(24, 12, 2024, 0, 0), DateTimeValue(24, 12, 2024, 23, 59));
    Entry(1, 3, "Weihnachtsfeier", DateTimeValue(23, 12, 2024, 12, 0), DateTimeValue(23, 12, 2024, 23, 59));
    Entry(1, 2, "Betriebsferien", DateTimeValue(27, 12, 2024), DateTimeValue(3, 1, 2025, 23, 59));
    Entry(1, 0, "Neujahr", DateTimeValue(1, 1, 2025), DateTimeValue(1, 1, 2025, 23, 59));
    Entry(2, 5, "Urlaubssperre", DateTimeValue(20, 12, 2024), DateTimeValue(24, 12, 2024));
  }

  std::int32_t Entry(std::int32_t kal, std::int32_t art, const std::string& text, const Value& von,
                     const Value& bis) {
    return Insert("tbl_bkal_entry", {{"KalID", kal}, {"Art", art}, {"Bezeichnung", text}, {"Von", von}, {"Bis", bis}});
  }

  // A second connection to the same data, as another program would have.
  db::Database& Other() {
    if (!other_) {
      otherSession_ = NewSession();
      other_ = std::make_unique<db::Database>(*otherSession_, Alias("kalvex_data"));
      other_->Open();
    }
    return *other_;
  }

  void TearDown() override {
    other_.reset();
    otherSession_.reset();
    RosterDbTest::TearDown();
  }

  std::unique_ptr<db::Session> otherSession_;
  std::unique_ptr<db::Database> other_;
};

struct DayCase {
  const char* what;
  std::int32_t kal;
  tObDate day;
  std::int32_t art;
  const char* bezeichnung;
};

const DayCase kDays[] = {
    {"an entry 00:00-23:59 covers its day", 1, D(24, 12, 2024), 0, "Heiligabend"},
    {"an entry from 12:00 does not cover its day", 1, D(23, 12, 2024), -1, ""},
    {"inside a range of days", 1, D(28, 12, 2024), 2, "Betriebsferien"},
    {"kinds 2 and 0 on one day give 0", 1, D(1, 1, 2025), 0, "Neujahr"},
    {"the day after the last", 1, D(4, 1, 2025), -1, ""},
    {"an entry ending at 00:00 covers its last day", 2, D(24, 12, 2024), 5, "Urlaubssperre"},
    {"calendar 0", 0, D(24, 12, 2024), -1, ""},
    {"a calendar without entries", 3, D(24, 12, 2024), -1, ""},
};

void CheckDays(const char* phase) {
  SCOPED_TRACE(phase);
  for (const DayCase& c : kDays) {
    SCOPED_TRACE(c.what);
    tBetrKalEntry entry;
    EXPECT_EQ(GetKalEntryByDate(c.kal, c.day, entry), c.art);
    if (c.art >= 0) {
      EXPECT_EQ(entry.Bezeichnung, c.bezeichnung);
      EXPECT_EQ(entry.KalID, c.kal);
      EXPECT_EQ(entry.Art, c.art);
    }
  }
}

TEST_P(KalenderIo, SameAnswersFromTheTableAndTheCopy) {
  CheckDays("table");
  ASSERT_TRUE(OpenKalenderCache());
  EXPECT_TRUE(KalenderCacheActive());
  EXPECT_TRUE(Data().TableExists(kKalenderCacheTable));
  CheckDays("copy");
  ASSERT_TRUE(OpenKalenderCache());  // a second open replaces the copy
  CheckDays("copy made again");
  EXPECT_TRUE(CloseKalenderCache());
  EXPECT_FALSE(KalenderCacheActive());
  // SQLite keeps the closed copy's table emptied for the next opening on
  // the connection (creating or dropping a temporary table there makes
  // every statement be prepared anew); PostgreSQL drops it.
  EXPECT_EQ(Data().TableExists(kKalenderCacheTable), !IsPg());
  CheckDays("table after the copy");
}

// A copy opened again after closing has the calendar's rows of that moment,
// once each, also after the main schema changed in between.
TEST_P(KalenderIo, ACopyOpenedAgainHasTheCalendarOfThatMoment) {
  const auto entries = [&] {
    db::Query q(Data());
    q.Add(std::string("SELECT COUNT(*) AS n FROM ") + kKalenderCacheTable);
    q.Open();
    return q.AsInt64("n");
  };
  ASSERT_TRUE(OpenKalenderCache());
  EXPECT_EQ(entries(), 5);
  EXPECT_TRUE(CloseKalenderCache());
  Entry(1, 9, "Sommerfest", DateTimeValue(5, 7, 2025), DateTimeValue(5, 7, 2025, 23, 59));
  if (!IsPg()) {
    db::Query q(Data());
    q.Add(std::string("SELECT COUNT(*) AS n FROM ") + kKalenderCacheTable);
    q.Open();
    EXPECT_EQ(q.AsInt64("n"), 0) << "the closed copy is emptied";
  }
  ASSERT_TRUE(OpenKalenderCache());
  EXPECT_EQ(entries(), 6);
  tBetrKalEntry entry;
  EXPECT_EQ(GetKalEntryByDate(1, D(5, 7, 2025), entry), 9);
  CheckDays("copy opened again");
  ASSERT_TRUE(OpenKalenderCache());  // opened twice: made anew, not filled twice
  EXPECT_EQ(entries(), 6);
  EXPECT_TRUE(CloseKalenderCache());

  // A new field of the calendar reaches the copy opened after the change.
  Data().ExecSQL("ALTER TABLE tbl_bkal_entry ADD COLUMN Probe INTEGER");
  ASSERT_TRUE(OpenKalenderCache());
  EXPECT_EQ(entries(), 6);
  db::Query copy(Data());
  copy.Add(std::string("SELECT Probe FROM ") + kKalenderCacheTable);
  EXPECT_NO_THROW(copy.Open());
  CheckDays("copy after a schema change");
  EXPECT_TRUE(CloseKalenderCache());
}

TEST_P(KalenderIo, TheCopyBelongsToItsConnection) {
  ASSERT_TRUE(OpenKalenderCache());
  // A new entry reaches the table only: the copy keeps what it was made from.
  Entry(1, 9, "Sommerfest", DateTimeValue(5, 7, 2025), DateTimeValue(5, 7, 2025, 23, 0));
  tBetrKalEntry entry;
  EXPECT_EQ(GetKalEntryByDate(1, D(5, 7, 2025), entry), -1);
  EXPECT_EQ(GetKalEntryByDate(1, D(5, 7, 2025), entry, &Other()), 9);
  EXPECT_EQ(entry.Bezeichnung, "Sommerfest");
  {
    // A server worker with its own main database reads the table as well.
    db::ThreadMainDatabaseScope worker(Other());
    EXPECT_EQ(GetKalEntryByDate(1, D(5, 7, 2025), entry), 9);
  }
  std::string text;
  GetKalEntryBezeichnung(1, D(5, 7, 2025), 9, text);  // always the table
  EXPECT_EQ(text, "Sommerfest");
  ASSERT_TRUE(OpenKalenderCache());
  EXPECT_EQ(GetKalEntryByDate(1, D(5, 7, 2025), entry), 9);
  EXPECT_TRUE(CloseKalenderCache());
  EXPECT_TRUE(CloseKalenderCache());  // closing twice is harmless
}

// The copy lives in its connection: a database made where the copy's was
// freed, and the same database reconnected, read the table.
TEST_P(KalenderIo, TheCopyIsNotTakenForAnotherConnectionsAtTheSameAddress) {
  tBetrKalEntry entry;
  {
    ReusedDatabasePlace place;
    auto session = NewSession();
    db::Database& first = place.MakeOpen(*session, Alias("kalvex_data"));
    const db::Database* const address = &first;
    {
      db::ThreadMainDatabaseScope worker(first);
      ASSERT_TRUE(OpenKalenderCache());
      Entry(1, 9, "Sommerfest", DateTimeValue(6, 7, 2025), DateTimeValue(6, 7, 2025, 23, 0));
    }
    db::Database& second = place.MakeOpen(*session, Alias("kalvex_data"));
    ASSERT_EQ(&second, address);
    db::ThreadMainDatabaseScope worker(second);
    EXPECT_EQ(GetKalEntryByDate(1, D(6, 7, 2025), entry), 9);
  }
  EXPECT_TRUE(CloseKalenderCache());

  ASSERT_TRUE(OpenKalenderCache());
  Entry(1, 9, "Sommerfest", DateTimeValue(7, 7, 2025), DateTimeValue(7, 7, 2025, 23, 0));
  Data().Close();
  Data().Open();
  EXPECT_EQ(GetKalEntryByDate(1, D(7, 7, 2025), entry), 9);
  EXPECT_TRUE(CloseKalenderCache());
}

TEST_P(KalenderIo, BezeichnungOfOneKind) {
  std::string text = "alt";
  GetKalEntryBezeichnung(1, D(1, 1, 2025), 2, text);
  EXPECT_EQ(text, "Betriebsferien");
  GetKalEntryBezeichnung(1, D(1, 1, 2025), 0, text);
  EXPECT_EQ(text, "Neujahr");
  GetKalEntryBezeichnung(1, D(1, 1, 2025), 5, text);
  EXPECT_EQ(text, "");
  text = "alt";
  GetKalEntryBezeichnung(0, D(1, 1, 2025), 0, text);
  EXPECT_EQ(text, "");
}

TEST_P(KalenderIo, EntryReadWhole) {
  const std::int32_t recNo = Insert("tbl_bkal_entry", {{"KalID", 4},
                                                       {"Art", 8},
                                                       {"Bezeichnung", "Inventur"},
                                                       {"Von", DateTimeValue(2, 5, 2025, 7, 30)},
                                                       {"Bis", DateTimeValue(3, 5, 2025, 12, 15)},
                                                       {"Stufe", 2},
                                                       {"Halb", true},
                                                       {"UseFestSoll", true},
                                                       {"FestSoll", 6.5},
                                                       {"FestSollNurGr", true},
                                                       {"FehlArt", 12},
                                                       {"RestFill", true},
                                                       {"AuchAnw", true},
                                                       {"NoOverride", true}});
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "table");
    if (copy) {
      ASSERT_TRUE(OpenKalenderCache());
    }
    tBetrKalEntry e;
    ASSERT_TRUE(ReadKalEntry(e, recNo));
    EXPECT_EQ(e.KalID, 4);
    EXPECT_EQ(e.Art, 8);
    EXPECT_EQ(e.Bezeichnung, "Inventur");
    EXPECT_EQ(e.VonDatum, D(2, 5, 2025));
    EXPECT_EQ(e.VonZeit, T(7, 30));
    EXPECT_EQ(e.BisDatum, D(3, 5, 2025));
    EXPECT_EQ(e.BisZeit, T(12, 15));
    EXPECT_EQ(e.Stufe, 2);
    EXPECT_TRUE(e.Halb);
    EXPECT_TRUE(e.UseFestSoll);
    EXPECT_DOUBLE_EQ(e.FestSoll, 6.5);
    EXPECT_TRUE(e.FestSollNurGr);
    EXPECT_EQ(e.FehlArt, 12);
    EXPECT_TRUE(e.RestFill);
    EXPECT_TRUE(e.AuchAnw);
    EXPECT_TRUE(e.NoOverride);
    EXPECT_FALSE(ReadKalEntry(e, 0));
    EXPECT_FALSE(ReadKalEntry(e, recNo + 100));
  }
}

TEST_P(KalenderIo, DepartmentCalendar) {
  const std::int32_t abt = Insert("tbl_abt", {{"Nummer", "10"}, {"Bezeichnung", "Montage"}, {"DefCalID", 2}});
  const std::int32_t ohne = Insert("tbl_abt", {{"Nummer", "11"}, {"Bezeichnung", "Lager"}});
  EXPECT_EQ(GetAbteilungKalID(abt), 2);
  EXPECT_EQ(GetAbteilungKalID(abt, &Other()), 2);
  EXPECT_EQ(GetAbteilungKalID(ohne), 0);
  EXPECT_EQ(GetAbteilungKalID(abt + 100), 0);
  EXPECT_EQ(GetAbteilungKalID(0), 0);
  DBConnected = false;
  EXPECT_EQ(GetAbteilungKalID(abt), 0);
}

KALVEX_INSTANTIATE_DB_TEST(KalenderIo);

}  // namespace
}  // namespace kalvex::testing
