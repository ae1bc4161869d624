// The report data on both engines: the journal's result tables and the
// joining around summed leave reasons, the deployment days, the time list's
// bookings and the production results with their switches.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>

#include "apps/selfdesk/reports/report_queries.h"
#include "apps/selfdesk/reports/report_rows.h"
#include "apps/selfdesk/reports/temp_einsatz.h"
#include "apps/selfdesk/reports/temp_ergebnis.h"
#include "apps/selfdesk/reports/temp_zeitabschnitt.h"
#include "common/base/german_format.h"
#include "common/data/datamodules.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/utf8.h"
#include "tests/apps/selfdesk/reports/report_fixture.h"

namespace kalvex::testing {
namespace {

using namespace selfdesk;

// The arguments are day, month, year. Days of these tests on 1 to 3 March fall inside this range,
// while a day in February falls outside it.
const tObDate kMar1(1, 3, 2026);
const tObDate kMar31(31, 3, 2026);

// The pattern of the tests: rows go into the permanent tables, a fill copies and condenses them
// into temporary tables on the same connection, and the test reads those back. The fixture is
// parameterized, so each TEST_P runs once for each engine it is instantiated with.
class ReportDataTest : public ReportDbTest {
 protected:
  // Reads through Data(), the connection the fill wrote to. The temporary tables belong to a
  // connection, so reading the same definition through another one would give that connection's
  // rows.
  Rows Table(const db::MemTableDef& def) { return ReadRows(Data(), def); }
};

// Rows ordered by their keys as an ORDER BY on them orders them.
TEST(SortRowsTest, OrdersAsAnOrderByOnTheKeys) {
  using RowList = std::vector<std::vector<Value>>;
  // A default-constructed Value stands for NULL in the rows below.
  const Value null;
  // Column 0 of a row is a tag with its original position, counted from 1, and is not a sort key.
  // Keys therefore start at column 1, and comparing the tags afterwards shows where each row went.
  struct Case {
    const char* what;
    RowList rows;
    std::vector<std::size_t> keys;
    bool nullsFirst;
    std::vector<std::int64_t> tags;  // column 0 of the rows in their expected order
  };
  // The first case holds 2^53 + 1 and 2^53. As doubles both are 9007199254740992, so a comparison
  // through double would call them equal and leave the order 1, 2 instead of 2, 1. In the date
  // case rows 1 and 3 share day 46083, and the times 0.125 and 0.25 put 3 before 1. In the last
  // case the two 3s come first, as tags 2 and 4, then the two 7s as 1 and 3, which needs a stable
  // sort.
  const std::vector<Case> cases = {
      {"integers beyond a double's exact range",
       {{1, std::int64_t{9007199254740993}}, {2, std::int64_t{9007199254740992}}},
       {1},
       true,
       {2, 1}},
      {"NULL first", {{1, 5}, {2, null}, {3, 4}}, {1}, true, {2, 3, 1}},
      {"NULL last", {{1, 5}, {2, null}, {3, 4}}, {1}, false, {3, 1, 2}},
      {"dates, then times",
       {{1, Value::Date(46083), Value::Time(0.25)},
        {2, Value::Date(46082), Value::Time(0.75)},
        {3, Value::Date(46083), Value::Time(0.125)}},
       {1, 2},
       true,
       {2, 3, 1}},
      {"an integer beside a double", {{1, 2.5}, {2, 2}, {3, 3}}, {1}, true, {2, 1, 3}},
      {"equal keys keep their order", {{1, 7}, {2, 3}, {3, 7}, {4, 3}}, {1}, true, {2, 4, 1, 3}},
  };
  for (const Case& c : cases) {
    // SortRows works in place and the cases are const, so it gets a copy.
    RowList rows = c.rows;
    // The place of NULL is an argument because the engines differ in an ascending ORDER BY: SQLite
    // puts NULL first, PostgreSQL last.
    SortRows(rows, c.keys, c.nullsFirst);
    std::vector<std::int64_t> tags;
    for (const auto& row : rows) tags.push_back(row[0].AsInt64());
    EXPECT_EQ(tags, c.tags) << c.what;
  }
}

// The one stored day, 1 February, is before the range. The fill still succeeds and writes the
// employee with department name and leave balance, so a report has its header data even with no
// day line.
TEST_P(ReportDataTest, EmptyRangeKeepsTheEmployeeRow) {
  const std::int32_t abt = Insert("tbl_abt", {{"Bezeichnung", "Montage"}});
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna", {{"Abteilung", abt}, {"UrlSaldo", 12.5}});
  AddDay(mit, tObDate(1, 2, 2026), {{"h_Gesamt", 8.0}});  // outside the range
  TempErgebnisTables tables(Data());
  // The first flag restricts the fill to days with time and drops employees who have none; the
  // second turns off the summing of leave reasons. Both are off here, which is why an employee
  // without days is kept.
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
  const Rows emit = Table(Get_dm_Temp_PZE().mitDef);
  ASSERT_EQ(emit.Count(), 1u);
  EXPECT_EQ(emit.S(0, "Nachname"), "Becker");
  EXPECT_EQ(emit.S(0, "AbtBez"), "Montage");
  EXPECT_DOUBLE_EQ(emit.D(0, "UrlSaldo"), 12.5);
  EXPECT_EQ(Table(Get_dm_Temp_PZE().daysDef).Count(), 0u);
}

// The section from 10:00 to 10:30 starts with kind 3, whose reason is summed, so it leaves the
// sections and becomes a sum row of 0.5 hours, count 1, with its comment. That leaves a gap
// between 08:00-10:00 and 10:30-12:00, which the fill closes by joining the two.
TEST_P(ReportDataTest, SummedLeaveReasonJoinsThePresenceSections) {
  GlobalSettings.Gehtgruende[3].KumulReport = true;
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  const std::int32_t day = AddDay(mit, tObDate(2, 3, 2026), {{"h_Gesamt", 4.0}});
  // The two numbers after the times are the kinds of the start and of the end. One section's end
  // kind is the next one's start kind, here 3 and then 75, and this chain is what links the
  // absence to its neighbours.
  AddSection(day, "08:00", "10:00", 75, 3, 2.0);
  AddSection(day, "10:00", "10:30", 3, 75, 0.5, "Arzt");
  AddSection(day, "10:30", "12:00", 75, 71, 1.5);
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));

