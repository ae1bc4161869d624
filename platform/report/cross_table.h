// A cross table over the page model: rows by a key of one or more texts,
// columns by a number, and in each cell the text lines of its row and
// column (the deployment plan: rows by date and events, columns by slot).
//
// Rows keep the order in which their keys first come, so the caller's sort
// order stands; columns are sorted by their number. The heads become the
// report's column heads, so they stand on every page, and each row is one
// band as high as its tallest cell.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/report/report_model.h"

namespace kalvex::report {

class CrossTable {
 public:
  struct RowHead {
    std::string caption;
    double width = 0;  // millimetres
  };

  explicit CrossTable(std::vector<RowHead> rowHeads, TextStyle style = {});

  // The cell of row rowKey (one text per row head) and column columnKey.
  // The same cell twice keeps both: the later lines go below.
  void Add(const std::vector<std::string>& rowKey, std::int64_t columnKey, const std::string& columnCaption,
           const std::vector<std::string>& lines);

  std::size_t RowCount() const { return rows_.size(); }
  std::size_t ColumnCount() const { return columns_.size(); }

  // Sets the report's column heads and appends one band per row; the
  // columns share the content width right of the row heads equally, so set
  // the report's page (orientation, margins) first.
  void AddTo(Report& report) const;

 private:
  struct Row {
    std::vector<std::string> key;
    std::map<std::int64_t, std::vector<std::string>> cells;
  };

  std::vector<RowHead> rowHeads_;
  TextStyle style_;
  std::map<std::int64_t, std::string> columns_;  // number -> caption
  std::vector<Row> rows_;
  std::map<std::vector<std::string>, std::size_t> rowIndex_;
};

}  // namespace kalvex::report
