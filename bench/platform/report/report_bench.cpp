// Pages per second: a 20-page list (one band a line, five text cells each,
// alternate backgrounds, heads on every page) painted through the report
// layer, beside the yardstick of a bare QPdfWriter (or QImage) drawing the
// same texts at the same places with the same font and nothing else: no
// layout, no eliding, no backgrounds.
//
// Runs on Qt's offscreen platform.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/report/page_layout.h"
#include "platform/report/report_painter.h"

namespace {

using namespace kalvex::report;

// Paints one list by two routes, the report layer and a bare QPainter, as PDF and as PNG, and
// turns each case into a pages-per-second rate. List builds the report before the timed loop; the
// layer cases hand it whole to PaintPdf or PaintPng, while the bare cases use LayOut only for the
// page count and draw each page with PaintBarePage. Both routes take their cell texts from
// CellText and their columns from kColumnsMm. main must create the application and load the fonts
// before the cases run.
constexpr int kLines = 620;  // 31 lines a page: 20 pages
constexpr double kLineMm = 5;
// Left edges in mm, one for each column of CellText. The loops over the cells run to a fixed 5, so
// a shorter array would be read past its end.
constexpr double kColumnsMm[] = {0, 30, 90, 150, 210};

std::string CellText(int line, int column) {
  switch (column) {
    case 0: return "Tag " + std::to_string(line + 1);
    case 1: return "12.10.2024 08:" + std::to_string(10 + line % 50);
    case 2: return "Müller, Jürgen";
    case 3: return line % 7 == 3 ? "Pausenlänge nicht plausibel" : "7:45";
    default: return "Gehtgrund #" + std::to_string(line % 10);
  }
}

Report List() {
  Report r;
  r.title = "Zeitjournal";
  Band header(BandKind::PageHeader, 20);
  header.Text(0, 0, 120, 8, "Zeitjournal", {14, true});
  r.pageHeader = header;
  Band heads(BandKind::ColumnHeads, 8);
  for (double x : kColumnsMm) heads.Text(x, 0, 58, 8, "Spalte", {8, true});
  r.columnHeads = heads;
  for (int i = 0; i < kLines; ++i) {
    Band row(BandKind::Row, kLineMm);
    if (i % 2) row.background = 0xE1F7FF;
    for (int c = 0; c < 5; ++c) row.Text(kColumnsMm[c], 0, 58, kLineMm, CellText(i, c));
    r.Add(row);
  }
  return r;
}

// The yardstick: the same texts of one page, drawn straight onto the device.
void PaintBarePage(QPainter& p, double dpi, const Report& r, int page, int perPage) {
  // Dots per millimetre: about 23.6 at 600 dpi. The dpi passed in must be the device's own,
  // because Qt sizes the 9-point font by the device's resolution while the positions follow this
  // factor.
  const double scale = dpi / 25.4;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(9);
  QFont bold = font;
  bold.setBold(true);
  const double left = r.page.marginLeft * scale;
  p.setFont(bold);
  p.drawText(QPointF(left, (r.page.marginTop + 6) * scale), QStringLiteral("Zeitjournal"));
  for (double x : kColumnsMm) p.drawText(QPointF(left + x * scale, (r.page.marginTop + 26) * scale), "Spalte");
  p.setFont(font);
  for (int i = page * perPage; i < std::min(kLines, (page + 1) * perPage); ++i) {
    // drawText takes the baseline, hence the + 1: a page's first row is drawn 28 + 5 = 33 mm below
    // the margin, 28 being List's 20 mm page header plus 8 mm of column heads.
    const double y = (r.page.marginTop + 28 + (i - page * perPage + 1) * kLineMm) * scale;
    for (int c = 0; c < 5; ++c) {
      p.drawText(QPointF(left + kColumnsMm[c] * scale, y), QString::fromStdString(CellText(i, c)));
    }
  }
  p.drawText(QPointF(left + 260 * scale, 200 * scale), "Seite " + QString::number(page + 1));
}

void SetPages(benchmark::State& state, int pages) {
  // kIsRate divides by the measured time: 20 pages in 10 iterations over 2 s give 100 pages/s.
  // Call this after the loop, when the iteration count is complete.
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void BM_LayerPdf(benchmark::State& state) {
  const Report r = List();
  int pages = 0;
  for (auto _ : state) {
    const PdfResult pdf = PaintPdf(r);
    if (pdf.code != 0) state.SkipWithError("no PDF");
    pages = pdf.pageCount;
    benchmark::DoNotOptimize(pdf.bytes.data());
  }
  SetPages(state, pages);
}

void BM_BarePdf(benchmark::State& state) {
  const Report r = List();
  const int pages = static_cast<int>(LayOut(r).size());
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    // Zero margins put the origin at the paper's corner; PaintBarePage adds the report's margins
    // itself.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    QPainter p(&writer);
    for (int page = 0; page < pages; ++page) {
      if (page > 0) writer.newPage();
      // The division needs a page count that divides kLines: 620 / 20 = 31 lines a page.
      PaintBarePage(p, 600, r, page, kLines / pages);
    }
    p.end();
    benchmark::DoNotOptimize(bytes.data());
  }
  SetPages(state, pages);
}

void BM_LayerPng(benchmark::State& state) {
  const Report r = List();
  int pages = 0;
  for (auto _ : state) {
    const PngResult png = PaintPng(r);
    if (png.code != 0) state.SkipWithError("no PNG");
    pages = static_cast<int>(png.pages.size());
    benchmark::DoNotOptimize(png.pages.data());
  }
  SetPages(state, pages);
}

void BM_BarePng(benchmark::State& state) {
  const Report r = List();
  const int pages = static_cast<int>(LayOut(r).size());
  for (auto _ : state) {
    for (int page = 0; page < pages; ++page) {
      QImage image(1169, 827, QImage::Format_RGB32);
      // 3937 dots per metre are 100 dpi, matching the dpi given to PaintBarePage and the A4
      // landscape size of 1169 x 827 pixels.
      image.setDotsPerMeterX(3937);
      image.setDotsPerMeterY(3937);
      image.fill(Qt::white);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      PaintBarePage(p, 100, r, page, kLines / pages);
      p.end();
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      benchmark::DoNotOptimize(png.data());
    }
  }
  SetPages(state, pages);
}

BENCHMARK(BM_LayerPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while constructing the application, so the variable must be set
  // before that.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  // The bare yardsticks draw with the report layer's font whichever of them
  // runs, alone or after the layer's cases.
  QFontDatabase::addApplicationFont(kalvex::report::kDejaVuSansFile);
  QFontDatabase::addApplicationFont(kalvex::report::kDejaVuSansBoldFile);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