  const Rows sums = Table(Get_dm_Temp_PZE().zeitsumDef);
  ASSERT_EQ(sums.Count(), 1u);
  EXPECT_EQ(sums.I(0, "Kind"), 3);
  EXPECT_DOUBLE_EQ(sums.D(0, "Stunden"), 0.5);
  EXPECT_EQ(sums.I(0, "Anzahl"), 1);
  EXPECT_EQ(sums.S(0, "Comment"), "Arzt");

  const Rows sections = Table(Get_dm_Temp_PZE().zeitenDef);
  ASSERT_EQ(sections.Count(), 1u);
  EXPECT_EQ(FormatTime(sections.T(0, "Start_Eff")), "08:00:00");
  EXPECT_EQ(FormatTime(sections.T(0, "Stop_Eff")), "12:00:00");
  // The joined section takes its end, with the end's kind, from the later of the two parts.
  EXPECT_EQ(sections.I(0, "Stop_Kind"), 71);
  // The hours are the sum of the parts, 2.0 + 1.5 = 3.5, and not the span from 08:00 to 12:00,
  // which would be 4 and would count the absence twice beside its sum row.
  EXPECT_DOUBLE_EQ(sections.D(0, "Stunden"), 3.5);
}

// Two ways to keep the presence sections apart although the reason is marked for summing: the
// fill's own flag, and an end time that is not valid.
TEST_P(ReportDataTest, WithoutSummingOrWithAnInvalidEndTheSectionsStay) {
  GlobalSettings.Gehtgruende[3].KumulReport = true;
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  const std::int32_t day = AddDay(mit, tObDate(2, 3, 2026));
  AddSection(day, "08:00", "10:00", 75, 3, 2.0);
  AddSection(day, "10:00", "10:30", 3, 75, 0.5);
  const std::int32_t last = AddSection(day, "10:30", "12:00", 75, 71, 1.5);
  db::Query q(Data());
  // The truth value is bound as a parameter, so the statement text needs no boolean literal and
  // can be the same for both engines.
  q.SetSQL("UPDATE tbl_erg_tage_zeiten SET Stop_Eff_Valid = :f WHERE RecNo = :r");
  q.SetParam("f", false);
  q.SetParam("r", last);
  q.ExecSQL();
  {
    // With summing turned off by the argument, the setting on the reason has no effect: three
    // sections stay and no sum row is made. The block ends this tables object before the second
    // fill gets its own.
    TempErgebnisTables tables(Data());
    ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, true, tables));
    EXPECT_EQ(Table(Get_dm_Temp_PZE().zeitenDef).Count(), 3u);
    EXPECT_EQ(Table(Get_dm_Temp_PZE().zeitsumDef).Count(), 0u);
  }
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
  EXPECT_EQ(Table(Get_dm_Temp_PZE().zeitenDef).Count(), 2u);  // the reason's section went, no join
}

// A round trip through the temporary table: load, change six fields, save, and load again. The
// fill keeps the stored section's RecNo, so the number from AddSection also finds the temporary
// row.
TEST_P(ReportDataTest, SectionSavesAndLoadsEveryColumn) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  const std::int32_t day = AddDay(mit, tObDate(2, 3, 2026));
  const std::int32_t recNo = AddSection(day, "08:00", "10:00", 75, 3, 2.0, "alt");
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, true, tables));
  tZeitabschnitt_temp s;
  ASSERT_TRUE(s.Load(Data(), recNo));
  s.Stop.Kind = 71;
  s.Stop.Vio = true;
  s.Stop.Vio_Qty = 0.25;
  s.Start.Mark = 200;
  s.Comment = "neu";
  s.Stunden = 2.25;
  ASSERT_TRUE(s.Save(Data(), recNo));
  // A second object does the reading, so the values compared come from the table and not from what
  // is still in memory in s.
  tZeitabschnitt_temp back;
  ASSERT_TRUE(back.Load(Data(), recNo));
  EXPECT_EQ(back.Stop.Kind, 71);
  EXPECT_TRUE(back.Stop.Vio);
  EXPECT_DOUBLE_EQ(back.Stop.Vio_Qty, 0.25);
  EXPECT_EQ(back.Start.Mark, 200);
  EXPECT_EQ(back.Comment, "neu");
  EXPECT_DOUBLE_EQ(back.Stunden, 2.25);
  // A missing row is reported by the return value, not by an exception. This holds for a number
  // that no row has and, below, for a row that was deleted.
  EXPECT_FALSE(back.Load(Data(), 0));
  DeleteTempZeitabschnitt(Data(), recNo);
  EXPECT_FALSE(back.Load(Data(), recNo));
}

