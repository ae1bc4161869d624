/*
 * Paints a report as one PDF or as a list of PNG images. Both ways first check the application and
 * the fonts, then let LayOut break the report into pages, and hand each page to a PagePainter,
 * which scales millimetres to the dots of the device. Because the layout is done before a device
 * is opened and does not depend on its resolution, PDF and PNG break their pages at the same
 * places. A failure writes a trace line and comes back as a code in the result.
 */
#include "platform/report/report_painter.h"

#include <QBuffer>
#include <QColor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QStringList>
#include <map>
#include <memory>
#include <utility>

#include "platform/report/font_loader.h"
#include "platform/report/page_layout.h"
#include "platform/trace.h"

namespace kalvex::report {

namespace {

constexpr int kPdfResolution = 600;
constexpr double kMmPerInch = 25.4;
constexpr double kTextInset = 0.6;  // millimetres between a cell's edge and its text
constexpr double kFooterPointSize = 8;

// Writes the cause to the trace and answers the code, so that a caller can log and set its result
// in one statement.
int Fail(const std::string& title, const std::string& cause) {
  Trace("Report " + (title.empty() ? std::string("(untitled)") : "\"" + title + "\"") +
        " not painted: " + cause);
  return kPaintFailed;
}

// Fonts and the graphics context, checked before any page is begun.
std::optional<LoadedFonts> Prepare(const Report& report, const PaintOptions& options, int& code) {
  // Fonts and text painting need a QGuiApplication. The cast gives null both when there is no
  // application object and when it is a plain QCoreApplication.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    code = Fail(report.title, "no QGuiApplication");
    return std::nullopt;
  }
  std::string error;
  auto fonts = LoadFonts(options.fonts, error);
  if (!fonts) code = Fail(report.title, error);
  return fonts;
}

// fromRgb ignores the alpha byte, so a 0xRRGGBB value, whose top byte is 0, still comes out
// opaque.
QColor ToColor(Rgb rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// Paints laid-out pages in millimetres onto a device of dpi dots per inch.
class PagePainter {
 public:
  // At 600 dpi the scale is 600 / 25.4, about 23.6 dots per millimetre, so a 12 mm margin ends
  // near dot 283. Painter, report and fonts are held by reference and must outlive this object.
  PagePainter(QPainter& painter, const Report& report, const LoadedFonts& fonts, double dpi)
      : p_(painter), report_(report), fonts_(fonts), scale_(dpi / kMmPerInch) {}

  void Paint(const LaidOutPage& page) {
    const PageSetup& setup = report_.page;
    const double bottom = BodyBottom(setup);
    for (const PlacedBand& placed : page.bands) {
      const Band& band = *placed.band;
      // The tolerance is the one the layout uses, so a band it accepted as just fitting is not
      // clipped for a rounding error. On a default landscape page the body ends at 210 - 10 - 6 =
      // 194 mm: a band from 30 to 200 mm is cut there. The restore after it lifts the clip again
      // before the footer is painted.
      const bool cut = placed.top + band.height > bottom + 1e-6;
      if (cut) {
        p_.save();
        p_.setClipRect(Rect(0, 0, setup.Width(), bottom));
      }
      PaintBand(band, setup.marginLeft, placed.top);
      if (cut) p_.restore();
    }
    PaintFooter(page.number, bottom);
  }

 private:
  QRectF Rect(double x, double y, double w, double h) const {
    return QRectF(x * scale_, y * scale_, w * scale_, h * scale_);
  }

  void PaintBand(const Band& band, double left, double top) {
    // Background first, then cells, then lines: each covers what was painted before it.
    if (band.background) p_.fillRect(Rect(left, top, report_.page.ContentWidth(), band.height), ToColor(*band.background));
    for (const TextCell& cell : band.cells) PaintCell(cell, left, top);
    for (const LineItem& line : band.lines) {
      QPen pen(ToColor(line.color));
      pen.setWidthF(line.width * scale_);
      p_.setPen(pen);
      p_.drawLine(QPointF((left + line.x1) * scale_, (top + line.y1) * scale_),
                  QPointF((left + line.x2) * scale_, (top + line.y2) * scale_));
    }
  }

  void PaintCell(const TextCell& cell, double left, double top) {
    const QRectF box = Rect(left + cell.x, top + cell.y, cell.width, cell.height);
    if (cell.background) p_.fillRect(box, ToColor(*cell.background));
    if (cell.frame) {
      QPen pen(Qt::black);
      pen.setWidthF(0.15 * scale_);
      p_.setPen(pen);
      p_.setBrush(Qt::NoBrush);
      p_.drawRect(box);
    }
    // An empty cell has its background and frame by now; only the text is skipped.
    if (cell.text.empty()) return;
    const FontEntry& font = FontFor(cell.style);
    p_.setFont(font.font);
    p_.setPen(ToColor(cell.style.color));
    // The inset applies to the left and right only; vertical centring uses the full height of the
    // cell.
    const QRectF textBox = box.adjusted(kTextInset * scale_, 0, -kTextInset * scale_, 0);
    int flags = Qt::AlignVCenter;
    flags |= cell.style.align == Align::Right ? Qt::AlignRight
             : cell.style.align == Align::Center ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
    QString text = QString::fromUtf8(cell.text.data(), static_cast<qsizetype>(cell.text.size()));
    if (cell.wrap) {
      p_.save();
      // IntersectClip keeps the clip of a band cut at the footer in force. Replacing it would let
      // wrapped text run into the footer strip.
      p_.setClipRect(box, Qt::IntersectClip);
      p_.drawText(textBox, flags | Qt::TextWordWrap, text);
      p_.restore();
      return;
    }
    // Eliding works on a single line, so the text is split, each line is shortened to the box by
    // itself, and the lines are joined again for one centred block.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) line = font.metrics.elidedText(line, Qt::ElideRight, textBox.width());
    p_.drawText(textBox, flags, lines.join(u'\n'));
  }

  void PaintFooter(int number, double bottom) {
    const PageSetup& setup = report_.page;
    // The strip starts where the body ends and lies above the bottom margin.
    const QRectF box = Rect(setup.marginLeft, bottom, setup.ContentWidth(), setup.footerHeight);
    p_.setFont(FontFor({kFooterPointSize}).font);
    p_.setPen(Qt::black);
    if (!report_.footerLeft.empty()) {
      p_.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(report_.footerLeft));
    }
    p_.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(PageFooterText(number)));
  }

