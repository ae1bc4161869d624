/*
 * Lays texts out as report bands, with all positions and sizes in millimetres. ColumnBand is the
 * base for tables: it places texts by position over a column list, and ColumnHeadBand reuses it
 * for the captions so that heads and rows line up.
 */
#include "apps/selfdesk/reports/report_layout.h"

#include "common/base/german_format.h"

namespace kalvex::selfdesk {

namespace {
// Height of one text line.
constexpr double kLineMm = 4.2;
}

// Stops at the shorter of the two lists. An empty text adds no cell but still takes up its
// column's width, and each cell is 1 mm narrower than its column to keep neighbours apart.
report::Band ColumnBand(report::BandKind kind, const std::vector<ReportColumn>& columns,
                        const std::vector<std::string>& texts, report::TextStyle style) {
  report::Band band(kind, kLineMm);
  double x = 0;
  for (std::size_t i = 0; i < columns.size() && i < texts.size(); ++i) {
    style.align = columns[i].align;
    if (!texts[i].empty()) band.Text(x, 0, columns[i].width - 1, kLineMm, texts[i], style);
    x += columns[i].width;
  }
  return band;
}

report::Band ColumnHeadBand(const std::vector<ReportColumn>& columns) {
  std::vector<std::string> captions;
  double width = 0;
  for (const ReportColumn& c : columns) {
    captions.push_back(c.caption);
    width += c.width;
  }
  report::TextStyle bold;
  bold.bold = true;
  bold.size = 8;
  // Two lines, so that a long caption over a narrow column wraps rather
  // than being cut.
  report::Band band = ColumnBand(report::BandKind::ColumnHeads, columns, captions, bold);
  for (report::TextCell& cell : band.cells) {
    cell.wrap = true;
    cell.height = 2 * kLineMm;
  }
  // Gives 9.4 mm, with the rule at 8.9 mm, just below the two text lines.
  band.height = 2 * kLineMm + 1;
  band.HLine(0, width, 2 * kLineMm + 0.5);
  return band;
}

report::Band TitleBand(const std::string& title, const std::vector<std::string>& lines, double width) {
  // 8 mm for the title, 4.2 per line and 2 below: two lines make 18.4 mm.
  report::Band band(report::BandKind::PageHeader, 8 + kLineMm * static_cast<double>(lines.size()) + 2);
  report::TextStyle big;
  big.size = 14;
  big.bold = true;
  band.Text(0, 0, width, 7, title, big);
  double y = 8;
  for (const std::string& line : lines) {
    band.Text(0, y, width, kLineMm, line);
    y += kLineMm;
  }
  return band;
}

report::Band TextBand(report::BandKind kind, const std::string& text, double width, report::TextStyle style) {
  report::Band band(kind, kLineMm);
  band.Text(0, 0, width, kLineMm, text, style);
  return band;
}

std::string PrintTimeText(double moment) { return "Druckzeit  " + FormatDateTime(moment != 0 ? moment : Now()); }

}  // namespace kalvex::selfdesk
