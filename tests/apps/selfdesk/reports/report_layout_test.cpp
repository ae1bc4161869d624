// The four reports over the page model: what each shows, computed from
// filled tables on both engines, and the small texts they are made of.
#include <gtest/gtest.h>

#include <algorithm>

#include "apps/selfdesk/reports/bew_liste_ausn.h"
#include "apps/selfdesk/reports/einsatz_report.h"
#include "apps/selfdesk/reports/erg_mit_report.h"
#include "apps/selfdesk/reports/journal_report.h"
#include "apps/selfdesk/reports/report_functions.h"
#include "apps/selfdesk/reports/report_texts.h"
#include "apps/selfdesk/reports/temp_einsatz.h"
#include "apps/selfdesk/reports/temp_ergebnis.h"
#include "apps/selfdesk/reports/zeit_short_report.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/report/page_layout.h"
#include "tests/apps/selfdesk/reports/journal_fixture.h"

namespace kalvex::testing {
namespace {

using namespace selfdesk;

// With kind 4 the week number depends on both weeks: 3 and 3 agree and print "12.3", while 2 and 3
// differ and print "12##". Kinds 5 and 7 show the profile number alone, kind 9 shows no number,
// and kind 1 gives an empty text.
TEST(ReportTexts, ProfileColumnByKind) {
  struct Case {
    int art, profil, weekSoll, weekIst;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{4, 12, 3, 3, " S 12.3"},
                                         {4, 12, 2, 3, " S 12##"},  // another target week
                                         {5, 7, 0, 0, " W 7"},
                                         {7, 8, 0, 0, "M 8"},
                                         {9, 1, 0, 0, " E"},
                                         {1, 5, 0, 0, ""}}) {
    EXPECT_EQ(JournalProfileText(c.art, c.profil, c.weekSoll, c.weekIst), c.text) << c.art;
  }
}

// The odd values pin down sign and rounding. The hour part of -0.5 is zero, so the minus has to
// come from the whole value. -0.99999 h is -59.9994 minutes, which rounds to a full hour and must
// carry into "-1:00" instead of showing 60 minutes. -1e-15 rounds to zero and loses its minus, and
// 12.125 goes up to "12,13".
TEST(ReportTexts, HoursAsNumbersOrHoursAndMinutes) {
  EXPECT_EQ(HoursText(-0.5, true), "-0:30");
  EXPECT_EQ(HoursText(7.75, true), "7:45");
  EXPECT_EQ(HoursText(-1.5, true), "-1:30");
  EXPECT_EQ(HoursText(7.75, false), "7,75");
  EXPECT_EQ(HoursText(-0.5, false), "-0,50");
  EXPECT_EQ(HoursText(12.125, false), "12,13");
  EXPECT_EQ(HoursText(-1e-15, false), "0,00");
  EXPECT_EQ(HoursText(-0.99999, true), "-1:00");
}

TEST(ReportFunctions, ExceptionListParmStrOfOtherKindsAndVariables) {
  EXPECT_EQ(repBewListeAusnGetValue("ParmStr", {8, 1.5, 1, 3}), "???");
  EXPECT_EQ(repBewListeAusnGetValue("PARMSTR", {0, 0, 0, 0}), "???");
  EXPECT_FALSE(repBewListeAusnGetValue("aVon", {6, 1, 1, 3}).has_value());
}

// Code 0 means an empty text, not an unknown one. Number 5 lies between valid codes and still has
// no text, so the list has gaps as well as ends: -3 and 34 fall outside it. For the booking kinds,
// 3 is put into the text as a number, but 10 is already unknown.
TEST(ReportTexts, ErrorAndKindTexts) {
  EXPECT_EQ(GetJournalFehlertext(0), "");
  EXPECT_EQ(GetJournalFehlertext(5), "<unbekannt>");
  EXPECT_EQ(GetJournalFehlertext(-3), "<unbekannt>");
  EXPECT_EQ(GetJournalFehlertext(34), "<unbekannt>");
  EXPECT_EQ(GetJournalFehlertext(10), "Kommen-Buchung fehlt");
  EXPECT_EQ(GetJournalFehlertext(30), "Pausenlänge nicht plausibel");
  EXPECT_EQ(GetJournalFehlertext(33), "Gehtgrundlänge nicht plausibel");
  EXPECT_EQ(ZeitKindText(75), "Kommen");
  EXPECT_EQ(ZeitKindText(71), "Gehen");
  EXPECT_EQ(ZeitKindText(3), "Gehtgrund #3");
  EXPECT_EQ(ZeitKindText(10), "<unbekannt>");
  EXPECT_EQ(ZeitKindText(65), "<unbekannt>");
}

TEST(ReportTexts, ProductionCostingByValueFactor) {
  struct Case {
    double faktorWert, rate;
  };
  // Satz_Mit 40, Satz_Gem 10, two hours at full time factor.
  for (const Case& c : std::vector<Case>{{0, 50}, {100, 50}, {50, 30}, {-10, 10}}) {
    // Only the employee rate is scaled by the value factor; the overhead of 10 is added whole.
    // Factor 0 counts as 100, so 40 + 10 = 50. Factor 50 gives 20 + 10 = 30, and -10 is held at
    // zero, which leaves 10. The cost is that rate times the two hours.
    const BdeCosting k = CostBdeResult(2.0, 1.0, c.faktorWert, 40, 10);
    EXPECT_DOUBLE_EQ(k.rate, c.rate) << c.faktorWert;
    EXPECT_DOUBLE_EQ(k.cost, c.rate * 2) << c.faktorWert;
  }
  // The time factor acts on the duration instead: 2 h at 0.5 count as 1 h.
  EXPECT_DOUBLE_EQ(CostBdeResult(2.0, 0.5, 100, 40, 0).duration, 1.0);
}

// Calls go through the table by name, as a script would make them, in upper, lower and mixed case.
// Declaration and description are compared to the letter, including the blank the descriptions
// start with.
TEST(ReportFunctions, FiveFunctionsByNameInAnyCase) {
  const report::ScriptFunctionTable& table = KalvexReportFunctions();
  EXPECT_EQ(table.Category(), "Kalvex Funktionen");
  ASSERT_EQ(table.Functions().size(), 5u);
  EXPECT_EQ(table.Call("FEHLERTEXTBYNR", 30), "Pausenlänge nicht plausibel");
  EXPECT_EQ(table.Call("fehlertextbynr", 5), "<unbekannt>");
  EXPECT_EQ(table.Call("ChgActionTextByNr", 2), "Löschung");
  EXPECT_EQ(table.Call("CHGCAUSETEXTBYNR", 0), "<nicht ausgefüllt>");
  EXPECT_EQ(table.Call("FehlgrundKatTextByNr", 1), "Krankheit");
  const report::ScriptFunction* f = table.Find("FehlgrundKurzTextByNr");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->declaration, "function FehlgrundKurzTextByNr(aNr : integer): String");
  EXPECT_EQ(f->description, " Fehlgrund Kurzbezeichnung");
  EXPECT_EQ(table.Find("FehlertextByNr")->description, " Journal-Fehlertext gemäß Fehlercode");
  // ParmStr is answered by repBewListeAusnGetValue and is not part of this table; a name the table
  // lacks gives no value instead of a text.
  EXPECT_FALSE(table.Call("ParmStr", 1).has_value());
}

