// The request records and their tables, and the server's writers of clock
// bookings, absences and exception days.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/base/global_state.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/pze_writers.h"
#include "model/bookings/request_io.h"
#include "model/bookings/request_lists.h"
#include "model/bookings/zeitbuchung_io.h"
#include "model/roster/ausnahme_io.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "tests/support/db_fixture.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"
#include "platform/utf8.h"
#include "tests/model/master/model_test_db.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

// Starts each test with empty tables, one employee and one absence reason. Several tests name
// record numbers such as 1, 2 or 5 directly, which holds only because numbering starts at 1 in a
// new table and rows are inserted in a known order.
class RequestsTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base class does not leave this function by itself; without the return the next
    // lines would use a database that was not set up.
    if (IsSkipped()) return;
    testing::CreateSchemaTables(
        Data(),
        {"tbl_mit", "tbl_mit_zkto", "tbl_stamm_fehlgr", "tbl_zeit_pze", "tbl_zeit_pze_ess", "tbl_abw_ess",
         "tbl_ausn_ess", "tbl_abwesenheit", "tbl_ausnahme"},
        [](schema::TableDef& def) {
          if (def.name != "tbl_abwesenheit") return;
          // The readers take a missing Bis as an open end; let the table hold one.
          for (auto& field : def.fields)
            if (db::AsciiLower(field.name) == "bis") field.required = false;
        });
    // The functions under test are mostly called without a database, so they need the thread's
    // main database and the connected flag.
    db::SetThreadMainDatabase(&Data());
    DBConnected = true;
    mit = Insert("tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}});
    urlaub = Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Art", 0}, {"Bez_Kurz", "U"}});
  }
  // Caches are closed before the main database is taken away, since they were opened on it.
  void TearDown() override {
    CloseAbwesenheitCache();
    CloseAusnahmeCache();
    DBConnected = false;
    db::SetThreadMainDatabase(nullptr);
    DbTest::TearDown();
  }
  std::int32_t Insert(const std::string& table, const testing::Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
  // Gives the first column of the first row, or a null value if there is no row. An aggregate such
  // as MAX always has a row, so on an empty table the null then comes from the database.
  Value Scalar(const std::string& sql) {
    db::Query q(Data());
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? Value() : q.Field(0);
  }
  std::int32_t mit = 0;
  std::int32_t urlaub = 0;
};

// 100 characters but 150 bytes in UTF-8, as every second one is an umlaut. A cut to 80 characters
// keeps 120 bytes, so a cut by bytes would give another length.
std::string LongComment() {
  std::string text;
  for (int i = 0; i < 100; ++i) text += i % 2 ? "ä" : "o";
  return text;
}

// Follows one request through insert, read, a refused second insert and an update.
TEST_P(RequestsTest, BookingRequestRoundTripCommentCutDuplicateAndUpdate) {
  tZeitbuchung_PZE_ESS r;
  r.Datum = D(12, 8, 2024);
  r.Zeit = T(7, 58, 30);
  r.Art = 'K';
  r.Herkunft = 14;
  r.Emp_Comment = LongComment();
  ASSERT_TRUE(InsertZeitbuchungPZEESS(r, mit));
  EXPECT_EQ(utf8::Length(r.Emp_Comment), 80u);  // the caller's record is cut too
  // The table holds a single row at this point, so the highest number is the one just inserted.
  const std::int32_t recNo = VarAsInt(Scalar("SELECT MAX(RecNo) FROM tbl_zeit_pze_ess"));
  tZeitbuchung_PZE_ESS back;
  ASSERT_TRUE(ReadZeitbuchungPZEESS(back, recNo));
  EXPECT_EQ(back.Emp_Comment, r.Emp_Comment);
  EXPECT_EQ(back.Zeit, T(7, 58, 30));
  EXPECT_EQ(back.Art, 'K');
  EXPECT_EQ(back.MitID, mit);
  // The test never set Issued, so the value must have been stamped on the way into the table.
  EXPECT_NE(back.Issued, 0);

  // A copy is used, so that r stays as the first insert left it whatever the refused call does to
  // its record.
  tZeitbuchung_PZE_ESS again = r;
  EXPECT_FALSE(InsertZeitbuchungPZEESS(again, mit));  // the unique key refuses it

  const TDateTime issued = back.Issued;
  back.Auth_State = 2;
  back.Issued = issued;
  ASSERT_TRUE(UpdateZeitbuchungPZEESS(back, recNo));
  tZeitbuchung_PZE_ESS updated;
  ASSERT_TRUE(ReadZeitbuchungPZEESS(updated, recNo));
  // The update must keep the time of issue. It is compared within a second, as a stored time need
  // not come back to the last bit.
  EXPECT_NEAR(updated.Issued, issued, kOneSecond);
  EXPECT_EQ(updated.Auth_State, 2);
}