// The fill builds only the unique indices of its tables: the others must
// still give the walks and the joins their order, and a unique one must
// still refuse a second result of the same day.
TEST_P(ReportDataTest, SectionsStoredOutOfOrderWalkAndJoinInOrderAndADuplicateDayFails) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  const std::int32_t day = AddDay(mit, tObDate(2, 3, 2026));
  // Stored in the order 10:30, 08:00, 10:00, so reading by RecNo would give the wrong sequence.
  // Only sorting by the start brings the sections into the order of the day.
  AddSection(day, "10:30", "12:00", 75, 71, 1.5);
  AddSection(day, "08:00", "10:00", 75, 3, 2.0);
  AddSection(day, "10:00", "10:30", 3, 75, 0.5);
  {
    TempErgebnisTables tables(Data());
    ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, true, tables));
    db::MemTable& zeiten = tables.tblZeiten_temp;
    std::vector<std::string> starts;
    // The walk runs on the table object itself and sets no order first, so it checks the order the
    // fill leaves the table in.
    for (zeiten.First(); !zeiten.Eof(); zeiten.Next()) {
      starts.push_back(FormatTime(zeiten.FieldByName("Start_Org").AsDateTime()));
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"08:00:00", "10:00:00", "10:30:00"}));
  }
  // From here on the absence is summed. The join has to see 08:00-10:00 and 10:30-12:00 as
  // neighbours although the later one was stored first; taken in stored order they would not make
  // one section from 08:00 to 12:00.
  GlobalSettings.Gehtgruende[3].KumulReport = true;
  {
    TempErgebnisTables tables(Data());
    ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
    const Rows sections = Table(Get_dm_Temp_PZE().zeitenDef);
    ASSERT_EQ(sections.Count(), 1u);
    EXPECT_EQ(FormatTime(sections.T(0, "Start_Eff")), "08:00:00");
    EXPECT_EQ(FormatTime(sections.T(0, "Stop_Eff")), "12:00:00");
  }
  // The permanent table accepts a second result for the same employee and date. The refusal comes
  // from the unique index of the temporary table, and the fill reports it by returning false.
  AddDay(mit, tObDate(2, 3, 2026));
  TempErgebnisTables tables(Data());
  EXPECT_FALSE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
}

// A walk orders the rows by its keys, also by those it did not ask for: the
// day, then the distance (NULL first), then the original start, then RecNo.
TEST_P(ReportDataTest, SectionsReadInWalkOrderByKeysNotAskedFor) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  // 2 March is stored before 1 March on purpose: the walk goes by DayID, the stored day's number,
  // so the later date comes first in the expected order.
  const std::int32_t day2 = AddDay(mit, tObDate(2, 3, 2026));
  const std::int32_t day1 = AddDay(mit, tObDate(1, 3, 2026));
  const std::int32_t late = AddSection(day1, "12:00", "13:00", 75, 71, 1);
  const std::int32_t early = AddSection(day1, "08:00", "09:00", 75, 71, 1);
  const std::int32_t noDistance = AddSection(day1, "14:00", "15:00", 75, 71, 1);
  // Same day and same times as the section stored as early, so the two tie on distance and start,
  // and RecNo alone decides between them.
  const std::int32_t twin = AddSection(day1, "08:00", "09:00", 75, 71, 1);
  const std::int32_t otherDay = AddSection(day2, "07:00", "08:00", 75, 71, 1);
  db::Query q(Data());
  // Without a distance this section moves to the front of its day, although its start at 14:00 is
  // the latest there. NULL has to sort first on both engines, which PostgreSQL does not do by
  // itself.
  q.SetSQL("UPDATE tbl_erg_tage_zeiten SET Start_Eff_Dist = NULL WHERE RecNo = :r");
  q.SetParam("r", noDistance);
  q.ExecSQL();
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, true, tables));
  // The list names neither Start_Eff_Dist nor RecNo, yet the expected order depends on both.
  const Rows rows = ReadRows(Data(), Get_dm_Temp_PZE().zeitenDef, "DayID,Start_Eff");
  std::vector<std::int64_t> order;
  for (std::size_t r = 0; r < rows.Count(); ++r) order.push_back(rows.I(r, "RecNo"));
  // The day stored first has the lower RecNo; of two equal starts the section stored first.
  const std::vector<std::int64_t> expected = {otherDay, noDistance, early, twin, late};
  EXPECT_EQ(order, expected);
}

// Account 2 is not marked for the journal and wage type 900 is marked as not displayed. The test
// separates what is dropped from the account rows and the wage type totals from what stays in the
// day lines.
TEST_P(ReportDataTest, AccountsOutsideTheJournalAndHiddenWageTypesAreLeftOut) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}, {"Kurz", "GZ"}, {"Journal", true}});
  Insert("tbl_stamm_zkto", {{"Nummer", 2}, {"Bezeichnung", "Intern"}, {"Kurz", "IN"}, {"Journal", false}});
  // The day's account rows refer to the employee's account by this RecNo, not by the account
  // number. The number leads on to the master record that holds the journal mark.
  const std::int32_t k1 = Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 1}});
  const std::int32_t k2 = Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 2}});
  const std::int32_t shown = Insert("tbl_lohnart", {{"Nummer", "100"}, {"Bezeichnung", "Normalstunden"}});
  const std::int32_t hidden =
      Insert("tbl_lohnart", {{"Nummer", "900"}, {"Bezeichnung", "Intern"}, {"NoDisplay", true}});
  for (int d = 2; d <= 3; ++d) {
    const std::int32_t day = AddDay(mit, tObDate(static_cast<std::uint16_t>(d), 3, 2026), {{"h_Gesamt", 8.0}});
    Insert("tbl_erg_tage_zkto", {{"DayID", day}, {"Zeitkonto", k1}, {"Differenz", 0.5}});
    Insert("tbl_erg_tage_zkto", {{"DayID", day}, {"Zeitkonto", k2}, {"Differenz", 1.0}});
    Insert("tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", shown}, {"Stunden", 8.0}, {"Wert", 100.0}});
    Insert("tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", hidden}, {"Stunden", 1.0}, {"Wert", 100.0}});
    // A value without a wage type, carrying only hours and a comment. It counts among the day
    // lines but gives no total.
    Insert("tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", 0}, {"Stunden", 1.0}, {"Comment", "frei"}});
  }
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
  const Rows zkto = Table(Get_dm_Temp_PZE().zktoDef);
  // One row for each of the two days, both of account 1; the two rows of account 2 are left out.
  ASSERT_EQ(zkto.Count(), 2u);
  EXPECT_EQ(zkto.S(0, "Kurz"), "GZ");
  EXPECT_EQ(zkto.I(1, "Nummer"), 1);
  EXPECT_EQ(Table(Get_dm_Temp_PZE().werteDef).Count(), 6u);  // the day lines keep every wage type
  const Rows lohn = Table(Get_dm_Temp_PZE().laDef);
  // Three values on each of two days make the 6 day lines above, but just one total remains: type
  // 100 with 8.0 + 8.0 = 16.0 hours.
  ASSERT_EQ(lohn.Count(), 1u);
  EXPECT_EQ(lohn.S(0, "Nummer"), "100");
  EXPECT_DOUBLE_EQ(lohn.D(0, "Stunden"), 16.0);
  EXPECT_FALSE(lohn.B(0, "WertIstTage"));
}