class ReportLayoutTest : public ReportDbTest {
 protected:
  // The temporary tables were built on Data(), so they have to go before the base class gives up
  // the database.
  void TearDown() override {
    tables_.reset();
    ReportDbTest::TearDown();
  }
  // Fills the tables for the given number of days and builds the journal from them. Period,
  // version and print time are overwritten here, so a caller can set only the other variables.
  // Dates are day, month, year: tObDate(1, 4, 2026) plus 0.5 is noon on 1 April, printed as
  // "01.04.2026 12:00:00". The tables stay in tables_ until TearDown or until the next fill
  // replaces them.
  report::Report Journal(int days, JournalVariables vars = {}) {
    const JournalFixture f = FillJournal(Data(), days);
    tables_ = std::make_unique<TempErgebnisTables>(Data());
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a report.
    EXPECT_TRUE(FillTempErgebnis(f.range, false, false, *tables_));
    vars.aVon = f.range.From.GetDateStr();
    vars.aBis = f.range.To.GetDateStr();
    vars.Version = "4.5.0.1";
    vars.printTime = tObDate(1, 4, 2026).GetDateTime() + 0.5;
    return RepJourA4(*tables_, vars);
  }
  std::unique_ptr<TempErgebnisTables> tables_;
};

// Checks one week of the journal from top to bottom: heads, day lines, sums, notes, account totals
// and wage types. Day lines are found by their date cell and then read by column index, so a new
// or moved column shifts the indexes used here.
TEST_P(ReportLayoutTest, JournalDayLinesSumsNoteAndAccountTotals) {
  const report::Report rep = Journal(7);
  EXPECT_TRUE(HasText(rep, "Zeitjournal"));
  EXPECT_TRUE(HasText(rep, "vom 01.03.2026 bis 07.03.2026"));
  EXPECT_TRUE(HasText(rep, "Druckzeit  01.04.2026 12:00:00"));
  EXPECT_TRUE(HasText(rep, "Urlaub 12,50 Tg"));

  const std::vector<std::string> first = BandTextsWith(rep, "01.03.2026");
  // BandTextsWith answers an empty vector when the date is missing; stopping here keeps the index
  // reads below from running past its end.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[1], "So");
  EXPECT_EQ(first[2], " S 2##");  // target week 2, actual week 1
  const std::vector<std::string> second = BandTextsWith(rep, "02.03.2026");
  EXPECT_EQ(second[2], " S 2.1");
  EXPECT_EQ(second[4], "*0,50");  // breaks overridden
  // The remark is the last cell of a day line, so back() finds it whatever the number of columns
  // before it.
  EXPECT_EQ(BandTextsWith(rep, "04.03.2026").back(), "Pausenlänge nicht plausibel");
  EXPECT_EQ(BandTextsWith(rep, "06.03.2026").back(), "Urlaub");
  EXPECT_TRUE(HasText(rep, "07:00:00 (06:58:00) - 15:30:00 (15:31:00)"));

  const std::vector<std::string> sums = BandTextsWith(rep, "Summe");
  ASSERT_GE(sums.size(), 8u);
  EXPECT_EQ(sums[1], "59,50");  // 7 x 8.5
  EXPECT_EQ(sums[4], "54,25");  // 7 x 7.75

  EXPECT_TRUE(HasText(rep,
                      "Hinweis: Dieser Auswertung liegt ein vom Anwender fest vorgegebener Sollstundenwert für den "
                      "Gesamtzeitraum zugrunde, der zum Druckzeitpunkt 160,00 h (Stunden) beträgt."));
  // Account 1 as a clerk reads it: opening 10,00 (the first carry-over
  // 10,25 less its day's 0,25), closing 11,75, seven differences and
  // changes of 0,25.
  EXPECT_EQ(BandTextsWith(rep, "1 Gleitzeit"),
            (std::vector<std::string>{"1 Gleitzeit", "10,00", "11,75", "1,75", "0,00", "0,00", "0,00", "1,75"}));
  EXPECT_EQ(BandTextsWith(rep, "3 Überstunden"),
            (std::vector<std::string>{"3 Überstunden", "5,00", "6,00", "0,00", "0,00", "0,00", "1,00", "1,00"}));
  // Each column is the sum of the two accounts above: opening 10,00 + 5,00 = 15,00, closing 11,75
  // + 6,00 = 17,75, and change 1,75 + 1,00 = 2,75.
  EXPECT_EQ(BandTextsWith(rep, "Summe Zeitkonten"),
            (std::vector<std::string>{"Summe Zeitkonten", "15,00", "17,75", "1,75", "0,00", "0,00", "1,00", "2,75"}));
  EXPECT_TRUE(HasText(rep, "GZ 0,25"));
  EXPECT_TRUE(HasText(rep, "ÜS 1,00 G"));
  EXPECT_EQ(BandTextsWith(rep, "100"), (std::vector<std::string>{"100", "Normalstunden", "56,00 h"}));
  // The counterpart to the next test: the note must stay away as long as VortragFehler is not set,
  // even with totals on the page.
  EXPECT_FALSE(HasText(rep, "Hinweis: Bei mindestens einem Zeitkonto konnte wegen nicht passender bzw. fehlender "
                            "Abschlußdaten kein Vortrag ermittelt werden!"));
}

