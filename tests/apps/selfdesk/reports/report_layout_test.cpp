// The four reports over the page model: what each shows, computed from
// filled tables on both engines, and the small texts they are made of.
#include <gtest/gtest.h>

#include <algorithm>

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

TEST(ReportTexts, HoursAsNumbersOrHoursAndMinutes) {
  EXPECT_EQ(HoursText(-0.5, true), "-0:30");
  EXPECT_EQ(HoursText(7.75, true), "7:45");
  EXPECT_EQ(HoursText(-1.5, true), "-1:30");
  EXPECT_EQ(HoursText(7.75, false), "7,75");
  EXPECT_EQ(HoursText(-0.5, false), "-0,50");
}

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
    const BdeCosting k = CostBdeResult(2.0, 1.0, c.faktorWert, 40, 10);
    EXPECT_DOUBLE_EQ(k.rate, c.rate) << c.faktorWert;
    EXPECT_DOUBLE_EQ(k.cost, c.rate * 2) << c.faktorWert;
  }
  EXPECT_DOUBLE_EQ(CostBdeResult(2.0, 0.5, 100, 40, 0).duration, 1.0);
}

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
  EXPECT_FALSE(table.Call("ParmStr", 1).has_value());
}

class ReportLayoutTest : public ReportDbTest {
 protected:
  void TearDown() override {
    tables_.reset();
    ReportDbTest::TearDown();
  }
  report::Report Journal(int days, JournalVariables vars = {}) {
    const JournalFixture f = FillJournal(Data(), days);
    tables_ = std::make_unique<TempErgebnisTables>(Data());
    EXPECT_TRUE(FillTempErgebnis(f.range, false, false, *tables_));
    vars.aVon = f.range.From.GetDateStr();
    vars.aBis = f.range.To.GetDateStr();
    vars.Version = "4.5.0.1";
    vars.printTime = tObDate(1, 4, 2026).GetDateTime() + 0.5;
    return RepJourA4(*tables_, vars);
  }
  std::unique_ptr<TempErgebnisTables> tables_;
};

TEST_P(ReportLayoutTest, JournalDayLinesSumsNoteAndAccountTotals) {
  const report::Report rep = Journal(7);
  EXPECT_TRUE(HasText(rep, "Zeitjournal"));
  EXPECT_TRUE(HasText(rep, "vom 01.03.2026 bis 07.03.2026"));
  EXPECT_TRUE(HasText(rep, "Druckzeit  01.04.2026 12:00:00"));
  EXPECT_TRUE(HasText(rep, "Urlaub 12,50 Tg"));

  const std::vector<std::string> first = BandTextsWith(rep, "01.03.2026");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[1], "So");
  EXPECT_EQ(first[2], " S 2##");  // target week 2, actual week 1
  const std::vector<std::string> second = BandTextsWith(rep, "02.03.2026");
  EXPECT_EQ(second[2], " S 2.1");
  EXPECT_EQ(second[4], "*0,50");  // breaks overridden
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
  // Account 1: first carry-over 10 minus its balance 10.25, last carry-over 11.5, seven differences.
  EXPECT_EQ(BandTextsWith(rep, "1 Gleitzeit"),
            (std::vector<std::string>{"1 Gleitzeit", "-0,25", "11,50", "1,75", "0,00", "0,00", "0,00", "77,00"}));
  EXPECT_EQ(BandTextsWith(rep, "3 Überstunden")[6], "1,00");
  EXPECT_EQ(BandTextsWith(rep, "Summe Zeitkonten")[3], "1,75");
  EXPECT_TRUE(HasText(rep, "GZ 0,25"));
  EXPECT_TRUE(HasText(rep, "ÜS 1,00 G"));
  EXPECT_EQ(BandTextsWith(rep, "100"), (std::vector<std::string>{"100", "Normalstunden", "56,00 h"}));
  EXPECT_FALSE(HasText(rep, "Hinweis: Bei mindestens einem Zeitkonto konnte wegen nicht passender bzw. fehlender "
                            "Abschlußdaten kein Vortrag ermittelt werden!"));
}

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
  EXPECT_EQ(BandTextsWith(rep, "02.03.2026 16:00"),
            (std::vector<std::string>{"02.03.2026 16:00", "Gehen", "<leer>", "<leer>"}));
  report::Report none;
  EXPECT_FALSE(PrepareZeitShortList(Range(tObDate(1, 4, 2026), tObDate(30, 4, 2026)), none, Data(), ""));
}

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
  vars.aBis.clear();
  EXPECT_FALSE(HasText(RepEinsatzSolo(tables, vars, false), "vom 01.03.2026 bis "));
}

TEST_P(ReportLayoutTest, ProductionEvaluationGroupsSumsAndHiddenAmounts) {
  const std::int32_t top = Insert("tbl_proj_level", {{"Nummer", "1"}, {"Bezeichnung", "Kunde"}, {"EbeneID", 1}});
  const std::int32_t mid =
      Insert("tbl_proj_level", {{"Nummer", "2"}, {"Bezeichnung", "Auftrag"}, {"EbeneID", 2}, {"OwnerID", top}});
  const std::int32_t order = Insert(
      "tbl_proj_level", {{"Nummer", "3"}, {"Bezeichnung", "Fräsen"}, {"Bez2", "Los 1"}, {"EbeneID", 3}, {"OwnerID", mid}});
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  const std::int32_t other = Insert("tbl_mit", {{"PersNr", "1002"}, {"Nachname", "Fremd"}});
  const double day = tObDate(2, 3, 2026).GetDateTime();
  for (const double faktorWert : {0.0, 50.0, -10.0}) {
    Insert("tbl_erg_bde", {{"ProjID", order}, {"MitID", mit}, {"Von", Value::DateTime(day + 8 / 24.0)},
                           {"Bis", Value::DateTime(day + 10 / 24.0)}, {"Dauer", 2.0}, {"Faktor_Zeit", 1.0},
                           {"Faktor_Wert", faktorWert}, {"Satz_Mit", 40.0}, {"Satz_Gem", 10.0}, {"VonArt", 75}});
  }
  Insert("tbl_erg_bde", {{"ProjID", order}, {"MitID", other}, {"Von", Value::DateTime(day)}, {"Dauer", 5.0}});
  GlobalSettings_BDE.EbeneBezeichnung = {"Kunde", "Auftrag", "Arbeitsgang"};
  db::Query q(Data());
  ErgMitVariables vars;
  ASSERT_TRUE(PrepareBDEMitReport(Range(tObDate(1, 3, 2026), tObDate(31, 3, 2026)), Data(), q, vars));
  EXPECT_EQ(vars.pHeader, "Arbeitsgang, Auftrag, Kunde");
  EXPECT_FALSE(vars.ShowAmounts);  // the process user of the server has no right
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

  q.First();
  vars.ShowAmounts = false;
  const report::Report hidden = RepErgMit(q, vars);
  EXPECT_EQ(BandTextsWith(hidden, "Summe"), (std::vector<std::string>{"Summe", "6,00 h"}));
  EXPECT_FALSE(HasText(hidden, "50,00"));
  EXPECT_FALSE(HasText(hidden, "180,00"));
}

KALVEX_INSTANTIATE_DB_TEST(ReportLayoutTest);

}  // namespace
}  // namespace kalvex::testing