// The record carries the Nummer of the reason, the table its record number. Insert and read
// translate in opposite directions; an unknown Nummer such as 77 is no failure but is stored as 0
// and read back as 0.
TEST_P(RequestsTest, AbsenceRequestReasonsAndStatus) {
  tAbwesenheit_ESS r;
  r.Zeitraum.From = D(10, 6, 2024);
  r.Zeitraum.To = D(12, 6, 2024);
  r.Art = 1;
  r.Tage = 3;
  r.Status = 9;
  ASSERT_TRUE(InsertAbwesenheitESS(r, mit));
  r.Art = 77;  // unknown reason
  ASSERT_TRUE(InsertAbwesenheitESS(r, mit));
  EXPECT_EQ(VarAsInt(Scalar("SELECT Art FROM tbl_abw_ess WHERE RecNo = 1")), urlaub);
  EXPECT_EQ(VarAsInt(Scalar("SELECT Art FROM tbl_abw_ess WHERE RecNo = 2")), 0);
  // The status 9 set by the caller is not taken over: a new request starts with 0. The maximum
  // covers both rows at once.
  EXPECT_EQ(VarAsInt(Scalar("SELECT MAX(Status) FROM tbl_abw_ess")), 0);
  tAbwesenheit_ESS back;
  ASSERT_TRUE(ReadAbwesenheitESS(back, 2));
  EXPECT_EQ(back.Art, 0);
  ASSERT_TRUE(ReadAbwesenheitESS(back, 1));
  EXPECT_EQ(back.Art, 1);
  EXPECT_EQ(back.RecNo, 1);
  EXPECT_EQ(back.Zeitraum.To, D(12, 6, 2024));
}

TEST_P(RequestsTest, ExceptionRequestColumnsRoundTrip) {
  tAusnahme_ESS r;
  r.Zeitraum.From = D(3, 6, 2024);
  r.Zeitraum.To = D(3, 6, 2024);
  r.Art = 1;
  r.Kommentar = LongComment();
  // The record counts minutes, the table hours as a fraction: 90 is stored as 1.5 and must come
  // back as 90.
  r.alt_Pause = 90;  // 1.5 h
  r.alt_PauseAb = 45;
  r.add_NettoZeit = 30;
  r.AccChg_Amount = -60;
  r.Sim_Time3 = T(13, 15);
  r.PaidBreakLen = T(0, 20);
  r.Bonus_To = T(6, 0);
  r.man_NoSAut = true;
  r.Sim_Sa = true;
  r.Sim_Kind2 = 'K';
  r.EventAttID = 12;
  r.Account3_Off = 4;
  r.Status = 3;
  ASSERT_TRUE(InsertAusnahmeESS(r, mit));
  EXPECT_DOUBLE_EQ(Scalar("SELECT alt_Pause FROM tbl_ausn_ess").AsDouble(), 1.5);
  tAusnahme_ESS back;
  ASSERT_TRUE(ReadAusnahmeESS(back, 1));
  // Copied after the insert, so it includes whatever the insert changed in r. The four fields set
  // below are those that the table or the insert decides, not the caller.
  tAusnahme_ESS expected = r;
  expected.MitID = mit;
  expected.RecNo = 1;
  expected.Status = 0;
  expected.Issued = back.Issued;
  // The casts limit the comparison to the common base part, which holds the exception's own
  // columns.
  EXPECT_EQ(static_cast<const tBasisAusnahme&>(back), static_cast<const tBasisAusnahme&>(expected));
  EXPECT_EQ(utf8::Length(back.Kommentar), 80u);

  // 45 minutes are 0.75 hours, so the update has to convert in the same way as the insert.
  back.alt_Pause = 45;
  const TDateTime issued = back.Issued;
  ASSERT_TRUE(UpdateAusnahmeESS(back, 1));
  ASSERT_TRUE(ReadAusnahmeESS(back, 1));
  EXPECT_EQ(back.alt_Pause, 45);
  EXPECT_NEAR(back.Issued, issued, kOneSecond);
}