// Turns several switches at once, each seen in a text of its own. InMinutes turns 0,50 into "0:30"
// and 7.75 h into "7:45", TimesFormat 1 drops the seconds from the section times, WithDetails adds
// the wage-type line to a day, MitUrlSaldo off removes the vacation balance, and VortragFehler
// brings in the carry-over note.
TEST_P(ReportLayoutTest, JournalInMinutesWithDetailsAndTheCarryOverNote) {
  JournalVariables vars;
  vars.InMinutes = true;
  vars.WithDetails = true;
  vars.VortragFehler = true;
  vars.TimesFormat = 1;
  vars.MitUrlSaldo = false;
  const report::Report rep = Journal(2, vars);
  EXPECT_EQ(BandTextsWith(rep, "02.03.2026")[4], "*0:30");
  EXPECT_EQ(BandTextsWith(rep, "02.03.2026")[6], "7:45");
  EXPECT_TRUE(HasText(rep, "07:00 (06:58) - 15:30 (15:31)"));
  EXPECT_TRUE(HasText(rep, "100 Normalstunden"));  // the wage-type line of a day
  EXPECT_FALSE(HasText(rep, "Urlaub 12,50 Tg"));
  EXPECT_TRUE(HasText(rep, "Hinweis: Bei mindestens einem Zeitkonto konnte wegen nicht passender bzw. fehlender "
                           "Abschlußdaten kein Vortrag ermittelt werden!"));
}

