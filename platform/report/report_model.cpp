#include "platform/report/report_model.h"

namespace kalvex::report {

namespace {
constexpr double kMmPerPoint = 25.4 / 72.0;
// DejaVu Sans needs 1.164 em from line to line; a little more keeps
// descenders clear of a frame or the next line.
constexpr double kLineSpacing = 1.25;
}  // namespace

double LineHeightMm(double pointSize) { return pointSize * kMmPerPoint * kLineSpacing; }

TextCell& Band::Text(double x, double y, double width, double height, std::string text, TextStyle style) {
  TextCell cell;
  cell.x = x;
  cell.y = y;
  cell.width = width;
  cell.height = height;
  cell.text = std::move(text);
  cell.style = style;
  cells.push_back(std::move(cell));
  return cells.back();
}

void Band::HLine(double x1, double x2, double y, double width) { lines.push_back({x1, y, x2, y, width, 0x000000}); }

std::string PageFooterText(int pageNumber) { return "Seite " + std::to_string(pageNumber); }

}  // namespace kalvex::report