// Becker has one day with 8 hours and one with 0, Fischer has a single day with 0. With the flag
// set, one employee and one day remain; without it, both employees and all three days are there.
TEST_P(ReportDataTest, OnlyDaysWithTimeDropsEmployeesWithoutThem) {
  const std::int32_t a = AddEmployee("1001", "Becker", "Anna");
  const std::int32_t b = AddEmployee("1002", "Fischer", "Marie");
  AddDay(a, tObDate(2, 3, 2026), {{"h_Gesamt", 8.0}});
  AddDay(a, tObDate(3, 3, 2026), {{"h_Gesamt", 0.0}});
  AddDay(b, tObDate(2, 3, 2026), {{"h_Gesamt", 0.0}});
  {
    TempErgebnisTables tables(Data());
    ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), true, false, tables));
    const Rows emit = Table(Get_dm_Temp_PZE().mitDef);
    ASSERT_EQ(emit.Count(), 1u);
    // The temporary employee row keeps the RecNo of the employee's stored record.
    EXPECT_EQ(emit.I(0, "RecNo"), a);
    EXPECT_EQ(Table(Get_dm_Temp_PZE().daysDef).Count(), 1u);
  }
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
  EXPECT_EQ(Table(Get_dm_Temp_PZE().mitDef).Count(), 2u);
  EXPECT_EQ(Table(Get_dm_Temp_PZE().daysDef).Count(), 3u);
}

// The tables stay on their connection from call to call: each call starts
// from empty tables, also after a call whose fill failed half-way (a
// second result of a day), and another connection's tables, filled at the
// same time on the same thread, hold its own rows only.
TEST_P(ReportDataTest, KeptTablesStartEachCallEmptyAndStayWithTheirConnection) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  const std::int32_t k1 = Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 1}});
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}, {"Kurz", "GZ"}, {"Journal", true}});
  const std::int32_t day = AddDay(mit, tObDate(2, 3, 2026), {{"h_Gesamt", 8.0}});
  Insert("tbl_erg_tage_zkto", {{"DayID", day}, {"Zeitkonto", k1}, {"Differenz", 0.5}});
  // Gives the row counts in the order employees, days, accounts. The connection is a parameter
  // because the test compares two connections that hold tables of the same names.
  const auto counts = [&](db::Database& db) {
    std::vector<std::size_t> n;
    for (const db::MemTableDef* def : {&Get_dm_Temp_PZE().mitDef, &Get_dm_Temp_PZE().daysDef,
                                       &Get_dm_Temp_PZE().zktoDef}) {
      n.push_back(ReadRows(db, *def).Count());
    }
    return n;
  };
  using Counts = std::vector<std::size_t>;
  {
    TempErgebnisTables tables(Data());
    ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
    EXPECT_EQ(counts(Data()), (Counts{1, 1, 1}));
  }
  // A second result of the same day makes the next fill fail after it has begun.
  const std::int32_t twice = AddDay(mit, tObDate(2, 3, 2026));
  {
    TempErgebnisTables tables(Data());
    EXPECT_FALSE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
    // Only the account count is checked. It was 1 after the first call, so 0 shows that the old
    // row was cleared; how many employee and day rows the failed fill left behind is not fixed
    // here.
    EXPECT_EQ(counts(Data())[2], 0u) << "no account row of the call before";
  }
  // The duplicate has to go before the fills below, or they would fail for the same reason.
  db::Query remove(Data());
  remove.SetSQL("DELETE FROM tbl_erg_tage WHERE RecNo = :r");
  remove.SetParam("r", twice);
  remove.ExecSQL();

  // A second session on the same database alias sees the same stored employee and days, but its
  // temporary tables, the selection included, are its own. The employee must therefore be entered
  // in this selection by hand, with position 1, before a fill finds anyone.
  auto other = NewSession();
  db::Database& otherData = other->OpenDatabase(Alias("kalvex_data"));
  db::MemTable otherSel(otherData, memdefs::MitSel());
  ASSERT_TRUE(otherSel.Append({Value(mit), Value(1)}));
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(Range(kMar1, kMar31), false, false, tables));
  {
    // Filled while the first connection's tables are still in use. February has no results, so
    // this side holds the employee alone, and the March rows of the other side must still be there
    // afterwards.
    TempErgebnisTables february(otherData);
    ASSERT_TRUE(FillTempErgebnis(Range(tObDate(1, 2, 2026), tObDate(28, 2, 2026)), false, false, february));
    EXPECT_EQ(counts(otherData), (Counts{1, 0, 0}));
  }
  EXPECT_EQ(counts(Data()), (Counts{1, 1, 1}));
}

// ---- deployment days