// Kind 6 names the destination account and kind 7 the source, so the other of the two may be 0. An
// account without a row in tbl_stamm_zkto falls back to "ZK" and its number. The hours appear
// twice, each rounded for itself: 0.999 h is 59.94 minutes and becomes "1:00", and 2.125 h is
// 127.5 minutes and becomes "2:08" beside "2,13".
TEST_P(ReportLayoutTest, ExceptionListParmStrNamesTheAccounts) {
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}, {"Kurz", "GZ"}});
  Insert("tbl_stamm_zkto", {{"Nummer", 3}, {"Bezeichnung", "Überstunden"}, {"Kurz", "ÜS"}});
  struct Case {
    std::int32_t art;
    double amount;
    std::int32_t source, dest;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{6, 7.75, 1, 3, "7,75 h (7:45) auf Konto ÜS"},
                                         {7, 7.75, 1, 3, "7,75 h (7:45) von Konto GZ"},
                                         {6, 1.5, 0, 5, "1,50 h (1:30) auf Konto ZK 5"},  // no master row
                                         {7, 0.999, 3, 0, "1,00 h (1:00) von Konto ÜS"},
                                         {7, 2.125, 1, 0, "2,13 h (2:08) von Konto GZ"},
                                         {8, 1.5, 1, 3, "???"}}) {
    // The account names are looked up in the database, hence the last argument, which the test
    // without master data leaves out.
    EXPECT_EQ(repBewListeAusnGetValue("ParmStr", {c.art, c.amount, c.source, c.dest}, &Data()), c.text)
        << c.art << " " << c.amount;
  }
}

// Days of the same hours, summed as the journal sums them.
class JournalSumsTest : public ReportLayoutTest {
 protected:
  report::Report SumsOf(const std::vector<Columns>& days, JournalVariables vars) {
    // Zero means no employee yet. A test that calls this in a loop keeps the one it has instead of
    // selecting a second with the same number.
    if (mit_ == 0) mit_ = AddEmployee("1001", "Becker", "Anna");
    tObDate date(1, 3, 2026);
    for (const Columns& day : days) {
      // Days run on from 1 March without a gap, one for each set of columns. The range filled
      // below ends on 30 April, so up to 61 days are summed.
      AddDay(mit_, date, day);
      date.NextDay();
    }
    tables_ = std::make_unique<TempErgebnisTables>(Data());
    EXPECT_TRUE(FillTempErgebnis(Range(tObDate(1, 3, 2026), tObDate(30, 4, 2026)), false, false, *tables_));
    vars.printTime = 1;
    return RepJourA4(*tables_, vars);
  }
  std::int32_t mit_ = 0;
};

TEST_P(JournalSumsTest, HoursAndMinutesCarryIntoTheHours) {
  struct Case {
    double ist, soll;
    int days;
    std::string ist_text, soll_text, diff_text;
  };
  for (const Case& c : std::vector<Case>{{7.6, 7.6, 20, "152:00", "152:00", "0:00"},
                                         {8.1, 8.0, 10, "81:00", "80:00", "1:00"},
                                         {0.999, 1.0, 1, "1:00", "1:00", "0:00"},
                                         {7.75, 8.0, 2, "15:30", "16:00", "-0:30"}}) {
    std::vector<Columns> days(static_cast<std::size_t>(c.days),
                              Columns{{"h_Ist_Eff", c.ist}, {"h_Soll_Eff", c.soll}, {"h_Diff", c.ist - c.soll}});
    JournalVariables vars;
    vars.InMinutes = true;
    const std::vector<std::string> sums = BandTextsWith(SumsOf(days, vars), "Summe");
    ASSERT_GE(sums.size(), 6u) << c.ist;
    EXPECT_EQ(sums[3], c.ist_text) << c.ist;
    EXPECT_EQ(sums[4], c.soll_text) << c.ist;
    EXPECT_EQ(sums[5], c.diff_text) << c.ist;
    // Clears the way for the next case, which starts again on 1 March. Without the reset,
    // make_unique would build the new tables while the old ones still exist, and without the
    // DELETE the days of this case would be added to the next sum.
    tables_.reset();
    db::Query q(Data());
    q.SetSQL("DELETE FROM tbl_erg_tage");
    q.ExecSQL();
  }
}

