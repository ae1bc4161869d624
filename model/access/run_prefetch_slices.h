// The forms in which a batch hands an employee its rows: slices by
// employee, made row by row as a chunk's rows come (SliceBuilder), as
// database values or as a reader's own records (RecordSliceBuilder).
//
// Rule: an employee's slice holds the rows its own statement would give, in
// that statement's order (the order of `order` given to Finish); a builder
// may leave a row out only where the reader's own decoding would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace kalvex {

namespace db {
class Database;
}  // namespace db

namespace run_prefetch_detail {


// One batch's rows by employee, in the form its reader chose.
class EmployeeSlices {
 public:
  virtual ~EmployeeSlices() = default;
};

// Takes the rows of a batch one by one as they come and makes the slices.
class SliceBuilder {
 public:
  virtual ~SliceBuilder() = default;
  // The result's columns, before the first row; drops what an earlier
  // fetch left.
  virtual void Begin(const std::vector<std::string>& names, db::Database* db) = 0;
  // About how many rows are coming (the last chunk's count of the same
  // statement), after Begin.
  virtual void Reserve(std::size_t /*rows*/) {}
  // Keeps what it needs of the row (it may take the row over) as its next
  // payload; false leaves the row out.
  virtual bool Add(std::vector<Value>& row) = 0;
  // The slices: the payloads by employee, each employee's in the order of
  // `order` (employee, payload number).
  virtual std::unique_ptr<EmployeeSlices> Finish(const std::vector<std::pair<std::int32_t, std::uint32_t>>& order) = 0;
  // A fresh builder of the same kind, for the reader of the next chunk.
  virtual std::unique_ptr<SliceBuilder> Another() const = 0;
};

// Calls fn(employee, from, to) for each run [from, to) of one employee's
// entries in `order`, so that each slice is sized once.
template <class Fn>
void ForEachEmployeeRun(const std::vector<std::pair<std::int32_t, std::uint32_t>>& order, Fn fn) {
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from + 1;
    while (to < order.size() && order[to].first == order[from].first) ++to;
    fn(order[from].first, from, to);
    from = to;
  }
}

// The record buffer a thread keeps from the chunk before for the next
// one: a chunk's records are about as many as the last chunk's, and a
// buffer allocated afresh for each chunk is met page by page again (the
// allocator gives a large one back to the system when it is freed). Kept up
// to kMostSpareRecordBytes, so that what stays does not follow the size of
// a selection read in one chunk.
inline constexpr std::size_t kMostSpareRecordBytes = std::size_t{8} << 20;

template <class Record>
std::vector<Record>& SpareRecords() {
  static thread_local std::vector<Record> spare;
  return spare;
}

// Keeps `records`' buffer as the thread's spare when it is the larger one.
template <class Record>
void KeepSpareRecords(std::vector<Record>& records) {
  std::vector<Record>& spare = SpareRecords<Record>();
  if (records.capacity() > spare.capacity() && records.capacity() * sizeof(Record) <= kMostSpareRecordBytes) {
    records.clear();
    spare = std::move(records);
  }
}

// One batch's records, each employee's together and in its statement's
// order, in one buffer: the chunk's records are not split into a list per
// employee, and an employee takes its own out of its range.
template <class Record>
class RecordSlices final : public EmployeeSlices {
 public:
  ~RecordSlices() override { KeepSpareRecords(records); }
  std::vector<Record> records;
  std::unordered_map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> byEmployee;  // [from, to) in records
};

// Decodes each row into a record as it comes; the rows' values are not kept.
template <class Record, class Decoder>
class RecordSliceBuilder final : public SliceBuilder {
 public:
  ~RecordSliceBuilder() override { KeepSpareRecords(records_); }
  void Begin(const std::vector<std::string>& names, db::Database* db) override {
    decoder_.emplace(names, db);
    if (records_.capacity() == 0) records_ = std::move(SpareRecords<Record>());
    records_.clear();
  }
  void Reserve(std::size_t rows) override { records_.reserve(rows); }
  bool Add(std::vector<Value>& row) override {
    Record record{};
    if (!(*decoder_)(row, record)) return false;
    records_.push_back(std::move(record));
    return true;
  }
  std::unique_ptr<EmployeeSlices> Finish(const std::vector<std::pair<std::int32_t, std::uint32_t>>& order) override {
    auto slices = std::make_unique<RecordSlices<Record>>();
    // The rows mostly come in the order wanted already: then the buffer is
    // taken as it is.
    bool inPlace = order.size() == records_.size();
    for (std::size_t k = 0; inPlace && k < order.size(); ++k) inPlace = order[k].second == k;
    if (inPlace) {
      slices->records = std::move(records_);
    } else {
      slices->records.reserve(order.size());
      for (const auto& [owner, payload] : order) slices->records.push_back(std::move(records_[payload]));
      KeepSpareRecords(records_);
    }
    records_ = {};
    ForEachEmployeeRun(order, [&](std::int32_t owner, std::size_t from, std::size_t to) {
      slices->byEmployee.emplace(owner, std::make_pair(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to)));
    });
    return slices;
  }
  std::unique_ptr<SliceBuilder> Another() const override { return std::make_unique<RecordSliceBuilder>(); }

 private:
  std::optional<Decoder> decoder_;
  std::vector<Record> records_;
};

}  // namespace run_prefetch_detail
}  // namespace kalvex
