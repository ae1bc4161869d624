// Painting reports into PDF and PNG on Qt's offscreen platform, read back
// with poppler-utils: text, pages, heads and footers, fonts, failures and
// two reports painted at once.
#include "platform/report/report_painter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <thread>

#include "platform/report/cross_table.h"
#include "platform/report/page_layout.h"
#include "platform/trace.h"
#include "tests/platform/report/pdf_tools.h"

namespace kalvex::report {
namespace {

using testing::PdfFonts;
using testing::PdfInfo;
using testing::PdfPageCount;
using testing::PdfPageTexts;

// A journal-like list: one employee over `days` days, one band a day.
Report DayList(int days, Orientation orientation = Orientation::Landscape) {
  Report r;
  r.title = "Zeitjournal";
  // Set before the column heads are built, because their rule takes its length from the page's
  // ContentWidth().
  r.page.orientation = orientation;
  r.footerLeft = "Version 4.5.0.1";
  Band header(BandKind::PageHeader, 14);
  header.Text(0, 0, 120, 8, "Zeitjournal", {14, true});
  header.Text(0, 8, 120, 5, "vom 01.09.2024 bis 10.10.2024");
  r.pageHeader = header;
  Band heads(BandKind::ColumnHeads, 6);
  heads.Text(0, 0, 30, 6, "Datum", {8, true});
  heads.Text(30, 0, 60, 6, "Letzte Änderung am", {8, true});
  heads.Text(90, 0, 80, 6, "Status", {8, true});
  heads.HLine(0, r.page.ContentWidth(), 6);
  r.columnHeads = heads;
  Band employee(BandKind::GroupHead, 7);
  // Lets the tests look for the employee's name on each page the days run over.
  employee.repeatOnNewPage = true;
  employee.Text(0, 0, 120, 7, "Müller, Jürgen  (4711)", {10, true});
  r.Add(employee);
  for (int d = 1; d <= days; ++d) {
    Band row(BandKind::Row, 5);
    if (d % 2 == 0) row.background = 0xE1F7FF;
    row.Text(0, 0, 30, 5, "Tag " + std::to_string(d));
    // The last digit of the day completes the minute, so it keeps two digits: day 12 gives 08:12
    // and day 40 gives 08:10.
    row.Text(30, 0, 60, 5, "12.10.2024 08:1" + std::to_string(d % 10));
    // Days 3, 10, 17 and so on carry the message, so even a short list has one on its first page.
    row.Text(90, 0, 80, 5, d % 7 == 3 ? "Pausenlänge nicht plausibel" : "");
    r.Add(row);
  }
  // Added last, so the sum stands on the last page.
  Band sums(BandKind::Totals, 6);
  sums.Text(0, 0, 60, 6, "Summe", {9, true});
  r.Add(sums);
  return r;
}

// Thirty dates, each with a two-line cell in the first slot and every third with a second slot as
// well. The row heads are the key of a row, so both Add calls for a date must pass the same three
// texts or the date would split into two rows.
Report SlotPlan() {
  Report r;
  r.title = "Einsatzplan";
  Band header(BandKind::PageHeader, 10);
  header.Text(0, 0, 120, 8, "Einsatzplan", {14, true});
  r.pageHeader = header;
  CrossTable table({{"Datum", 25}, {"Ereignis", 35}, {"Ereignis 2", 35}});
  for (int d = 1; d <= 30; ++d) {
    const std::string date = (d < 10 ? "0" : "") + std::to_string(d) + ".09.2024";
    table.Add({date, d == 5 ? "Betriebsfest" : "", ""}, 1, "Einsatz 1", {"07:00-15:30 MON", "Frühschicht"});
    if (d % 3 == 0) table.Add({date, d == 5 ? "Betriebsfest" : "", ""}, 2, "Einsatz 2", {"16:00-20:00"});
  }
  table.AddTo(r);
  return r;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ReportPainter, PdfHoldsEveryPageWithHeadsAndFooter) {
  const Report r = DayList(40);
  // The page count comes from the layout rather than a fixed number. The bands need 7 + 40 * 5 + 6
  // = 213 mm and a landscape body under these heads has 164 mm, so there are two pages and the
  // repeated heads can be checked.
  const std::size_t laidOut = LayOut(r).size();
  ASSERT_GE(laidOut, 2u);

  const PdfResult pdf = PaintPdf(r);
  ASSERT_EQ(pdf.code, 0);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix.
  EXPECT_EQ(pdf.bytes.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pdf.pageCount, static_cast<int>(laidOut));
  EXPECT_EQ(PdfPageCount(pdf.bytes), static_cast<int>(laidOut));
  const std::string info = PdfInfo(pdf.bytes);
  // A4 is 297 by 210 mm; at 72 points an inch that is 841.9 by 595.3 points, rounded here.
  EXPECT_TRUE(Contains(info, "842 x 595 pts (A4)")) << info;
  EXPECT_TRUE(Contains(info, "Zeitjournal")) << "the title";

  const std::vector<std::string> pages = PdfPageTexts(pdf.bytes);
  ASSERT_EQ(pages.size(), laidOut);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_TRUE(Contains(pages[i], "Zeitjournal"));
    EXPECT_TRUE(Contains(pages[i], "Letzte Änderung am"));
    EXPECT_TRUE(Contains(pages[i], "Müller, Jürgen")) << "the employee's head goes on with the group";
    EXPECT_TRUE(Contains(pages[i], "Seite " + std::to_string(i + 1)));
    EXPECT_TRUE(Contains(pages[i], "Version 4.5.0.1"));
  }
  // The space after the number keeps "Tag 10" to "Tag 19" from matching.
  EXPECT_TRUE(Contains(pages.front(), "Tag 1 "));
  EXPECT_TRUE(Contains(pages.front(), "Pausenlänge nicht plausibel"));
  EXPECT_TRUE(Contains(pages.back(), "Tag 40"));
  EXPECT_TRUE(Contains(pages.back(), "Summe"));
  // The first page has 157 mm left below the employee's head, room for 31 days.
  EXPECT_FALSE(Contains(pages.front(), "Tag 40"));