// Added in this order as doubles, 0.10 - 0.40 + 0.30 does not give zero but about -5.6e-17.
// Printed as it is, that would show a minus before the zeros.
TEST_P(JournalSumsTest, DifferencesThatCancelOutSumToZeroWithoutSign) {
  const report::Report rep =
      SumsOf({{{"h_Diff", 0.10}}, {{"h_Diff", -0.40}}, {{"h_Diff", 0.30}}}, JournalVariables{});
  const std::vector<std::string> sums = BandTextsWith(rep, "Summe");
  ASSERT_GE(sums.size(), 6u);
  EXPECT_EQ(sums[5], "0,00");
}

// Covers two rules of the wage-type list. Its amounts keep their decimals although the journal is
// set to minutes, with "Tg" for a type marked WertIstTage and "h" for the others. Its lines are
// ordered by value and then by RecNo, not by the wage-type number.
TEST_P(ReportLayoutTest, WageTypeListKeepsDecimalsInMinutesAndOrdersByValueOnBothEngines) {
  const JournalFixture f = FillJournal(Data(), 2);
  const std::int32_t urlaub =
      Insert("tbl_lohnart", {{"Nummer", "300"}, {"Bezeichnung", "Urlaub"}, {"WertIstTage", true}});
  // 120 goes in before 110 on purpose: its RecNo is lower although its number is higher, so at 50
  // % the two orders differ and the test can tell them apart.
  const std::int32_t nacht = Insert("tbl_lohnart", {{"Nummer", "120"}, {"Bezeichnung", "Nachtzuschlag"}});
  const std::int32_t zuschlag = Insert("tbl_lohnart", {{"Nummer", "110"}, {"Bezeichnung", "Zuschlag"}});
  db::Query days(Data());
  days.SetSQL("SELECT RecNo FROM tbl_erg_tage ORDER BY Datum");
  days.Open();
  // The query is sorted by date, so this is the RecNo of the first day; the four extra rows all
  // hang on it.
  const std::int32_t day = days.AsInt("RecNo");
  Insert("tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", urlaub}, {"Stunden", 1.5}, {"Wert", 100.0}});
  Insert("tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", nacht}, {"Stunden", 1.25}, {"Wert", 25.0}});
  Insert("tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", zuschlag}, {"Stunden", 2.0}, {"Wert", 50.0}});
  Insert("tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", nacht}, {"Stunden", 0.5}, {"Wert", 50.0}});
  tables_ = std::make_unique<TempErgebnisTables>(Data());
  ASSERT_TRUE(FillTempErgebnis(f.range, false, false, *tables_));
  JournalVariables vars;
  vars.InMinutes = true;
  const report::Report rep = RepJourA4(*tables_, vars);
  EXPECT_EQ(BandTextsWith(rep, "300"), (std::vector<std::string>{"300", "Urlaub", "1,50 Tg"}));
  // Two days of 8 h from the fixture; the four extra rows belong to other wage types and do not
  // add to it.
  EXPECT_EQ(BandTextsWith(rep, "100"), (std::vector<std::string>{"100", "Normalstunden", "16,00 h"}));
  // By value, then wage type (its RecNo): 25 % (120), 50 % (120, then
  // 110), 100 % (100, then 300).
  std::vector<std::string> order;
  for (const std::string& text : ReportTexts(rep)) {
    if (text == "100" || text == "110" || text == "120" || text == "300") order.push_back(text);
  }
  // 120 stands here twice because the list keeps a line for each pair of value and wage type: 1.25
  // h at 25 % and 0.5 h at 50 % are not merged.
  EXPECT_EQ(order, (std::vector<std::string>{"120", "120", "110", "100", "300"}));
}

// Forty days from 1 March end on 9 April, which is too much for one page. Each page has to open
// with the page header and the column heads, and the minimum of three bands makes sure that
// something follows them.
TEST_P(ReportLayoutTest, FortyDaysSpanPagesWithHeadsOnEach) {
  const report::Report rep = Journal(40);
  const std::vector<report::LaidOutPage> pages = report::LayOut(rep);
  ASSERT_GE(pages.size(), 2u);
  for (const report::LaidOutPage& page : pages) {
    ASSERT_GE(page.bands.size(), 3u);
    EXPECT_EQ(page.bands[0].band->kind, report::BandKind::PageHeader);
    EXPECT_EQ(page.bands[1].band->kind, report::BandKind::ColumnHeads);
  }
  EXPECT_TRUE(HasText(rep, "09.04.2026"));
}

