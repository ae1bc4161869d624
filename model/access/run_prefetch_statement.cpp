#include "model/access/run_prefetch_statement.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/db/sql_text.h"

namespace kalvex::run_prefetch_detail {

namespace {

// The plain column names of an ORDER BY list ("Datum,Zeit,RecNo"), or
// nothing when a term is more (an expression, DESC, a collation).
std::vector<std::string> PlainOrderColumns(std::string_view list) {
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  std::vector<std::string> columns;
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    std::string_view term = list.substr(at, end - at);
    while (!term.empty() && term.front() == ' ') term.remove_prefix(1);
    while (!term.empty() && term.back() == ' ') term.remove_suffix(1);
    if (term.size() > 4 && db::AsciiLower(std::string(term.substr(term.size() - 4))) == " asc") {
      term.remove_suffix(4);
      while (!term.empty() && term.back() == ' ') term.remove_suffix(1);
    }
    if (term.empty() || std::isdigit(static_cast<unsigned char>(term.front())) != 0) return {};
    for (const char c : term) {
      if (!isNameChar(c)) return {};
    }
    columns.emplace_back(term);
    at = end + 1;
  }
  return columns;
}


}  // namespace

// Where the text holds the test, once and as whole words ("XMitID = :MitID"
// or "MitID = :MitIDs" name other things); npos otherwise.
std::size_t FindTestOnce(const std::string& sql, std::string_view test) {
  const std::size_t at = sql.find(test);
  if (at == std::string::npos || sql.find(test, at + 1) != std::string::npos) return std::string::npos;
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  const std::size_t end = at + test.size();
  if ((at > 0 && isNameChar(sql[at - 1])) || (end < sql.size() && isNameChar(sql[end]))) return std::string::npos;
  return at;
}

// On SQLite an ORDER BY that starts with MitID and goes on with columns no
// index holds in that order makes the engine sort the rows of every equal
// index prefix apart, which cost more than the rest of the bookings' read.
// So a batch asks for MitID order only (the employee index gives it) and
// puts each employee's rows in the statement's order here; for a total
// order (one with RecNo) the rows are the same as the statement would give.
BatchStatement MakeBatchStatement(const std::string& sql, std::string_view employeeColumn) {
  const std::size_t at = FindTestOnce(sql, kEmployeeTest);
  if (at == std::string::npos) return {};
  BatchStatement batch;
  batch.text = sql.substr(0, at) + "{chunk}" + sql.substr(at + kEmployeeTest.size());
  const std::size_t order = batch.text.rfind("ORDER BY ");
  if (order == std::string::npos) {
    batch.text.append(" ORDER BY ").append(employeeColumn);
    return batch;
  }
  batch.orderColumns = PlainOrderColumns(std::string_view(batch.text).substr(order + 9));
  if (batch.orderColumns.empty()) {
    batch.text.insert(order + 9, std::string(employeeColumn) + ", ");
  } else {
    batch.text.replace(order + 9, std::string::npos, employeeColumn);
  }
  return batch;
}

// The batch statement that leaves the whole order to the engine.
BatchStatement MakeOrderedBatchStatement(const std::string& sql, std::string_view employeeColumn) {
  BatchStatement batch = MakeBatchStatement(sql, employeeColumn);
  if (batch.orderColumns.empty()) return batch;
  const std::size_t order = sql.rfind("ORDER BY ");
  batch.text = MakeBatchStatement(sql.substr(0, order), employeeColumn).text;  // "... ORDER BY MitID"
  batch.text += ", " + sql.substr(order + 9);
  batch.orderColumns.clear();
  return batch;
}

std::string WithChunk(const std::string& text, const std::string& test) {
  std::string sql = text;
  return sql.replace(sql.find("{chunk}"), 7, test);
}

// The parameters of an employee's statement but the employee's own, for the
// statement of its chunk.
std::vector<std::pair<std::string, Value>> BatchParams(const db::Query& q) {
  std::vector<std::pair<std::string, Value>> params;
  for (const auto& [name, value] : q.Params()) {
    if (name != "mitid") params.emplace_back(name, value);
  }
  return params;
}

}  // namespace kalvex::run_prefetch_detail