class EinsatzDataTest : public ReportDataTest {
 protected:
  // Sets up one deployment day, 2 March, with two slots, then an absence on 3 March and another on
  // 4 March, and leaves 5 March free. The tests of this class fill the range from 2 to 5 March.
  void SetUp() override {
    ReportDataTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here
    // before anything is inserted.
    if (IsSkipped()) return;
    const std::int32_t taet = Insert("tbl_stamm_jobdescr", {{"Nummer", 1}, {"Kurz", "DRH"}});
    defaultTaet_ = Insert("tbl_stamm_jobdescr", {{"Nummer", 2}, {"Kurz", "MON"}});
    loc_ = Insert("tbl_stamm_location", {{"Nummer", "L1"}, {"Bezeichnung", "Halle 3"}});
    mit_ = AddEmployee("1001", "Becker", "Anna", {{"UseEPlan", true}, {"EPTaetID", defaultTaet_}});
    // Slot 1 has an activity, a location and a comment. Slot 2 has activity 0 and none of the
    // others, so that its activity must come from the employee's default, MON.
    Insert("tbl_einsatz", {{"MitID", mit_}, {"Datum", DateValue(2, 3, 2026)}, {"Active1", true},
                           {"Von1", TimeValue("07:00")}, {"Bis1", TimeValue("15:30")}, {"TaetID1", taet},
                           {"LocID1", loc_}, {"Kommentar1", "Frühschicht"}, {"Active2", true},
                           {"Von2", TimeValue("16:00")}, {"Bis2", TimeValue("18:00")}, {"TaetID2", 0}});
    // Events are taken from the calendar chosen here; the entries below carry the same number in
    // KalID.
    GlobalSettings.EventKalID = 7;
    // Three events on one day, one more than the row has columns for. Each runs from midnight to
    // 0.99 of a day later, 23:45:36, and so stays within 2 March.
    for (const char* name : {"Messe", "Betriebsfest", "Inventur"}) {
      Insert("tbl_bkal_entry", {{"KalID", 7}, {"Art", 9}, {"Von", Value::DateTime(tObDate(2, 3, 2026).GetDateTime())},
                                {"Bis", Value::DateTime(tObDate(2, 3, 2026).GetDateTime() + 0.99)},
                                {"Bezeichnung", name}});
    }
    Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
    Insert("tbl_stamm_fehlgr", {{"Nummer", 2}, {"Bezeichnung", "Krank"}, {"Art", 1}});
    // An absence refers to its reason by RecNo. The fixed values 1 and 2 depend on the two reasons
    // above being the first rows of their table.
    Insert("tbl_abwesenheit", {{"MitID", mit_}, {"Von", DateValue(3, 3, 2026)}, {"Bis", DateValue(3, 3, 2026)}, {"Art", 1}});
    Insert("tbl_abwesenheit", {{"MitID", mit_}, {"Von", DateValue(4, 3, 2026)}, {"Bis", DateValue(4, 3, 2026)}, {"Art", 2}});
  }
  // Fills and reads back in one step. The rows are returned as a copy, so the caller can use them
  // after the tables object has ended. The result is checked with EXPECT, since ASSERT cannot be
  // used in a function that returns a value.
  Rows Fill(bool expectFound = true) {
    TempEinsatzTables tables(Data());
    EXPECT_EQ(FillTempEinsatz(mit_, Range(tObDate(2, 3, 2026), tObDate(5, 3, 2026)), tables), expectFound);
    return ReadRows(Data(), Get_dm_TempEinsatz().einsatzTageDef);
  }
  std::int32_t mit_ = 0, loc_ = 0, defaultTaet_ = 0;
};

TEST_P(EinsatzDataTest, SlotsWithTheirActivityLocationAndTwoEvents) {
  const Rows rows = Fill();
  // One row for each active slot of 2 March and none for 3 to 5 March.
  ASSERT_EQ(rows.Count(), 2u);
  EXPECT_EQ(rows.S(0, "Name"), "Becker, Anna");
  EXPECT_EQ(rows.S(0, "Zeitraum"), "07:00-15:30 DRH");
  EXPECT_EQ(rows.S(0, "EinsatzOrt"), "Halle 3");
  EXPECT_EQ(rows.S(0, "Kommentar"), "Frühschicht");
  EXPECT_EQ(rows.S(0, "Event1"), "Messe");
  EXPECT_EQ(rows.S(0, "Event2"), "Betriebsfest");  // the third event is not shown
  EXPECT_EQ(rows.I(1, "EinsatzNr"), 2);
  EXPECT_EQ(rows.S(1, "Zeitraum"), "16:00-18:00 MON");  // the employee's default activity
}

TEST_P(EinsatzDataTest, DaysWithoutDeploymentFollowTheOptions) {
  // Reasons 12 to 15 are of the kinds 2 to 5 (states 32 to 256); an absence stores its reason's RecNo.
  std::map<int, std::int32_t> reasonOfKind;
  for (int kind = 2; kind <= 5; ++kind) {
    reasonOfKind[kind] =
        Insert("tbl_stamm_fehlgr", {{"Nummer", 10 + kind}, {"Bezeichnung", "Art " + std::to_string(kind)}, {"Art", kind}});
  }
  // The comments wanted differ from the names of the stored reasons: sickness reads "Krankheit"
  // although its reason is called "Krank", and kind 2 reads "Dienstl. Abwesenheit" although its
  // reason is called "Art 2". The text follows the kind of absence, not the reason's name.
  struct Case {
    bool o78, o79, o80, o81;
    std::vector<std::string> comments;  // of the rows after the deployment day's two
    int kindOn5th;  // an absence of this kind on Thursday, 5 March, with the option of its state on (Opt_80 + kind); -1 none
  };
  const std::vector<Case> cases = {
      {false, false, false, true, {}, -1},                      // neither 78 nor 79: nothing
      {true, false, false, true, {"Krankheit", ""}, -1},  // sickness with 81 under 78; a day of 512 without text
      {false, true, false, false, {}, -1},                      // vacation needs 80 too
      {false, true, true, false, {"Urlaub"}, -1},
      {false, true, false, false, {"Dienstl. Abwesenheit"}, 2},  // 32 with 82
      {false, true, false, false, {"Private Abwesenheit"}, 3},   // 64 with 83
      {false, true, false, false, {"Wehr-/Zivildienst"}, 4},     // 128 with 84
      {false, true, false, false, {"Elternzeit"}, 5},            // 256 with 85
  };
  // Every case sets all eight options anew, so nothing carries over from the case before.
  for (const Case& c : cases) {
    GlobalOptions.Opt_78 = c.o78;
    GlobalOptions.Opt_79 = c.o79;
    GlobalOptions.Opt_80 = c.o80;
    GlobalOptions.Opt_81 = c.o81;
    GlobalOptions.Opt_82 = c.kindOn5th == 2;
    GlobalOptions.Opt_83 = c.kindOn5th == 3;
    GlobalOptions.Opt_84 = c.kindOn5th == 4;
    GlobalOptions.Opt_85 = c.kindOn5th == 5;
    std::int32_t absence = 0;
    if (c.kindOn5th >= 0) {
      absence = Insert("tbl_abwesenheit", {{"MitID", mit_}, {"Von", DateValue(5, 3, 2026)},
                                           {"Bis", DateValue(5, 3, 2026)}, {"Art", reasonOfKind.at(c.kindOn5th)}});
    }
    const Rows rows = Fill();
    // Removed before the checks, so that 5 March is free again for the next case.
    if (absence != 0) Data().ExecSQL("DELETE FROM tbl_abwesenheit WHERE RecNo = " + std::to_string(absence));
    // The first two rows are the slots of 2 March, so the rows for days without deployment start
    // at index 2. Such a day gets one row, numbered 1.
    ASSERT_EQ(rows.Count(), 2u + c.comments.size()) << c.o78 << c.o79 << c.o80 << c.o81 << c.kindOn5th;
    for (std::size_t i = 0; i < c.comments.size(); ++i) {
      EXPECT_EQ(rows.S(2 + i, "Kommentar"), c.comments[i]);
      EXPECT_EQ(rows.I(2 + i, "EinsatzNr"), 1);
    }
  }
}