// Two bookings, one with an original and one without. The first was moved from 07:55 to 08:00, so
// both times are printed with the time of the change; 0.25 of a day is 06:00:00.
TEST_P(ReportLayoutTest, TimeListKindsAndEmptyOriginals) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  Insert("tbl_zeit_pze", {{"MitID", mit}, {"Datum", DateValue(2, 3, 2026)}, {"Zeit", TimeValue("08:00")}, {"Art", 75},
                          {"Org_Datum", DateValue(2, 3, 2026)}, {"Org_Zeit", TimeValue("07:55")}, {"Org_Art", 3},
                          {"Changed_On", Value::DateTime(tObDate(3, 3, 2026).GetDateTime() + 0.25)},
                          {"Herkunft", 22}, {"Status", 0}});
  Insert("tbl_zeit_pze", {{"MitID", mit}, {"Datum", DateValue(2, 3, 2026)}, {"Zeit", TimeValue("16:00")}, {"Art", 71},
                          {"Org_Datum", DateValue(31, 12, 2099)}, {"Org_Zeit", TimeValue("00:00")}, {"Org_Art", 0},
                          {"Herkunft", 14}, {"Status", 0}});
  report::Report rep;
  ASSERT_TRUE(PrepareZeitShortList(Range(tObDate(1, 3, 2026), tObDate(31, 3, 2026)), rep, Data(), "4.5.0.1"));
  EXPECT_EQ(rep.page.orientation, report::Orientation::Portrait);
  EXPECT_TRUE(HasText(rep, "Vom 01.03.2026 bis 31.03.2026"));
  EXPECT_TRUE(HasText(rep, "Letzte Änderung am"));
  EXPECT_TRUE(HasText(rep, "Becker, Anna"));
  EXPECT_EQ(BandTextsWith(rep, "02.03.2026 08:00"),
            (std::vector<std::string>{"02.03.2026 08:00", "Kommen", "02.03.2026 07:55", "Gehtgrund #3",
                                      "03.03.2026 06:00:00"}));
  // The original date of 31.12.2099 with kind 0 is printed as "<leer>" for both time and kind.
  // Changed_On was not set, so the line ends after four cells.
  EXPECT_EQ(BandTextsWith(rep, "02.03.2026 16:00"),
            (std::vector<std::string>{"02.03.2026 16:00", "Gehen", "<leer>", "<leer>"}));
  report::Report none;
  // April has no bookings, and then the function answers false, so a caller has to look at the
  // result before it paints the report.
  EXPECT_FALSE(PrepareZeitShortList(Range(tObDate(1, 4, 2026), tObDate(30, 4, 2026)), none, Data(), ""));
}

// Deployments 1 and 3 are active and 2 is not, so the cross table has rows 1 and 3 and leaves no
// empty one between them. A cell joins time, location and comment with line breaks, and the
// location comes in only when the last argument is true. The filled tables serve three reports in
// a row.
TEST_P(ReportLayoutTest, DeploymentPlanCrossTableWithAndWithoutLocation) {
  const std::int32_t loc = Insert("tbl_stamm_location", {{"Nummer", "L1"}, {"Bezeichnung", "Halle 3"}});
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna", {{"UseEPlan", true}});
  Insert("tbl_einsatz", {{"MitID", mit}, {"Datum", DateValue(2, 3, 2026)}, {"Active1", true},
                         {"Von1", TimeValue("07:00")}, {"Bis1", TimeValue("15:30")}, {"LocID1", loc},
                         {"Kommentar1", "Frühschicht"}, {"Active3", true}, {"Von3", TimeValue("20:00")},
                         {"Bis3", TimeValue("22:00")}});
  TempEinsatzTables tables(Data());
  ASSERT_TRUE(FillTempEinsatz(mit, Range(tObDate(1, 3, 2026), tObDate(7, 3, 2026)), tables));
  EinsatzVariables vars{"01.03.2026", "07.03.2026", "Becker, Anna", "1001", "4.5.0.1", 1};
  const report::Report plain = RepEinsatzSolo(tables, vars, false);
  EXPECT_TRUE(HasText(plain, "Einsatzplan"));
  EXPECT_TRUE(HasText(plain, "vom 01.03.2026 bis 07.03.2026"));
  EXPECT_TRUE(HasText(plain, "Name Becker, Anna"));
  EXPECT_TRUE(HasText(plain, "Personalnummer 1001"));
  EXPECT_TRUE(HasText(plain, "Einsatz 1"));
  EXPECT_TRUE(HasText(plain, "Einsatz 3"));
  EXPECT_FALSE(HasText(plain, "Einsatz 2"));
  EXPECT_TRUE(HasText(plain, "07:00-15:30\nFrühschicht"));
  const report::Report ort = RepEinsatzSolo(tables, vars, true);
  EXPECT_TRUE(HasText(ort, "07:00-15:30\nHalle 3\nFrühschicht"));
  // Without an end date the header must not show a range that breaks off after "bis".
  vars.aBis.clear();
  EXPECT_FALSE(HasText(RepEinsatzSolo(tables, vars, false), "vom 01.03.2026 bis "));
}

