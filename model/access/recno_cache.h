// A master-data cache: the rows of a table sorted by their Nummer (the first
// row read of each Nummer, as the table look-up by Nummer answers it) and
// every row read indexed by its RecNo. Two rows may share a Nummer; the
// second index keeps the later ones reachable, so a look-up by RecNo finds
// every row of the table, as the table itself would.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/core/collections.h"

namespace kalvex {

template <class T, class KeyPolicy>
class RecNoIndexedCache : public TObSortedCollection<T, KeyPolicy> {
  using Base = TObSortedCollection<T, KeyPolicy>;

 public:
  using Base::Base;

  // Takes a row read from the table (its RecNo set). Answers whether it is
  // the row for its Nummer; a later row of the same Nummer is kept for the
  // look-ups by RecNo only.
  bool Add(std::unique_ptr<T> item) {
    const std::int32_t recNo = item->RecNo;
    T* raw = item.get();
    if (Base::Insert(std::move(item))) {
      byRecNo_[recNo] = raw;
      return true;
    }
    // Insert refused the row, which stays with us.
    byRecNo_[recNo] = raw;
    shadowed_.push_back(std::move(item));
    return false;
  }

  // The row with that RecNo, lent; nullptr when the cache holds none.
  const T* FindRecNo(std::int32_t recNo) const {
    const auto it = byRecNo_.find(recNo);
    return it == byRecNo_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::int32_t, T*> byRecNo_;
  std::vector<std::unique_ptr<T>> shadowed_;  // rows whose Nummer an earlier row has
};

}  // namespace kalvex
