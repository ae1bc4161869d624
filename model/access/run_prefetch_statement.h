// The batch statement: an employee's statement rewritten for a chunk of
// employees, and the order keys that put the chunk's rows in each
// employee's order.
//
// Rule: for each employee of the chunk a batch gives the rows the
// employee's own statement gives, in that statement's order. The text
// changes only at "MitID = :MitID" (found once, as whole words) and in its
// ORDER BY; where the rows are ordered here, only by plain columns and only
// while every key is a number (compared as the engines compare numbers); a
// text or null key leaves the order to the engine. Both engines alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/access/run_prefetch_slices.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

namespace kalvex::run_prefetch_detail {

inline constexpr std::string_view kEmployeeTest = "MitID = :MitID";

// A batch statement: the text for a chunk of employees with "{chunk}" in
// place of the employee test (empty when the statement is not one the batch
// can take), and the columns of the employee's ORDER BY when the rows are
// put in that order here.
struct BatchStatement {
  std::string text;
  // Names the statement in the keys of its batches, in place of its long
  // text: a key is made at every ask. Each statement made gets a number of
  // its own (Prefetch::lastBatchStatementId).
  std::string keyName;
  std::vector<std::string> orderColumns;  // empty: the text orders by MitID and them itself
};

// Where the text holds the test, once and as whole words; npos otherwise.
std::size_t FindTestOnce(const std::string& sql, std::string_view test);

// On SQLite an ORDER BY that starts with MitID and goes on with columns no
// index holds in that order makes the engine sort the rows of every equal
// index prefix apart, which cost more than the rest of the bookings' read.
// So a batch asks for MitID order only (the employee index gives it) and
// puts each employee's rows in the statement's order here; for a total
// order (one with RecNo) the rows are the same as the statement would give.
BatchStatement MakeBatchStatement(const std::string& sql, std::string_view employeeColumn);

// The batch statement that leaves the whole order to the engine.
BatchStatement MakeOrderedBatchStatement(const std::string& sql, std::string_view employeeColumn);

// The batch text with the chunk's test in place of "{chunk}".
std::string WithChunk(const std::string& text, const std::string& test);

// The parameters of an employee's statement but the employee's own, for the
// statement of its chunk.
std::vector<std::pair<std::string, Value>> BatchParams(const db::Query& q);

// Takes the rows of a batch as they come: the employee of each, and, when
// the batch was fetched in MitID order only, the keys that put each
// employee's rows in the order of its statement (by MitID, then the keys;
// for a total order, one with RecNo, the rows are those the statement
// would give). A key that is a text or null, which the engines order by
// rules of their own (collations, nulls first or last), makes the rows
// unordered here; the caller then fetches in the statement's order.
class BatchRows {
 public:
  // `expectedRows`: about how many rows are coming (0: unknown), so that
  // the row lists grow once rather than by doubling through the chunk.
  BatchRows(const std::vector<std::string>& orderColumns, std::string_view employeeColumn,
            run_prefetch_detail::SliceBuilder& builder, db::Database* db, std::size_t expectedRows)
      : orderColumns_(orderColumns),
        employeeColumn_(employeeColumn),
        builder_(builder),
        db_(db),
        expectedRows_(expectedRows),
        // The lists a thread kept from the chunk before (see
        // KeepSpareRecords): allocated afresh for each chunk they were met
        // page by page again.
        keyValues_(std::move(run_prefetch_detail::SpareRecords<OrderKey>())),
        order_(std::move(run_prefetch_detail::SpareRecords<OrderList::value_type>())) {
    keyValues_.clear();
    order_.clear();
  }
  ~BatchRows() {
    run_prefetch_detail::KeepSpareRecords(keyValues_);
    run_prefetch_detail::KeepSpareRecords(order_);
  }
  BatchRows(const BatchRows&) = delete;
  BatchRows& operator=(const BatchRows&) = delete;