// Three bookings of 2 h on one order differ only in the value factor, which gives rates of 50, 30
// and 10. Together that is 6 h and 100 + 60 + 20 = 180,00, and the rate in the sum line is 180 / 6
// = 30,00. The report is built twice from the same query, with and without amounts.
TEST_P(ReportLayoutTest, ProductionEvaluationGroupsSumsAndHiddenAmounts) {
  const std::int32_t top = Insert("tbl_proj_level", {{"Nummer", "1"}, {"Bezeichnung", "Kunde"}, {"EbeneID", 1}});
  const std::int32_t mid =
      Insert("tbl_proj_level", {{"Nummer", "2"}, {"Bezeichnung", "Auftrag"}, {"EbeneID", 2}, {"OwnerID", top}});
  const std::int32_t order = Insert(
      "tbl_proj_level", {{"Nummer", "3"}, {"Bezeichnung", "Fräsen"}, {"Bez2", "Los 1"}, {"EbeneID", 3}, {"OwnerID", mid}});
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  // Inserted directly and not through AddEmployee, so this employee is not in the selection and
  // the 5 h booked below must not reach the sums.
  const std::int32_t other = Insert("tbl_mit", {{"PersNr", "1002"}, {"Nachname", "Fremd"}});
  const double day = tObDate(2, 3, 2026).GetDateTime();
  for (const double faktorWert : {0.0, 50.0, -10.0}) {
    Insert("tbl_erg_bde", {{"ProjID", order}, {"MitID", mit}, {"Von", Value::DateTime(day + 8 / 24.0)},
                           {"Bis", Value::DateTime(day + 10 / 24.0)}, {"Dauer", 2.0}, {"Faktor_Zeit", 1.0},
                           {"Faktor_Wert", faktorWert}, {"Satz_Mit", 40.0}, {"Satz_Gem", 10.0}, {"VonArt", 75}});
  }
  Insert("tbl_erg_bde", {{"ProjID", order}, {"MitID", other}, {"Von", Value::DateTime(day)}, {"Dauer", 5.0}});
  // The level names come from this global, which the fixture puts back after the test. The header
  // lists them from the deepest level up to the top one.
  GlobalSettings_BDE.EbeneBezeichnung = {"Kunde", "Auftrag", "Arbeitsgang"};
  db::Query q(Data());
  ErgMitVariables vars;
  ASSERT_TRUE(PrepareBDEMitReport(Range(tObDate(1, 3, 2026), tObDate(31, 3, 2026)), Data(), q, vars));
  EXPECT_EQ(vars.pHeader, "Arbeitsgang, Auftrag, Kunde");
  EXPECT_FALSE(vars.ShowAmounts);  // the process user of the server has no right
  // Three level rows exist, but the bookings all point to one order, so the project selection
  // holds a single entry.
  EXPECT_EQ(ProjSelTable().RecordCount(), 1);

  vars.ShowAmounts = true;
  const report::Report shown = RepErgMit(q, vars);
  EXPECT_TRUE(HasText(shown, "Auswertung Mitarbeiter / Ressourcen"));
  EXPECT_TRUE(HasText(shown, "Mitarbeitername / Ressourcenbezeichnung"));
  EXPECT_TRUE(HasText(shown, "Arbeitsgang, Auftrag, Kunde"));
  EXPECT_TRUE(HasText(shown, "Becker, Anna"));
  EXPECT_FALSE(HasText(shown, "Fremd, "));
  EXPECT_TRUE(HasText(shown, "Fräsen, Los 1\nAuftrag, Kunde"));
  EXPECT_TRUE(HasText(shown, "100 %"));
  EXPECT_TRUE(HasText(shown, "50,00"));   // factor 0 counts as 1
  EXPECT_TRUE(HasText(shown, "30,00"));   // half of the employee rate plus overhead
  EXPECT_TRUE(HasText(shown, "10,00"));   // a negative factor counts as 0
  const std::vector<std::string> sum = BandTextsWith(shown, "Summe");
  EXPECT_EQ(sum, (std::vector<std::string>{"Summe", "6,00 h", "30,00", "180,00"}));
  EXPECT_EQ(BandTextsWith(shown, "Gesamt"), (std::vector<std::string>{"Gesamt", "6,00 h", "30,00", "180,00"}));

  // Both reports read the same query, so it has to stand on its first row again before the second
  // run.
  q.First();
  vars.ShowAmounts = false;
  const report::Report hidden = RepErgMit(q, vars);
  // Rate and cost are left out as cells, not blanked: the sum line shrinks from four texts to two.
  EXPECT_EQ(BandTextsWith(hidden, "Summe"), (std::vector<std::string>{"Summe", "6,00 h"}));
  EXPECT_FALSE(HasText(hidden, "50,00"));
  EXPECT_FALSE(HasText(hidden, "180,00"));
  EXPECT_FALSE(HasText(hidden, "Stundensatz"));  // the hidden columns' heads go with them
  EXPECT_FALSE(HasText(hidden, "Kosten"));
  EXPECT_TRUE(HasText(hidden, "Mitarbeitername / Ressourcenbezeichnung"));
}