  // The two DejaVu Sans faces travel inside the file.
  const std::string fonts = PdfFonts(pdf.bytes);
  // The space after the name keeps "DejaVuSans" from matching the bold face's line.
  for (const char* face : {"DejaVuSans ", "DejaVuSans-Bold "}) {
    const auto at = fonts.find(face);
    ASSERT_NE(at, std::string::npos) << fonts;
    const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
    EXPECT_TRUE(Contains(line, " yes ")) << "embedded: " << line;
  }
}

TEST(ReportPainter, TimeListRunsPortrait) {
  // 313 mm of bands meet a portrait body of 251 mm, so this list also breaks onto a second page.
  const Report r = DayList(60, Orientation::Portrait);
  const PdfResult pdf = PaintPdf(r);
  ASSERT_EQ(pdf.code, 0);
  EXPECT_TRUE(Contains(PdfInfo(pdf.bytes), "595 x 842 pts (A4)"));
  EXPECT_EQ(PdfPageCount(pdf.bytes), static_cast<int>(LayOut(r).size()));
}

// The first text is far wider than its 25 mm cell and must end in an ellipsis. The second may take
// several lines in its 12 mm of height, and its words are looked up one by one because a line
// break can fall between any two.
TEST(ReportPainter, TooLongTextIsCutVisiblyAndWrappedTextKeepsItsWords) {
  Report r;
  Band row(BandKind::Row, 12);
  row.Text(0, 0, 25, 5, "Ordnungsgemäße Abwesenheit wegen Fortbildung");
  row.Text(100, 0, 40, 12, "Schulung beim Kunden vor Ort", {}).wrap = true;
  r.Add(row);
  const PdfResult pdf = PaintPdf(r);
  ASSERT_EQ(pdf.code, 0);
  const std::string page = PdfPageTexts(pdf.bytes).at(0);
  EXPECT_TRUE(Contains(page, "…")) << page;
  EXPECT_FALSE(Contains(page, "Fortbildung")) << page;
  for (const char* word : {"Schulung", "Kunden", "Ort"}) EXPECT_TRUE(Contains(page, word)) << page;
}

TEST(ReportPainter, PngPagesShowTheSamePages) {
  const Report r = DayList(40);
  const PngResult png = PaintPng(r);
  ASSERT_EQ(png.code, 0);
  ASSERT_EQ(png.pages.size(), LayOut(r).size());
  QImage first;
  ASSERT_TRUE(first.loadFromData(reinterpret_cast<const uchar*>(png.pages[0].data()),
                                 static_cast<int>(png.pages[0].size()), "PNG"));
  // 297 / 25.4 * 100 is 1169.3 and 210 / 25.4 * 100 is 826.8, rounded to whole pixels.
  EXPECT_EQ(first.size(), QSize(1169, 827)) << "A4 landscape at 100 dpi";
  // Ink in the title's place, paper in the empty right half of the header.
  int ink = 0;
  // One millimetre is about 3.94 pixels, so the title's cell, 10 to 18 mm from the top, covers
  // roughly rows 39 to 71.
  for (int y = 40; y < 70; ++y)
    for (int x = 47; x < 300; ++x) ink += qGray(first.pixel(x, y)) < 128;
  EXPECT_GT(ink, 200);
  // Column 1000 is about 254 mm from the left edge, well past the 120 mm wide header cells.
  EXPECT_EQ(qGray(first.pixel(1000, 60)), 255);

  const PngResult one = PaintPng(DayList(3, Orientation::Portrait), {}, 1);
  ASSERT_EQ(one.pages.size(), 1u);
  ASSERT_TRUE(first.loadFromData(reinterpret_cast<const uchar*>(one.pages[0].data()),
                                 static_cast<int>(one.pages[0].size()), "PNG"));
  EXPECT_EQ(first.size(), QSize(827, 1169));
}

TEST(ReportPainter, MissingFontFailsWithCodeFiveAndATraceLine) {
  std::vector<std::string> traced;
  // The sink writes into a local vector, so the previous sink must be back in place before the
  // test returns.
  const TraceSink previous = SetTraceSink([&](std::string_view line) { traced.emplace_back(line); });
  const std::string missing = "/nonexistent/DejaVuSans.ttf";
  FontFiles noRegular;
  noRegular.regular = missing;
  FontFiles noBold;
  noBold.bold = missing;
  // Each round misses one face and keeps the default for the other: a missing bold file alone is
  // enough to fail.
  for (const FontFiles& files : {noRegular, noBold}) {
    traced.clear();
    PaintOptions options;
    options.fonts = files;
    const PdfResult pdf = PaintPdf(DayList(3), options);
    EXPECT_EQ(pdf.code, kPaintFailed);
    EXPECT_TRUE(pdf.bytes.empty());
    const PngResult png = PaintPng(DayList(3), options);
    EXPECT_EQ(png.code, kPaintFailed);
    EXPECT_TRUE(png.pages.empty());
    // One line from the PDF call and one from the PNG call.
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0], "Report \"Zeitjournal\" not painted: font file " + missing + " cannot be loaded");
  }
  SetTraceSink(previous);
  EXPECT_EQ(PaintPdf(DayList(3)).code, 0) << "a later report with the fonts in place paints";
}