// The return codes seen here are 0 for success, 4 for a personnel number that does not exist and 6
// for a query that fails.
TEST_P(RequestsTest, ListsAnswerTheirCodesAndOrder) {
  db::Query a(Data()), b(Data()), c(Data());
  EXPECT_EQ(LoadOwnRequests("nobody", a, b, c), 4);
  const std::int32_t boss = Insert("tbl_mit", {{"PersNr", "9"}, {"Nachname", "Chef"}});
  // Requests reach an approver through the employee's Vorgesetzter, so without this link the list
  // for "9" would be empty.
  testing::Exec(Data(), "UPDATE tbl_mit SET Vorgesetzter = " + std::to_string(boss) + " WHERE RecNo = " +
                            std::to_string(mit));
  // Two requests of the 3rd with their times the other way round: the
  // order by date leaves them to RecNo.
  for (const auto& [day, minute] : {std::pair{5, 0}, {3, 9}, {3, 1}}) {
    // Gives record 1 on the 5th at 08:00, record 2 on the 3rd at 08:09 and record 3 on the 3rd at
    // 08:01. Art 75 is the code of 'K'.
    Insert("tbl_zeit_pze_ess", {{"MitID", mit}, {"Datum", testing::DateValue(day, 6, 2024)},
                                {"Zeit", testing::TimeValue(8, minute)}, {"Art", 75}, {"Herkunft", 14}});
  }
  testing::Exec(Data(), "UPDATE tbl_zeit_pze_ess SET Auth_State = NULL WHERE RecNo = 3");
  // Record 1 is now decided by the supervisor. It leaves the list of open requests and is the one
  // row of the history, but stays in the employee's own list.
  testing::Exec(Data(), "UPDATE tbl_zeit_pze_ess SET Auth_State = 1, Auth_ID = " + std::to_string(boss) +
                            " WHERE RecNo = 1");
  ASSERT_EQ(LoadOwnRequests("1001", a, b, c), 0);
  std::vector<std::int32_t> order;
  for (; !a.Eof(); a.Next()) order.push_back(a.AsInt("RecNo"));
  // By date the 3rd comes before the 5th. Ordering by time as well would give 3, 2, 1.
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 3, 1}));

  ASSERT_EQ(LoadRequestsToApprove("9", a, b, c), 0);
  order.clear();
  for (; !a.Eof(); a.Next()) order.push_back(a.AsInt("RecNo"));
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 3}));  // NULL counts as open

  ASSERT_EQ(LoadApprovalHistory("9", a, b, c), 0);
  ASSERT_EQ(a.RecordCount(), 1u);
  EXPECT_EQ(a.AsString("PersNr"), "1001");

  // Breaks the second of the three queries: the first has already been opened and stays so, the
  // third is not reached.
  testing::Exec(Data(), "DROP TABLE tbl_abw_ess");
  EXPECT_EQ(LoadOwnRequests("1001", a, b, c), 6);
  EXPECT_TRUE(a.Active());
  EXPECT_FALSE(c.Active());  // the query after the failing one stays closed
}