// Dauer is what counts, not the span from Von to Bis, so large amounts need few rows: 81.5 h at 42
// + 18 = 60,00 give 4.890,00, 1000 h give 60.000,00, and together 1.081,50 h give 64.890,00. The
// long customer name is there to force a line break in the level column.
TEST_P(ReportLayoutTest, ProductionAmountsWithThousandsSeparatorsAndLevelsWrapped) {
  const std::int32_t top = Insert("tbl_proj_level",
                                  {{"Nummer", "10001"}, {"Bezeichnung", "Müller Antriebstechnik GmbH & Co. KG"}, {"EbeneID", 1}});
  const std::int32_t mid = Insert("tbl_proj_level", {{"Nummer", "4711"}, {"Bezeichnung", "Getriebegehäuse GG-40"},
                                                     {"EbeneID", 2}, {"OwnerID", top}});
  const std::int32_t order = Insert("tbl_proj_level", {{"Nummer", "10"}, {"Bezeichnung", "Fräsen"},
                                                       {"Bez2", "Los 1/2026"}, {"EbeneID", 3}, {"OwnerID", mid}});
  const std::int32_t mit = AddEmployee("1003", "Schneider", "Lukas");
  const double day = tObDate(2, 3, 2026).GetDateTime();
  Insert("tbl_erg_bde", {{"ProjID", order}, {"MitID", mit}, {"Von", Value::DateTime(day + 6 / 24.0)},
                         {"Bis", Value::DateTime(day + 14 / 24.0)}, {"Dauer", 81.5}, {"Faktor_Zeit", 1.0},
                         {"Faktor_Wert", 100.0}, {"Satz_Mit", 42.0}, {"Satz_Gem", 18.0}, {"VonArt", 65}});
  Insert("tbl_erg_bde", {{"ProjID", order}, {"MitID", mit}, {"Von", Value::DateTime(day + 14 / 24.0)},
                         {"Bis", Value::DateTime(day + 15 / 24.0)}, {"Dauer", 1000.0}, {"Faktor_Zeit", 1.0},
                         {"Faktor_Wert", 100.0}, {"Satz_Mit", 42.0}, {"Satz_Gem", 18.0}, {"VonArt", 65}});
  db::Query q(Data());
  ErgMitVariables vars;
  ASSERT_TRUE(PrepareBDEMitReport(Range(tObDate(1, 3, 2026), tObDate(31, 3, 2026)), Data(), q, vars));
  vars.ShowAmounts = true;
  const report::Report rep = RepErgMit(q, vars);
  EXPECT_TRUE(HasText(rep, "4.890,00"));  // 81.5 h at 60,00
  EXPECT_TRUE(HasText(rep, "81,50 h"));
  EXPECT_TRUE(HasText(rep, "60.000,00"));
  EXPECT_TRUE(HasText(rep, "1.000,00 h"));
  EXPECT_EQ(BandTextsWith(rep, "Gesamt"), (std::vector<std::string>{"Gesamt", "1.081,50 h", "60,00", "64.890,00"}));
  // The customer's name is wrapped onto a further line, never cut.
  const std::string levels = "Fräsen, Los 1/2026\nGetriebegehäuse GG-40, Müller Antriebstechnik GmbH & Co. KG";
  // Without this flag the test would pass when no cell carries the text, since the checks in the
  // loop would then not run.
  bool found = false;
  for (const report::Band& band : rep.body) {
    for (const report::TextCell& cell : band.cells) {
      if (cell.text != levels) continue;
      found = true;
      EXPECT_TRUE(cell.wrap);
      // Three lines of 3.8 each: one for the order and two for the levels above it, which do not
      // fit on one line. The band has to grow with the text, and the cell fills the whole band.
      EXPECT_GE(band.height, 3 * 3.8);
      EXPECT_EQ(cell.height, band.height);
    }
  }
  EXPECT_TRUE(found);
}

// Parameterized tests are instantiated for each suite by name, so JournalSumsTest needs its own
// line although it derives from ReportLayoutTest. The plain TEST cases above need none.
KALVEX_INSTANTIATE_DB_TEST(ReportLayoutTest);
KALVEX_INSTANTIATE_DB_TEST(JournalSumsTest);

}  // namespace
}  // namespace kalvex::testing
