// The report workers paint real PDFs on both engines: pdfinfo counts the
// pages the page model laid out, pdftotext finds the texts, long ranges are
// refused, and two reports painted at once equal them painted in turn.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>

#include "apps/selfdesk/reports/journal_report.h"
#include "apps/selfdesk/reports/report_workers.h"
#include "apps/selfdesk/reports/temp_ergebnis.h"
#include "platform/report/page_layout.h"
#include "platform/report/report_painter.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "tests/apps/selfdesk/reports/journal_fixture.h"
#include "tests/apps/selfdesk/reports/sample_month.h"
#include "tests/platform/report/pdf_tools.h"

namespace kalvex::testing {
namespace {

using namespace selfdesk;
using report::testing::PdfInfo;
using report::testing::PdfPageCount;
using report::testing::PdfPageTexts;
using report::testing::PdfWord;
using report::testing::PdfWords;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The text of all pages with every run of blanks as one blank, so that a
// check does not depend on how pdftotext spaces the columns.
std::string PlainText(const std::string& pdf) {
  std::string all;
  // The line break keeps the last line of a page apart from the first line of the next. Only
  // blanks are merged afterwards, so the text can still be searched line by line.
  for (const std::string& page : PdfPageTexts(pdf)) all += page + "\n";
  return std::regex_replace(all, std::regex("[ ]+"), " ");
}

// The line of the plain text that starts with head (after blanks).
std::string LineStartingWith(const std::string& text, const std::string& head) {
  std::size_t start = 0;
  for (std::size_t nl; start < text.size(); start = nl + 1) {
    nl = text.find('\n', start);
    // A last line without a line break ends at the end of the text; start then moves past the size
    // and the loop stops.
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    // A line of blanks only has no such position, and erase with npos empties it.
    line.erase(0, line.find_first_not_of(' '));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test. The first matching line is returned.
    if (line.rfind(head, 0) == 0) return line;
  }
  return {};
}

class ReportPdfTest : public ReportDbTest {};

// Lays out the same data a second time through the page model and expects the PDF to have as many
// pages. Title, column heads, employee and page number are then looked for on each page, since a
// page may be read on its own.
TEST_P(ReportPdfTest, JournalOfFortyDaysOnEveryPageWithHeadsAndPageNumber) {
  const JournalFixture f = FillJournal(Data(), 40);
  std::string pdf;
  ASSERT_EQ(BuildJournalReport(Data(), f.mitID, f.range.From, f.range.To, pdf), 0);

  // The same model, laid out, has as many pages as the PDF.
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(f.range, false, false, tables));
  JournalVariables vars;
  vars.aVon = f.range.From.GetDateStr();
  vars.aBis = f.range.To.GetDateStr();
  const std::size_t modelPages = report::LayOut(RepJourA4(tables, vars)).size();
  ASSERT_GE(modelPages, 2u);
  EXPECT_EQ(PdfPageCount(pdf), static_cast<int>(modelPages));
  EXPECT_TRUE(Contains(PdfInfo(pdf), "Zeitjournal PZE"));

  const std::vector<std::string> pages = PdfPageTexts(pdf);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_TRUE(Contains(pages[i], "Zeitjournal")) << i;
    EXPECT_TRUE(Contains(pages[i], "Überstd.")) << i;  // the column heads
    EXPECT_TRUE(Contains(pages[i], "Becker, Anna")) << i;  // the employee's head again
    EXPECT_TRUE(Contains(pages[i], "Seite " + std::to_string(i + 1))) << i;
  }
  EXPECT_TRUE(Contains(pages.front(), "Pausenlänge nicht plausibel"));
  EXPECT_TRUE(Contains(pages.front(), "01.03.2026 ")) << pages.front();  // not cut
  EXPECT_TRUE(Contains(pages.back(), "Normalstunden"));
}

