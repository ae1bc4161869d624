// The page model of a report: what a report definition builds and the
// painter turns into PDF or PNG pages.
//
// A report is a list of bands, each a strip across the page with text cells
// and lines placed inside it. The page header and the column heads stand at
// the top of every page, the body bands (group heads and feet, rows, totals)
// fill the pages one after the other, and every page ends with the footer
// "Seite n". Lengths are millimetres, measured from the band's top-left
// corner (for the page: from the paper's edge); font sizes are points.
//
// The model holds no Qt type, so the report definitions above it are plain
// C++ over the filled tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalvex::report {

enum class Orientation { Landscape, Portrait };

// A4 in millimetres.
inline constexpr double kA4ShortMm = 210.0;
inline constexpr double kA4LongMm = 297.0;

struct PageSetup {
  Orientation orientation = Orientation::Landscape;
  double marginLeft = 12, marginTop = 10, marginRight = 12, marginBottom = 10;
  double footerHeight = 6;  // the strip at the bottom that holds "Seite n"

  double Width() const { return orientation == Orientation::Landscape ? kA4LongMm : kA4ShortMm; }
  double Height() const { return orientation == Orientation::Landscape ? kA4ShortMm : kA4LongMm; }
  double ContentWidth() const { return Width() - marginLeft - marginRight; }
};

// 0xRRGGBB
using Rgb = std::uint32_t;

enum class Align { Left, Center, Right };

struct TextStyle {
  double size = 9;  // points
  bool bold = false;
  Align align = Align::Left;
  Rgb color = 0x000000;
};

// The height a line of text of this size needs, in millimetres.
double LineHeightMm(double pointSize);

struct TextCell {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;  // UTF-8; "\n" starts a new line
  TextStyle style;
  // Off: each line that is too wide is cut with "…". On: lines wrap at
  // word boundaries and what does not fit the cell is cut off.
  bool wrap = false;
  std::optional<Rgb> background;
  bool frame = false;  // a thin rectangle around the cell
};

struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width = 0.2;  // millimetres
  Rgb color = 0x000000;
};

enum class BandKind { PageHeader, ColumnHeads, GroupHead, Row, GroupFoot, Totals };

struct Band {
  BandKind kind = BandKind::Row;
  double height = 0;
  std::vector<TextCell> cells;
  std::vector<LineItem> lines;
  std::optional<Rgb> background;  // fills the band across the content width
  // Goes to the next page together with the band after it rather than stand
  // alone at the foot of a page (group heads start with it on).
  bool keepWithNext = false;
  // A group head printed again at the top of each page its group runs on to.
  bool repeatOnNewPage = false;

  Band() = default;
  Band(BandKind k, double h) : kind(k), height(h), keepWithNext(k == BandKind::GroupHead) {}

  // Adds a text cell and answers it for further settings.
  TextCell& Text(double x, double y, double width, double height, std::string text, TextStyle style = {});
  // A horizontal line across the band at y.
  void HLine(double x1, double x2, double y, double width = 0.2);
};

struct Report {
  std::string title;  // the PDF's document title
  PageSetup page;
  std::optional<Band> pageHeader;
  std::optional<Band> columnHeads;
  std::vector<Band> body;
  std::string footerLeft;  // e.g. the program version, left in the footer

  Band& Add(Band band) {
    body.push_back(std::move(band));
    return body.back();
  }
};

// The footer text of page n (counted from 1): "Seite n".
std::string PageFooterText(int pageNumber);

}  // namespace kalvex::report