TEST_P(RequestsTest, FirstAndLastBookingOfTheDayAndTheTwoModes) {
  // The rows get the numbers 1 to 4 in this order. Neither the first 'K' nor the last 'G' by
  // number is the right one by time: the earliest 'K' is record 2 at 07:58, the latest 'G' record
  // 3 at 16:05.
  for (const auto& [h, m, art] : {std::tuple{12, 30, 'K'}, {7, 58, 'K'}, {16, 5, 'G'}, {12, 0, 'G'}}) {
    Insert("tbl_zeit_pze", {{"MitID", mit}, {"Datum", testing::DateValue(12, 8, 2024)},
                            {"Zeit", testing::TimeValue(h, m)}, {"Art", static_cast<int>(art)},
                            {"AusweisNr", std::int64_t{4711}}, {"Device_ID", 3},
                            {"Org_Datum", testing::DateValue(1, 8, 2024)}, {"Org_Art", static_cast<int>(art)}});
  }
  const std::int32_t firstK = FindFirstZeitbuchungOfDay(mit, 'K', nullptr, D(12, 8, 2024));
  const std::int32_t lastG = FindLastZeitbuchungOfDay(mit, 'G', nullptr, D(12, 8, 2024));
  EXPECT_EQ(firstK, 2);
  EXPECT_EQ(lastG, 3);
  // A day without a matching booking is answered with 0, which is no valid record number.
  EXPECT_EQ(FindFirstZeitbuchungOfDay(mit, 'K', nullptr, D(13, 8, 2024)), 0);

  tZeitbuchung_PZE b;
  ASSERT_TRUE(ReadZeitbuchungPZE(b, firstK));
  // Changes fields of two sorts. In update mode employee, badge and device keep their stored
  // values, as does the original date, while the generated time and the origin are written.
  b.MitID = 999;
  b.AusweisNr = 1;
  b.Device_ID = 9;
  b.Gen_Zeit = true;
  b.Gen_Uhrzeit = T(8, 0);
  b.Herkunft = 22;
  ASSERT_TRUE(UpdateZeitbuchungPZE(b, firstK, kPzeModeUpdate));
  tZeitbuchung_PZE after;
  ASSERT_TRUE(ReadZeitbuchungPZE(after, firstK));
  EXPECT_EQ(after.MitID, mit);
  EXPECT_EQ(after.AusweisNr, 4711);
  EXPECT_EQ(after.Device_ID, 3);
  EXPECT_EQ(after.Org_Datum, D(1, 8, 2024));
  EXPECT_TRUE(after.Gen_Zeit);
  EXPECT_EQ(after.Gen_Uhrzeit, T(8, 0));
  EXPECT_EQ(after.Herkunft, 22);

  tZeitbuchung_PZE fresh;
  fresh.Datum = D(13, 8, 2024);
  fresh.Zeit = T(7, 0);
  fresh.Art = 'K';
  fresh.Gen_Zeit = true;
  fresh.Sonder_Kto = 3;
  // Starts as true, so that the false below proves that the call sets it.
  bool duplicate = true;
  ASSERT_TRUE(InsertZeitbuchungPZE(fresh, mit, kPzeModeInsert, nullptr, duplicate));
  EXPECT_FALSE(duplicate);
  // Insert mode does not take over Gen_Zeit from the record. The new booking is number 5, after
  // the four above.
  EXPECT_FALSE(Scalar("SELECT Gen_Zeit FROM tbl_zeit_pze WHERE RecNo = 5").AsBool());
  EXPECT_EQ(VarAsInt(Scalar("SELECT Sonder_Kto FROM tbl_zeit_pze WHERE RecNo = 5")), 0);

  // The same booking again is success, and an open transaction stays usable.
  Data().StartTransaction();
  // PostgreSQL refuses further statements in a transaction after an error until a rollback. The
  // update and commit that follow therefore only work if the duplicate leaves no such error
  // behind.
  ASSERT_TRUE(InsertZeitbuchungPZE(fresh, mit, kPzeModeInsert, nullptr, duplicate));
  EXPECT_TRUE(duplicate);
  testing::Exec(Data(), "UPDATE tbl_mit SET Vorname = 'ok'");
  Data().Commit();
  // Four bookings from the start and one new one; the repeated insert added nothing.
  EXPECT_EQ(VarAsInt(Scalar("SELECT COUNT(*) FROM tbl_zeit_pze")), 5);
  EXPECT_EQ(Scalar("SELECT MAX(Vorname) FROM tbl_mit").AsString(), "ok");
}