// Two workers painting at once get what one painter gets alone: the same
// PNG pages to the pixel, and PDFs with the same text in the same places (the
// PDF's bytes may differ: its font objects come in the order their font
// engines happen to lie in memory). The fonts are copies no report has
// loaded yet, so both workers also race to load them.
TEST(ReportPainter, TwoReportsPaintedAtOnceEqualThemPaintedInTurn) {
  namespace fs = std::filesystem;
  // The process id gives each test process its own font paths.
  const fs::path folder = fs::temp_directory_path() / ("kalvex_fonts_" + std::to_string(getpid()));
  fs::create_directories(folder);
  PaintOptions options;
  options.fonts = {(folder / "DejaVuSans.ttf").string(), (folder / "DejaVuSans-Bold.ttf").string()};
  fs::copy_file(kDejaVuSansFile, options.fonts.regular, fs::copy_options::overwrite_existing);
  fs::copy_file(kDejaVuSansBoldFile, options.fonts.bold, fs::copy_options::overwrite_existing);

  const Report journal = DayList(40);
  const Report plan = SlotPlan();
  PngResult journalPng, planPng;
  PdfResult journalPdf, planPdf;
  // The threads share the reports and options for reading, and each writes only its own two
  // results, so no lock is needed here.
  std::thread a([&] {
    journalPdf = PaintPdf(journal, options);
    journalPng = PaintPng(journal, options);
  });
  std::thread b([&] {
    planPdf = PaintPdf(plan, options);
    planPng = PaintPng(plan, options);
  });
  // The results may be read only after both joins.
  a.join();
  b.join();

  // The comparison runs come second; painting alone first would load the fonts and take away the
  // race.
  const PngResult journalAlone = PaintPng(journal, options);
  const PngResult planAlone = PaintPng(plan, options);
  const PdfResult journalAlonePdf = PaintPdf(journal, options);
  const PdfResult planAlonePdf = PaintPdf(plan, options);
  // Removed after the last painting that names these fonts, yet before the assertions, since a
  // failed ASSERT leaves the test at once.
  fs::remove_all(folder);

  ASSERT_EQ(journalPdf.code, 0);
  ASSERT_EQ(planPdf.code, 0);
  EXPECT_EQ(journalPdf.bytes.size(), journalAlonePdf.bytes.size());
  EXPECT_EQ(PdfPageTexts(journalPdf.bytes), PdfPageTexts(journalAlonePdf.bytes));
  EXPECT_EQ(PdfPageTexts(planPdf.bytes), PdfPageTexts(planAlonePdf.bytes));
  // Compared inside EXPECT_TRUE so that a difference does not print whole PNG files into the test
  // log.
  EXPECT_TRUE(journalPng.pages == journalAlone.pages);
  EXPECT_TRUE(planPng.pages == planAlone.pages);
  // Equal texts could both be empty, so the plan's content is checked as well.
  const std::vector<std::string> planText = PdfPageTexts(planPdf.bytes);
  EXPECT_TRUE(Contains(planText.at(0), "Betriebsfest"));
  EXPECT_TRUE(Contains(planText.at(0), "Frühschicht"));
}

}  // namespace
}  // namespace kalvex::report