// Compares a whole row as one string. That works because PlainText leaves a single blank between
// columns, so the order of the figures is checked along with their values.
TEST_P(ReportPdfTest, JournalAccountTotalsReadAsAClerkExpects) {
  const JournalFixture f = FillJournal(Data(), 7);
  std::string pdf;
  ASSERT_EQ(BuildJournalReport(Data(), f.mitID, f.range.From, f.range.To, pdf), 0);
  const std::string text = PlainText(pdf);
  // Opening 10,00, closing 11,75, the differences and the change 1,75.
  EXPECT_EQ(LineStartingWith(text, "1 Gleitzeit"), "1 Gleitzeit 10,00 11,75 1,75 0,00 0,00 0,00 1,75") << text;
  EXPECT_TRUE(Contains(LineStartingWith(text, "Zeitkonto"), "Anfang Vortrag"));
}

TEST_P(ReportPdfTest, DeploymentPlanWithUmlautsAndAFillThatFailsReachesTheHandler) {
  // The three umlaut and sharp-s letters take two bytes each in UTF-8, so a limit that counted
  // bytes instead of characters would cut this name too early.
  const std::string ort = "Außenlager Mönchengladbach Süd";  // 30 characters, 33 bytes
  const std::int32_t loc = Insert("tbl_stamm_location", {{"Nummer", "AL"}, {"Bezeichnung", ort}});
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna", {{"UseEPlan", true}});
  for (int day = 2; day <= 4; ++day) {
    Insert("tbl_einsatz", {{"MitID", mit}, {"Datum", DateValue(day, 3, 2026)}, {"Active1", true},
                           {"Von1", TimeValue("07:00")}, {"Bis1", TimeValue("15:30")}, {"LocID1", loc}});
  }
  // Switches the location on through the global option, since the worker has no parameter for it;
  // TearDown puts the option back.
  GlobalOptions.Opt_87 = true;  // with the location
  std::string plan;
  ASSERT_EQ(BuildEinsatzSoloReport(Data(), mit, tObDate(1, 3, 2026), tObDate(7, 3, 2026), plan), 0);
  const std::string text = PlainText(plan);
  EXPECT_TRUE(Contains(text, ort)) << text;
  EXPECT_TRUE(Contains(text, "04.03.2026")) << text;  // all three days

  db::Query q(Data());
  // With the option on, the plan needs this table, so the same call as before now fails in the
  // database. The exception has to leave the worker as it is, not as a return code, and the output
  // string must stay empty.
  q.SetSQL("DROP TABLE tbl_stamm_location");
  q.ExecSQL();
  std::string failed;
  EXPECT_THROW(BuildEinsatzSoloReport(Data(), mit, tObDate(1, 3, 2026), tObDate(7, 3, 2026), failed), db::DbError);
  EXPECT_TRUE(failed.empty());
}