  struct FontEntry {
    QFont font;
    QFontMetricsF metrics;  // of the device itself: the PDF's 600 dpi are not the screen's
  };

  // A report uses a handful of sizes; making a font and its metrics per
  // cell would cost more than drawing the cell.
  const FontEntry& FontFor(const TextStyle& style) {
    // The size goes into the key as whole hundredths of a point, 9 points bold as (900, true), so
    // that lookups do not depend on comparing doubles.
    const auto key = std::make_pair(qRound(style.size * 100), style.bold);
    auto it = fontCache_.find(key);
    if (it == fontCache_.end()) {
      QFont font = fonts_.Font(style.size, style.bold);
      // The metrics are taken from the painter's device, so the painter must be active by now. The
      // reference answered stays good while later fonts are added, since a std::map does not move
      // its entries.
      it = fontCache_.emplace(key, FontEntry{font, QFontMetricsF(font, p_.device())}).first;
    }
    return it->second;
  }

  QPainter& p_;
  std::map<std::pair<int, bool>, FontEntry> fontCache_;
  const Report& report_;
  const LoadedFonts& fonts_;
  const double scale_;  // device dots per millimetre
};

QPageLayout::Orientation ToQt(Orientation o) {
  return o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

}  // namespace

PdfResult PaintPdf(const Report& report, const PaintOptions& options) {
  PdfResult result;
  const auto fonts = Prepare(report, options, result.code);
  if (!fonts) return result;
  const std::vector<LaidOutPage> pages = LayOut(report);

  QByteArray bytes;
  {
    // Buffer, writer and painter live in this block only, so the document is finished and closed
    // before bytes is read below it. They are destroyed in reverse order: painter, writer, buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    // No margins here: the layout already counts them from the paper's edge, and margins of the
    // writer would shift everything a second time. Set before begin, so that the first page has
    // the size too.
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), ToQt(report.page.orientation), QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QString::fromStdString(report.title));
    writer.setCreator(QStringLiteral("Kalvex"));
    QPainter painter;
    if (!painter.begin(&writer)) {
      result.code = Fail(report.title, "the PDF writer cannot be opened");
      return result;
    }
    PagePainter pagePainter(painter, report, *fonts, kPdfResolution);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // begin has already opened the first page; a newPage before it would leave a blank one in
      // front.
      if (i > 0) writer.newPage();
      pagePainter.Paint(pages[i]);
    }
    painter.end();
  }
  result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  result.pageCount = static_cast<int>(pages.size());
  return result;
}

PngResult PaintPng(const Report& report, const PaintOptions& options, int maxPages) {
  PngResult result;
  const auto fonts = Prepare(report, options, result.code);
  if (!fonts) return result;
  const std::vector<LaidOutPage> pages = LayOut(report);
  // A negative maxPages means every page. Of five pages, 2 gives two, 10 gives five and 0 gives
  // none.
  const std::size_t count =
      maxPages < 0 ? pages.size() : std::min(pages.size(), static_cast<std::size_t>(maxPages));

  const double dotsPerMm = options.pngDpi / kMmPerInch;
  // Rounded to whole pixels: A4 landscape at 200 dpi is 2338.6 x 1653.5, so 2339 x 1654.
  const QSize size(qRound(report.page.Width() * dotsPerMm), qRound(report.page.Height() * dotsPerMm));
  for (std::size_t i = 0; i < count; ++i) {
    QImage image(size, QImage::Format_RGB32);
    // The image's resolution makes point sizes come out as on paper.
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    // A new QImage holds undefined pixels, and the bands paint only parts of the page.
    image.fill(Qt::white);
    QPainter painter;
    // The image is null when its size is not positive or its memory cannot be had.
    if (image.isNull() || !painter.begin(&image)) {
      result.code = Fail(report.title, "no image of the page size");
      // Pages already painted are dropped, so a failure never comes with part of the report.
      result.pages.clear();
      return result;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Each image is a device of its own, so each page gets a new PagePainter, whose font metrics
    // are measured on that image.
    PagePainter(painter, report, *fonts, options.pngDpi).Paint(pages[i]);
    // Painting must end before the image is saved.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
      result.code = Fail(report.title, "no PNG writer");
      result.pages.clear();
      return result;
    }
    result.pages.emplace_back(png.constData(), static_cast<std::size_t>(png.size()));
  }
  return result;
}

}  // namespace kalvex::report