// The day still has its deployment, but the employee's own switch is off: the fill returns false
// and leaves the table empty.
TEST_P(EinsatzDataTest, AnEmployeeWithoutThePlanGetsNothing) {
  db::Query q(Data());
  q.SetSQL("UPDATE tbl_mit SET UseEPlan = :f");
  q.SetParam("f", false);
  q.ExecSQL();
  EXPECT_EQ(Fill(false).Count(), 0u);
}

TEST_P(EinsatzDataTest, TextsAreCutToTheirColumnsInCharacters) {
  // Each text of exactly its column's length in characters (more in bytes),
  // and one character more.
  const std::string ort30 = "Außenlager Mönchengladbach Süd";
  const std::string event31 = "Brandschutzübung Führungskräfte";
  const std::string comment80 = "Übergabe an die Spätschicht, Prüfprotokolle für Öfen und Kühlräume abschließen!!";
  // These checks guard the test data itself: a text edited to another length would no longer sit
  // on the column limit, and the cases below would prove nothing.
  ASSERT_EQ(utf8::Length(ort30), 30u);
  ASSERT_EQ(utf8::Length(event31), 31u);
  ASSERT_EQ(utf8::Length(comment80), 80u);
  struct Case {
    std::string ort, event, kommentar;
    std::string wantOrt, wantEvent, wantKommentar;
  };
  // The first case fits exactly and must come back unchanged. In the second each text is one
  // character too long and loses its last one, so "kräfte" ends as "kräft". Cutting by bytes would
  // shorten even the first case, because an umlaut takes two bytes in UTF-8.
  const std::vector<Case> cases = {
      {ort30, utf8::Left(event31, 30), comment80, ort30, utf8::Left(event31, 30), comment80},
      {ort30 + "X", event31, comment80 + "ä", ort30, "Brandschutzübung Führungskräft", comment80},
  };
  for (const Case& c : cases) {
    db::Query q(Data());
    q.SetSQL("UPDATE tbl_stamm_location SET Bezeichnung = :b");
    q.SetParam("b", c.ort);
    q.ExecSQL();
    // Only the first of the three events is renamed, the one that is shown as Event1.
    q.SetSQL("UPDATE tbl_bkal_entry SET Bezeichnung = :b WHERE Bezeichnung = 'Messe'");
    q.SetParam("b", c.event);
    q.ExecSQL();
    q.SetSQL("UPDATE tbl_einsatz SET Kommentar1 = :k");
    q.SetParam("k", c.kommentar);
    q.ExecSQL();
    const Rows rows = Fill();
    ASSERT_EQ(rows.Count(), 2u) << c.ort;
    EXPECT_EQ(rows.S(0, "EinsatzOrt"), c.wantOrt);
    EXPECT_EQ(rows.S(0, "Event1"), c.wantEvent);
    EXPECT_EQ(rows.S(0, "Kommentar"), c.wantKommentar);
    EXPECT_EQ(rows.S(1, "Event1"), c.wantEvent);  // every row of the day
    // Gives the event its old name back; the next case looks it up as 'Messe' and would otherwise
    // change nothing.
    q.SetSQL("UPDATE tbl_bkal_entry SET Bezeichnung = 'Messe' WHERE Bezeichnung = :b");
    q.SetParam("b", c.event);
    q.ExecSQL();
  }
}

// With a table missing the query fails, and the exception must leave the fill instead of turning
// into a false result, which would look like an employee without a plan.
TEST_P(EinsatzDataTest, AFillThatFailsReachesTheCaller) {
  db::Query q(Data());
  q.SetSQL("DROP TABLE tbl_stamm_location");
  q.ExecSQL();
  TempEinsatzTables tables(Data());
  EXPECT_ANY_THROW(FillTempEinsatz(mit_, Range(tObDate(2, 3, 2026), tObDate(5, 3, 2026)), tables));
}

// ---- time list