// Both ends of a period belong to it. Against 10.06. to 12.06., an absence starting on the 12th
// overlaps by one day, and one starting on the 13th does not. A missing end counts as unlimited.
TEST_P(RequestsTest, OverlappingAbsencesIncludingAnOpenEnd) {
  struct Case {
    const char* what;
    Value von, bis;
    bool overlaps;
  };
  const Case cases[] = {
      {"12th to 20th", testing::DateValue(12, 6, 2024), testing::DateValue(20, 6, 2024), true},
      {"1st to 31st", testing::DateValue(1, 6, 2024), testing::DateValue(30, 6, 2024), true},
      {"from the 13th", testing::DateValue(13, 6, 2024), testing::DateValue(20, 6, 2024), false},
      {"open end from the 1st", testing::DateValue(1, 6, 2024), Value::Null(), true},
  };
  tAbwesenheit wanted;
  wanted.MitID = mit;
  wanted.Zeitraum.From = D(10, 6, 2024);
  wanted.Zeitraum.To = D(12, 6, 2024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must be the only absence in the table, or an earlier one could give the answer.
    testing::Exec(Data(), "DELETE FROM tbl_abwesenheit");
    Insert("tbl_abwesenheit", {{"MitID", mit}, {"Von", c.von}, {"Bis", c.bis}, {"Art", urlaub}});
    EXPECT_EQ(HasOverlappingAbwesenheit(wanted, 0), c.overlaps);
  }
}

TEST_P(RequestsTest, InsertsStampAndReloadTheCaches) {
  // The cache is opened while the table is still empty, so the absence can be found in it later
  // only if the insert reloads it.
  ASSERT_TRUE(OpenAbwesenheitCache(mit, D(1, 6, 2024), D(30, 6, 2024)));
  tAbwesenheit a;
  a.Zeitraum.From = D(10, 6, 2024);
  a.Zeitraum.To = D(11, 6, 2024);
  a.Art = 1;
  a.Tage = 2;
  ASSERT_TRUE(InsertAbwesenheit(a, mit));
  EXPECT_TRUE(IsAbwesenheitCacheValid());
  std::string until;
  // The result is the category of the reason, 0 for this one, and not its Nummer, which is 1.
  EXPECT_EQ(GetAbwesenheitArtByDate(mit, D(10, 6, 2024), until), 0);  // from the reloaded cache
  EXPECT_TRUE(Scalar("SELECT Changed FROM tbl_abwesenheit").AsBool());
  EXPECT_EQ(VarAsInt(Scalar("SELECT Changed_By FROM tbl_abwesenheit")), 0);

  // The same check for exception days: the list in the cache is empty until the insert reloads it.
  ASSERT_TRUE(OpenAusnahmeCache(mit, D(1, 6, 2024), D(30, 6, 2024)));
  tAusnahme e;
  e.Zeitraum.From = D(4, 6, 2024);
  e.Zeitraum.To = D(4, 6, 2024);
  e.Art = 1;
  e.alt_Pause = 45;
  e.Kommentar = LongComment();
  ASSERT_TRUE(InsertAusnahme(e, mit));
  EXPECT_EQ(utf8::Length(e.Kommentar), 80u);
  ASSERT_TRUE(AusnahmeCacheValid());
  EXPECT_EQ(AusnahmeCacheListe()->Count(), 1);
  // 45 minutes are stored as 0.75 hours, the same conversion as for the requests.
  EXPECT_DOUBLE_EQ(Scalar("SELECT alt_Pause FROM tbl_ausnahme").AsDouble(), 0.75);
  EXPECT_EQ(GetFehlgrundKurz(1), "U");
  // An unknown Nummer gives an empty text and no error.
  EXPECT_EQ(GetFehlgrundKurz(2), "");
}

// Tests written with TEST_P run only once they are instantiated; this line supplies their
// parameters.
KALVEX_INSTANTIATE_DB_TEST(RequestsTest);

}  // namespace
}  // namespace kalvex
