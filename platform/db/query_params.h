// A query's named parameters: their values by name, as ParamByName sets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace kalvex::db {

struct QueryTestAccess;

// A query's parameters by lower-cased name, in the order they were first
// set. A parameter's value stays where it is while others are added (a
// reference from ParamByName holds until ClearParams or ClearSQL).
class QueryParams {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::deque<Entry>::const_iterator;

  QueryParams() = default;
  QueryParams(const QueryParams& other)
      : entries_(other.entries_), spelled_(other.spelled_), count_(other.count_), names_(other.names_) {
    Index();
  }
  QueryParams& operator=(const QueryParams& other) {
    if (this == &other) return *this;
    entries_ = other.entries_;
    spelled_ = other.spelled_;
    count_ = other.count_;
    names_ = other.names_;
    Index();
    return *this;
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.begin() + static_cast<std::ptrdiff_t>(count_); }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The parameter of that (lower-case) name, or end().
  const_iterator find(std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (at_[i]->first == name) return entries_.begin() + static_cast<std::ptrdiff_t>(i);
    }
    return end();
  }

 private:
  friend class Query;
  friend class ParamSlots;
  friend class ParamGuess;
  friend struct QueryTestAccess;
  // The first count_ entries are the parameters; the ones after them are
  // left from earlier ones, kept for their storage.
  std::deque<Entry> entries_;
  // Each of entries_, reached without the deque's arithmetic.
  std::vector<Entry*> at_;
  // Each entry's name as a caller spelled it: the same name, case ignored,
  // but compared with the next caller's word by word, where the lower-case
  // one would differ at the first capital and be compared letter by letter.
  std::vector<std::string> spelled_;
  std::size_t count_ = 0;
  // Changes whenever an entry gets another name. While it stays, each of
  // the first count_ entries has the name it had: a parameter found at
  // entry i is still there as long as count_ > i.
  std::uint64_t names_ = 0;

  void Index() {
    at_.clear();
    for (Entry& entry : entries_) at_.push_back(&entry);
  }
};

}  // namespace kalvex::db