TEST_P(ReportDataTest, TimeListInSelectionOrderThenDateAndTime) {
  // Fischer is added first and so leads the selection, although both the number 1002 and the name
  // sort after Becker. An order by either of them would fail the test.
  const std::int32_t b = AddEmployee("1002", "Fischer", "Marie");
  const std::int32_t a = AddEmployee("1001", "Becker", "Anna");
  auto booking = [&](std::int32_t mit, int day, const char* time, int art) {
    Insert("tbl_zeit_pze", {{"MitID", mit}, {"Datum", DateValue(day, 3, 2026)}, {"Zeit", TimeValue(time)},
                            {"Art", art}, {"Org_Datum", DateValue(day, 3, 2026)}, {"Org_Zeit", TimeValue(time)},
                            {"Org_Art", art}, {"Herkunft", 1}, {"Status", 0}});
  };
  // Becker's 16:00 booking is stored before the one at 08:00, so the right order by time cannot
  // come from the order of storing.
  booking(a, 2, "16:00", 71);
  booking(a, 2, "08:00", 75);
  booking(b, 3, "08:00", 75);
  booking(b, 2, "09:00", 75);
  booking(b, 9, "09:00", 75);  // outside
  db::Query q(Data());
  OpenZeitShortList(Range(tObDate(1, 3, 2026), tObDate(5, 3, 2026)), q);
  const Rows rows = ReadRows(q);
  ASSERT_EQ(rows.Count(), 4u);
  EXPECT_EQ(rows.I(0, "mrecno"), b);
  EXPECT_EQ(FormatDate(rows.T(0, "Datum")), "02.03.2026");
  EXPECT_EQ(rows.I(2, "mrecno"), a);
  // Becker's first row is the booking of 08:00 with kind 75, not the one stored first.
  EXPECT_EQ(rows.I(2, "Art"), 75);
  EXPECT_EQ(rows.S(3, "nachname"), "Becker");
  // The list reads only the booking's columns the report prints; each of them is there.
  for (const char* printed : {"Datum", "Zeit", "Art", "Org_Datum", "Org_Zeit", "Org_Art", "Changed_On"}) {
    EXPECT_NE(rows.Column(printed), std::string_view::npos) << printed;
  }
}

// Same employee, date and time: the booking stored first comes first.
TEST_P(ReportDataTest, TimeListOrdersEqualTimesByRecNo) {
  const std::int32_t a = AddEmployee("1001", "Becker", "Anna");
  auto booking = [&](int art) {
    return Insert("tbl_zeit_pze", {{"MitID", a}, {"Datum", DateValue(2, 3, 2026)}, {"Zeit", TimeValue("08:00")},
                                   {"Art", art}, {"Org_Datum", DateValue(2, 3, 2026)}, {"Org_Zeit", TimeValue("08:00")},
                                   {"Org_Art", art}, {"Herkunft", 1}, {"Status", 0}});
  };
  // Kind 75 is stored before kind 71, so a tie broken by kind would turn the two around. The
  // checks compare by the lower and the higher RecNo and do not depend on the variable names.
  const std::int32_t second = booking(75);
  const std::int32_t first = booking(71);
  db::Query q(Data());
  OpenZeitShortList(Range(tObDate(1, 3, 2026), tObDate(5, 3, 2026)), q);
  const Rows rows = ReadRows(q);
  ASSERT_EQ(rows.Count(), 2u);
  EXPECT_EQ(rows.I(0, "RecNo"), std::min(first, second));
  EXPECT_EQ(rows.I(1, "RecNo"), std::max(first, second));
}

// ---- production results

class BdeDataTest : public ReportDataTest {
 protected:
  // Builds a project tree of three levels, customer A-17, job 9 below it and the orders 12 and 3
  // below that, and beside it B-2, a first-level project without an owner. The six results are
  // spread so that each switch of the query changes the row count by a known number.
  void SetUp() override {
    ReportDataTest::SetUp();
    if (IsSkipped()) return;
    const std::int32_t top = Insert("tbl_proj_level", {{"Nummer", "A-17"}, {"Bezeichnung", "Kunde"}, {"EbeneID", 1}});
    const std::int32_t mid =
        Insert("tbl_proj_level", {{"Nummer", "9"}, {"Bezeichnung", "Auftrag"}, {"EbeneID", 2}, {"OwnerID", top}});
    order1_ = Insert("tbl_proj_level",
                     {{"Nummer", "12"}, {"Bezeichnung", "Fräsen"}, {"Bez2", "Los 1"}, {"EbeneID", 3}, {"OwnerID", mid}});
    order2_ = Insert("tbl_proj_level",
                     {{"Nummer", "3"}, {"Bezeichnung", "Bohren"}, {"Bez2", "Los 2"}, {"EbeneID", 3}, {"OwnerID", mid}});
    direct_ = Insert("tbl_proj_level", {{"Nummer", "B-2"}, {"Bezeichnung", "Direkt"}, {"EbeneID", 1}});
    mitA_ = AddEmployee("1001", "Becker", "Anna");
    mitZ_ = AddEmployee("1002", "Zimmer", "Otto");
    ress_ = Insert("tbl_stamm_ress", {{"Nummer", "R1"}, {"Bezeichnung", "Maschine"}});
    RessSelTable().Open();
    RessSelTable().Append({ress_, 1});
    // In the range to 10 March there are three plain results on the orders, one free booking of
    // kind 70 and one direct booking on B-2. The sixth, on 20 March, lies outside.
    Result(mitZ_, 0, order1_, 2, 8, 75);
    Result(mitA_, 0, order1_, 2, 10, 75);
    Result(mitA_, 0, order2_, 3, 8, 70);  // a free booking
    Result(0, ress_, order2_, 2, 8, 75);
    Result(mitA_, 0, direct_, 4, 8, 75);
    Result(mitA_, 0, order1_, 20, 8, 75);  // outside
    for (std::int32_t p : {order1_, order2_, direct_}) {
      ProjSelTable().Open();
      // The second column is the position in the selection, counted on from the rows already
      // there: 1, 2, 3.
      ProjSelTable().Append({p, static_cast<std::int32_t>(ProjSelTable().RecordCount() + 1)});
    }
  }
  // A result belongs to an employee or to a resource, and the other number is 0. It lasts one hour
  // from the given hour.
  void Result(std::int32_t mit, std::int32_t ress, std::int32_t proj, int day, int hour, int vonArt) {
    // Date values count in days, so an hour is 1/24. The divisor must be 24.0: with integers 8 /
    // 24 would be 0 and the result would start at midnight.
    const double start = tObDate(static_cast<std::uint16_t>(day), 3, 2026).GetDateTime() + hour / 24.0;
    Insert("tbl_erg_bde", {{"ProjID", proj}, {"MitID", mit}, {"RessID", ress}, {"Von", Value::DateTime(start)},
                           {"Bis", Value::DateTime(start + 1 / 24.0)}, {"VonArt", vonArt}, {"Dauer", 1.0}});
  }
  Rows Select(int sortMode, bool withoutKind70) {
    db::Query q(Data());
    const tObDateRange range = Range(tObDate(1, 3, 2026), tObDate(10, 3, 2026));
    EXPECT_TRUE(SelectBDEReportData(&range, sortMode, withoutKind70, q));
    return ReadRows(q);
  }
  std::int32_t order1_ = 0, order2_ = 0, direct_ = 0, mitA_ = 0, mitZ_ = 0, ress_ = 0;
};