  void Add(const std::vector<std::string>& names, std::vector<Value>& row) {
    if (!begun_) Begin(names);
    if (mitColumn_ < 0 || unordered_) return;
    const std::int32_t owner = VarAsIntDef(row[static_cast<std::size_t>(mitColumn_)], 0);
    const std::size_t keysBefore = keyValues_.size();
    for (const std::size_t k : keys_) {
      const Value& v = row[k];
      const ValueKind kind = v.Kind();
      if (kind == ValueKind::Null || kind == ValueKind::Text) {
        unordered_ = true;
        return;
      }
      keyValues_.push_back(kind == ValueKind::Integer ? OrderKey{v.AsInt64(), 0, true}
                                                      : OrderKey{0, v.AsDouble(), false});
    }
    if (!builder_.Add(row)) {
      keyValues_.resize(keysBefore);
      return;
    }
    order_.emplace_back(owner, static_cast<std::uint32_t>(order_.size()));
  }

  // The result's columns: before its first row, or for a result without
  // rows, whose columns still tell whether it can be split.
  void Begin(const std::vector<std::string>& names) {
    begun_ = true;
    mitColumn_ = db::ColumnIndex(names, employeeColumn_);
    for (const std::string& column : orderColumns_) {
      const int at = db::ColumnIndex(names, column);
      if (at < 0) {
        unordered_ = true;
        break;
      }
      keys_.push_back(static_cast<std::size_t>(at));
    }
    builder_.Begin(names, db_);
    if (expectedRows_ == 0 || mitColumn_ < 0 || unordered_) return;
    keyValues_.reserve(expectedRows_ * keys_.size());
    order_.reserve(expectedRows_);
    builder_.Reserve(expectedRows_);
  }

  bool Begun() const { return begun_; }
  // Whether the result answers the employee column, by which it is split.
  bool Splittable() const { return mitColumn_ >= 0; }
  bool Unordered() const { return unordered_; }

  // The rows by employee in the order of the employee's statement.
  const std::vector<std::pair<std::int32_t, std::uint32_t>>& Order() {
    const std::size_t n = keys_.size();
    const auto compare = [](const OrderKey& a, const OrderKey& b) {
      if (a.integer && b.integer) return a.i < b.i ? -1 : (b.i < a.i ? 1 : 0);
      const double x = a.AsDouble(), y = b.AsDouble();
      return x < y ? -1 : (y < x ? 1 : 0);
    };
    const auto less = [&](const std::pair<std::int32_t, std::uint32_t>& a,
                          const std::pair<std::int32_t, std::uint32_t>& b) {
      if (a.first != b.first) return a.first < b.first;
      for (std::size_t k = 0; k < n; ++k) {
        if (const int c = compare(keyValues_[a.second * n + k], keyValues_[b.second * n + k]); c != 0) return c < 0;
      }
      return false;
    };
    if (!std::is_sorted(order_.begin(), order_.end(), less)) std::stable_sort(order_.begin(), order_.end(), less);
    return order_;
  }

 private:
  const std::vector<std::string>& orderColumns_;
  std::string_view employeeColumn_;
  run_prefetch_detail::SliceBuilder& builder_;
  db::Database* db_;
  std::size_t expectedRows_;
  bool begun_ = false;
  bool unordered_ = false;
  int mitColumn_ = -1;
  // A row's order key as a plain number: compared as the engine's numbers
  // are, integers exactly, anything else as a double. A database value each
  // (48 bytes) made about 3 MB per chunk of bookings.
  struct OrderKey {
    std::int64_t i = 0;
    double d = 0;
    bool integer = false;
    double AsDouble() const { return integer ? static_cast<double>(i) : d; }
  };
  using OrderList = std::vector<std::pair<std::int32_t, std::uint32_t>>;

  std::vector<std::size_t> keys_;    // positions of the order columns
  std::vector<OrderKey> keyValues_;  // the keys of the rows taken, row after row
  OrderList order_;                  // employee and payload number
};

}  // namespace kalvex::run_prefetch_detail