TEST_P(ReportPdfTest, SamplesShowWhatAClientSeesAtTheFixedPrintTime) {
  const SampleIds ids = FillSampleMonth(Data());
  std::vector<std::pair<std::string, std::string>> made;
  ASSERT_TRUE(MakeSampleReports(Data(), ids, made));
  std::map<std::string, std::string> pdfs(made.begin(), made.end());
  // The map merges equal names, so four entries also mean that the four samples have different
  // names.
  ASSERT_EQ(pdfs.size(), 4u);
  for (const char* name : {"journal", "einsatzplan", "bde_auswertung"}) {
    EXPECT_TRUE(Contains(PlainText(pdfs[name]), "Druckzeit 04.05.2026 09:30:00")) << name;
  }

  const std::string journal = PlainText(pdfs["journal"]);
  // Anna Becker's flexitime stays at 12,50 all month.
  EXPECT_EQ(LineStartingWith(journal, "1 Gleitzeit"), "1 Gleitzeit 12,50 12,50 0,00 0,00 0,00 0,00 0,00");
  EXPECT_TRUE(Contains(PlainText(pdfs["einsatzplan"]), "Außenlager Mönchengladbach Süd"));

  // The production evaluation as "bdemitjour" answers it: no rate, no cost,
  // every number a duration ("2,00 h") or the time share ("100 %").
  const std::string bde = PlainText(pdfs["bde_auswertung"]);
  EXPECT_FALSE(Contains(bde, "Stundensatz"));
  EXPECT_FALSE(Contains(bde, "Kosten"));
  // Group 1 takes the number with its thousands dots and two decimals, group 2 the unit after one
  // blank. "2,00 h" fills both, while a bare "50,00" leaves group 2 unmatched and is reported as
  // an amount. "100 %" has no comma and is not picked up.
  const std::regex amount(R"((\d[\d.]*,\d\d)( h)?)");
  for (auto it = std::sregex_iterator(bde.begin(), bde.end(), amount); it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE((*it)[2].matched) << "an amount without unit: " << (*it)[1];
  }
  EXPECT_TRUE(Contains(bde, "Getriebegehäuse GG-40, Müller Antriebstechnik GmbH")) << bde;
  // The whole head of the first column, clear of the next column's head.
  const std::vector<PdfWord> words = PdfWords(pdfs["bde_auswertung"]);
  // Both point into words, which must therefore outlive them. Only the first hit on page 1 is
  // kept, as the same word may come again further down.
  const PdfWord* head = nullptr;
  const PdfWord* next = nullptr;
  for (const PdfWord& w : words) {
    if (w.page != 1) continue;
    if (w.text == "Ressourcenbezeichnung" && head == nullptr) head = &w;
    if (w.text == "Nummer" && next == nullptr) next = &w;
  }
  ASSERT_NE(head, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(Contains(bde, "Mitarbeitername /"));
  // Asks for a gap of at least 2 mm. PDF positions are in points, 72 to the inch, so 2 / 25.4 * 72
  // is about 5.67.
  EXPECT_GE(next->xMin - head->xMax, 2 / 25.4 * 72) << "the head runs to the next column";
}

// The time list answers 5 instead of an empty PDF when there is nothing to print. A range whose
// end lies before its start counts as the same case, and the output string stays empty in both.
TEST_P(ReportPdfTest, TimeListPortraitOrFiveWithoutBookings) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna");
  Insert("tbl_zeit_pze", {{"MitID", mit}, {"Datum", DateValue(2, 3, 2026)}, {"Zeit", TimeValue("08:00")}, {"Art", 75},
                          {"Org_Datum", DateValue(31, 12, 2099)}, {"Org_Zeit", TimeValue("00:00")}, {"Org_Art", 0},
                          {"Herkunft", 14}, {"Status", 0}});
  std::string pdf;
  ASSERT_EQ(BuildZeitSoloReport(Data(), mit, tObDate(1, 3, 2026), tObDate(31, 3, 2026), pdf), 0);
  EXPECT_TRUE(Contains(PdfInfo(pdf), "595 x 842 pts (A4)"));  // portrait
  const std::string text = PdfPageTexts(pdf).front();
  EXPECT_TRUE(Contains(text, "Letzte Änderung am")) << text;
  EXPECT_TRUE(Contains(text, "<leer>"));
  std::string none;
  EXPECT_EQ(BuildZeitSoloReport(Data(), mit, tObDate(1, 4, 2026), tObDate(30, 4, 2026), none), 5);
  EXPECT_EQ(BuildZeitSoloReport(Data(), mit, tObDate(31, 3, 2026), tObDate(1, 3, 2026), none), 5);  // Von after Bis
  EXPECT_TRUE(none.empty());
}