TEST_P(BdeDataTest, ByNameWithoutFreeBookings) {
  const Rows rows = Select(kSortByName, true);
  ASSERT_EQ(rows.Count(), 3u);  // without direct bookings (inner owner joins) and the free one
  // Employees and resources are sorted together by one name column, so the machine stands between
  // Becker and Zimmer.
  EXPECT_EQ(rows.S(0, "mrName"), "Becker, Anna");
  EXPECT_EQ(rows.S(1, "mrName"), "Maschine");
  EXPECT_EQ(rows.S(1, "mrNummer"), "R1");
  EXPECT_EQ(rows.S(2, "mrName"), "Zimmer, Otto");
  // Owner2 is the level directly above the order and Owner1 the top of the tree.
  EXPECT_EQ(rows.S(0, "Owner2Bez"), "Auftrag");
  EXPECT_EQ(rows.S(0, "Owner1Bez"), "Kunde");
  EXPECT_EQ(Select(kSortByName, false).Count(), 4u);
}

// With direct bookings allowed, the project without an owner must no longer be lost in the joins:
// the 4 rows grow to 5, and the owner columns of the new row are NULL.
TEST_P(BdeDataTest, DirectBookingsWithTheSetting) {
  GlobalSettings_BDE.DirektBuchOK = true;
  const Rows rows = Select(kSortByName, false);
  ASSERT_EQ(rows.Count(), 5u);
  bool sawDirect = false;
  for (std::size_t r = 0; r < rows.Count(); ++r) {
    if (rows.S(r, "Nummer") == "B-2") {
      sawDirect = true;
      EXPECT_TRUE(rows.IsNull(r, "Owner2Nr"));
    }
  }
  EXPECT_TRUE(sawDirect);
}

// Order 3 and order 12 have two results each, so the rows at index 0 and 3 show which order comes
// first. As numbers 3 precedes 12; as texts "12" precedes "3", because the first characters
// decide.
TEST_P(BdeDataTest, ByOrderNumbersAsValuesAndTextsWithoutAValue) {
  // "A-17" is no number: 0 on both engines; "3" sorts before "12".
  const Rows rows = Select(kSortByOrder, false);
  ASSERT_EQ(rows.Count(), 4u);
  EXPECT_EQ(rows.I(0, "Owner1NrInt"), 0);
  EXPECT_EQ(rows.I(0, "Owner2NrInt"), 9);
  EXPECT_EQ(rows.S(0, "Nummer"), "3");
  EXPECT_EQ(rows.S(3, "Nummer"), "12");
  GlobalSettings_BDE.MainSortingMode = 1;  // as texts
  const Rows texts = Select(kSortByOrder, false);
  ASSERT_EQ(texts.Count(), 4u);
  EXPECT_EQ(texts.S(0, "Nummer"), "12");
  // When sorting by text, the result has no column with the numeric value.
  EXPECT_EQ(std::count(texts.names.begin(), texts.names.end(), "nummerint"), 0);
}

// The function returns an SQL expression, so it is checked by running it on the engine. Only texts
// made up of digits have a value: a letter, a sign or an empty text gives 0, and leading zeros
// drop out. The 19-digit text also gives 0, although it would fit into 64 bits.
TEST_P(BdeDataTest, NumberTextValues) {
  for (const auto& [text, value] : std::vector<std::pair<std::string, std::int64_t>>{
           {"17", 17}, {"A-17", 0}, {"17a", 0}, {"", 0}, {"-3", 0}, {"0042", 42}, {"1234567890123456789", 0}}) {
    db::Query q(Data());
    // The cast gives the parameter a definite text type inside the expression, which PostgreSQL
    // could not be sure to derive from the bare parameter.
    q.SetSQL("SELECT " + NumberTextValue("CAST(:t AS VARCHAR(30))", GetEngine()) + " AS v");
    q.SetParam("t", text);
    q.Open();
    EXPECT_EQ(q.AsInt64("v"), value) << text;
  }
}

// Three levels are defined, so level 3 is the lowest. B-2 is on level 1 and drops out even though
// direct bookings are allowed: 5 rows become 4.
TEST_P(BdeDataTest, LowestLevelOnly) {
  GlobalSettings_BDE.DirektBuchOK = true;
  GlobalSettings_BDE.LowestOnly = true;
  for (int n = 1; n <= 3; ++n) Insert("tbl_stamm_ebene", {{"Nummer", n}});
  const Rows rows = Select(kSortByName, false);
  ASSERT_EQ(rows.Count(), 4u);
  for (std::size_t r = 0; r < rows.Count(); ++r) EXPECT_NE(rows.S(r, "Nummer"), "B-2");
}

// TEST_P cases run only for a suite that is instantiated. The two derived fixtures are suites of
// their own and are not covered by the line for their base class.
KALVEX_INSTANTIATE_DB_TEST(ReportDataTest);
KALVEX_INSTANTIATE_DB_TEST(EinsatzDataTest);
KALVEX_INSTANTIATE_DB_TEST(BdeDataTest);

}  // namespace
}  // namespace kalvex::testing
