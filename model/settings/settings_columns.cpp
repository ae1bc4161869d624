/*
 * Implements the walker parts that need look-ups or build SQL. Wage types and week rules are
 * translated between RecNo and Nummer, in opposite directions for reading and inserting.
 * InsertBuilder keeps names and values in two parallel lists that must stay in step.
 */
#include "model/settings/settings_columns.h"

#include <algorithm>

#include "model/lookups/lohnart_io.h"
#include "model/lookups/wochenregeln_io.h"

namespace kalvex {

void ColumnReader::WageType(const char* col, std::string& field) {
  GetLohnartNummerByRecNo(q_.AsInt(col), nullptr, field);
}

void ColumnReader::WeekRule(const char* col, std::int32_t& field) {
  field = GetWochenregelnNummerByRecNo(q_.AsInt(col));
}

void InsertBuilder::WageType(const char* col, const std::string& field) {
  Int(col, GetLohnartRecNoByNummer(field));
}

void InsertBuilder::WeekRule(const char* col, std::int32_t field) {
  Int(col, GetWochenregelnRecNoByNummer(field));
}

void InsertBuilder::SortColumns() {
  std::vector<std::size_t> order(cols_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts positions, so that each value moves with its name. Names compare as text: "Level10"
  // comes before "Level2".
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return cols_[a] < cols_[b]; });
  std::vector<std::string> cols;
  std::vector<Value> values;
  for (std::size_t i : order) {
    cols.push_back(cols_[i]);
    values.push_back(values_[i]);
  }
  cols_ = std::move(cols);
  values_ = std::move(values);
}

void InsertBuilder::AppendTo(InsertBuilder& other) const {
  for (std::size_t i = 0; i < cols_.size(); ++i) other.Add(cols_[i], values_[i]);
}

void InsertBuilder::BuildInsert(db::Query& q, std::string_view table) const {
  q.Add(std::string("INSERT INTO ") + std::string(table));
  q.Add("(");
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    // The last item gets no comma: A and B give " A," and " B".
    q.Add(" " + cols_[i] + (i + 1 < cols_.size() ? "," : ""));
  }
  q.Add(")");
  q.Add("VALUES");
  q.Add("(");
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    q.Add(" :" + cols_[i] + (i + 1 < cols_.size() ? "," : ""));
  }
  q.Add(")");
  // Column names go into the SQL text unchanged and double as parameter names; values travel only
  // as parameters.
  for (std::size_t i = 0; i < cols_.size(); ++i) q.ParamByName(cols_[i]) = values_[i];
}

}  // namespace kalvex