TEST_P(ReportPdfTest, RangesOfMoreThanFourHundredDaysAreRefused) {
  const JournalFixture f = FillJournal(Data(), 2);
  const tObDate from(1, 1, 2025);
  tObDate to400 = from;
  // Both ends count, so 399 steps from 1 January 2025 make 400 days and end on 4 February 2026.
  // One more day crosses the limit.
  for (int i = 1; i < 400; ++i) to400.NextDay();
  tObDate to401 = to400;
  to401.NextDay();
  using Worker = int (*)(db::Database&, std::int32_t, const tObDate&, const tObDate&, std::string&);
  // The four workers share one signature, so a single loop covers them. Code 7 means the range was
  // refused, and nothing may have been written to the output.
  for (Worker worker : {&BuildJournalReport, &BuildEinsatzSoloReport, &BuildZeitSoloReport, &BuildBDEMitJournal}) {
    std::string pdf;
    EXPECT_EQ(worker(Data(), f.mitID, from, to401, pdf), 7);
    EXPECT_TRUE(pdf.empty());
  }
  std::string pdf;
  EXPECT_EQ(BuildJournalReport(Data(), f.mitID, from, to400, pdf), 0);
  pdf.clear();
  // Unlike the time list, the journal accepts a reversed range: it answers 0 and still prints a
  // page with the employee's head.
  EXPECT_EQ(BuildJournalReport(Data(), f.mitID, tObDate(31, 3, 2026), tObDate(1, 3, 2026), pdf), 0);  // empty journal
  EXPECT_TRUE(Contains(PdfPageTexts(pdf).front(), "Becker, Anna"));
}

TEST_P(ReportPdfTest, DeploymentPlanAndProductionEvaluationPaint) {
  const std::int32_t mit = AddEmployee("1001", "Becker", "Anna", {{"UseEPlan", true}});
  Insert("tbl_einsatz", {{"MitID", mit}, {"Datum", DateValue(2, 3, 2026)}, {"Active1", true},
                         {"Von1", TimeValue("07:00")}, {"Bis1", TimeValue("15:30")}, {"Kommentar1", "Frühschicht"}});
  std::string plan;
  ASSERT_EQ(BuildEinsatzSoloReport(Data(), mit, tObDate(1, 3, 2026), tObDate(7, 3, 2026), plan), 0);
  const std::string planText = PdfPageTexts(plan).front();
  EXPECT_TRUE(Contains(planText, "Einsatzplan"));
  EXPECT_TRUE(Contains(planText, "07:00-15:30"));
  EXPECT_TRUE(Contains(planText, "Personalnummer 1001"));

  std::string bde;
  // No production bookings were inserted, yet the evaluation answers 0 and paints a page with its
  // title.
  ASSERT_EQ(BuildBDEMitJournal(Data(), mit, tObDate(1, 3, 2026), tObDate(7, 3, 2026), bde), 0);
  EXPECT_TRUE(Contains(PdfPageTexts(bde).front(), "Auswertung Mitarbeiter / Ressourcen"));
}

// Both models are finished before the threads start, because the database is bound to this thread;
// the threads only paint. They differ in InMinutes alone, and the print time is fixed so that it
// cannot change between runs.
TEST_P(ReportPdfTest, TwoReportsPaintedAtOnceEqualThemPaintedInTurn) {
  const JournalFixture f = FillJournal(Data(), 20);
  TempErgebnisTables tables(Data());
  ASSERT_TRUE(FillTempErgebnis(f.range, false, false, tables));
  JournalVariables vars;
  vars.printTime = 46000.5;
  const report::Report journal = RepJourA4(tables, vars);
  vars.InMinutes = true;
  const report::Report minutes = RepJourA4(tables, vars);
  report::PdfResult a, b;
  std::thread ta([&] { a = report::PaintPdf(journal); });
  std::thread tb([&] { b = report::PaintPdf(minutes); });
  // Each thread writes its own result, and both are read only after the joins.
  ta.join();
  tb.join();
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  EXPECT_EQ(PdfPageTexts(a.bytes), PdfPageTexts(report::PaintPdf(journal).bytes));
  EXPECT_EQ(PdfPageTexts(b.bytes), PdfPageTexts(report::PaintPdf(minutes).bytes));
  // Shows that the two reports differ in text, so the comparisons above would notice if the
  // painters had mixed them up.
  EXPECT_NE(PdfPageTexts(a.bytes), PdfPageTexts(b.bytes));
}

KALVEX_INSTANTIATE_DB_TEST(ReportPdfTest);

}  // namespace
}  // namespace kalvex::testing
