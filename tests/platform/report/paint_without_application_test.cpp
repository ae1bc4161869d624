// A program that never made a QGuiApplication gets the failure code and a
// trace line from the painter, not a crash inside Qt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/report_painter.h"
#include "platform/trace.h"

namespace kalvex::report {
namespace {

TEST(PaintWithoutApplication, FailsWithCodeFiveAndATraceLine) {
  std::vector<std::string> traced;
  const TraceSink previous = SetTraceSink([&](std::string_view line) { traced.emplace_back(line); });
  Report r;
  r.title = "Zeitbuchungen";
  r.Add(Band(BandKind::Row, 5)).Text(0, 0, 50, 5, "Kommen");
  const PdfResult pdf = PaintPdf(r);
  const PngResult png = PaintPng(r);
  SetTraceSink(previous);
  EXPECT_EQ(pdf.code, kPaintFailed);
  EXPECT_TRUE(pdf.bytes.empty());
  EXPECT_EQ(png.code, kPaintFailed);
  EXPECT_TRUE(png.pages.empty());
  EXPECT_EQ(traced, (std::vector<std::string>(2, "Report \"Zeitbuchungen\" not painted: no QGuiApplication")));
}

}  // namespace
}  // namespace kalvex::report
