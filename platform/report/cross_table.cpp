/*
 * Collects text lines by row key and column number, then turns them into bands of framed cells.
 * Add fills three structures together: columns_ sorts the columns, rows_ keeps arrival order, and
 * rowIndex_ finds a row's place in rows_ by its key. AddTo only reads them, once everything has
 * been added.
 */
#include "platform/report/cross_table.h"

#include <algorithm>

namespace kalvex::report {

namespace {
constexpr double kPad = 0.8;  // millimetres above and below the text of a cell

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}
}  // namespace

CrossTable::CrossTable(std::vector<RowHead> rowHeads, TextStyle style)
    : rowHeads_(std::move(rowHeads)), style_(style) {}

void CrossTable::Add(const std::vector<std::string>& rowKey, std::int64_t columnKey, const std::string& columnCaption,
                     const std::vector<std::string>& lines) {
  // emplace leaves an existing entry alone, so a column keeps the caption it first came with.
  columns_.emplace(columnKey, columnCaption);
  // rows_.size() is the index the new row gets from the push_back below; rows are never removed or
  // moved, so it stays right.
  auto [it, added] = rowIndex_.emplace(rowKey, rows_.size());
  if (added) rows_.push_back({rowKey, {}});
  std::vector<std::string>& cell = rows_[it->second].cells[columnKey];
  cell.insert(cell.end(), lines.begin(), lines.end());
}

void CrossTable::AddTo(Report& report) const {
  const double lineHeight = LineHeightMm(style_.size);
  double headsWidth = 0;
  for (const RowHead& h : rowHeads_) headsWidth += h.width;
  // With 273 mm of content and heads of 73 mm, four columns get 50 mm each. Heads wider than the
  // page give width 0, not a negative one.
  const double columnWidth =
      columns_.empty() ? 0 : std::max(0.0, report.page.ContentWidth() - headsWidth) / columns_.size();

  TextStyle headStyle = style_;
  headStyle.bold = true;
  Band heads(BandKind::ColumnHeads, lineHeight + 2 * kPad);
  double x = 0;
  for (const RowHead& h : rowHeads_) {
    heads.Text(x, 0, h.width, heads.height, h.caption, headStyle).frame = true;
    x += h.width;
  }
  for (const auto& [number, caption] : columns_) {
    heads.Text(x, 0, columnWidth, heads.height, caption, headStyle).frame = true;
    x += columnWidth;
  }
  report.columnHeads = std::move(heads);

  for (const Row& row : rows_) {
    // Starting at 1 keeps a row of empty cells one line high. Three lines at 9 points give about
    // 11.9 + 1.6 = 13.5 mm.
    std::size_t lines = 1;
    for (const auto& [number, cell] : row.cells) lines = std::max(lines, cell.size());
    Band band(BandKind::Row, lines * lineHeight + 2 * kPad);
    x = 0;
    for (std::size_t i = 0; i < rowHeads_.size(); ++i) {
      const std::string text = i < row.key.size() ? row.key[i] : std::string();
      band.Text(x, 0, rowHeads_[i].width, band.height, text, style_).frame = true;
      x += rowHeads_[i].width;
    }
    // Goes through all columns, not just the row's own cells, so that gaps get a frame too and x
    // stays under the right head.
    for (const auto& [number, caption] : columns_) {
      const auto cell = row.cells.find(number);
      band.Text(x, 0, columnWidth, band.height, cell == row.cells.end() ? "" : JoinLines(cell->second), style_)
          .frame = true;
      x += columnWidth;
    }
    report.Add(std::move(band));
  }
}

}  // namespace kalvex::report
