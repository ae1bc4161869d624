// A sorted list that holds its records by value in one vector: the time
// sections and evaluation lines of a day. Dozens of them live per day and
// the steps insert, remove and re-insert them all the time, so a pointer per
// record would cost an allocation each.
//
// Insert places come from the same binary search as the sorted collections
// (SortedSearch, common/core/collections.h). The steps change a record's
// times without moving it, so the list may leave key order for a while; the
// search then lands where the collection's would, not where a search over a
// sorted range would.
//
// Indexes are checked (CollException). A reference or index into the list
// is valid only until the next insert or removal.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/core/collections.h"

namespace kalvex {

// KeyPolicy supplies static Key KeyOf(const T&) and int Compare(Key, Key).
template <class T, class KeyPolicy>
class SortedValueList {
 public:
  using Key = std::remove_cvref_t<decltype(KeyPolicy::KeyOf(std::declval<const T&>()))>;

  // capacity: reserved at the first insert, so an unused day costs nothing.
  SortedValueList(std::int32_t capacity, bool duplicates) : capacity_(capacity), duplicates_(duplicates) {}

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  bool Duplicates() const { return duplicates_; }

  T& At(std::int32_t index) {
    Check(index);
    return items_[static_cast<std::size_t>(index)];
  }
  const T& At(std::int32_t index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)];
  }
  T& First() { return At(0); }
  T& Last() { return At(Count() - 1); }

  // As TObSortedCollection::Search over the stored keys.
  bool Search(const Key& key, std::int32_t& index) const {
    return SortedSearch(
        Count(), [this](std::int32_t i) -> decltype(auto) { return KeyPolicy::KeyOf(items_[static_cast<std::size_t>(i)]); },
        key, [](const Key& a, const Key& b) { return KeyPolicy::Compare(a, b); }, duplicates_, index);
  }

  // Inserts at the key's place; with duplicates in front of the equal keys.
  // Without duplicates a record whose key is present is refused (dropped):
  // answers -1, else the index it went to. A record handed over is moved
  // into its place once, not first into a parameter of its own, so it must
  // not be one the list holds (the insert shifts it).
  std::int32_t Insert(T&& item) {
#ifndef NDEBUG
    if (Holds(item)) throw std::logic_error("SortedValueList: a record the list holds is handed over to its own insert");
#endif
    return Place(std::move(item));
  }
  std::int32_t Insert(const T& item) { return Place(item); }

  // Takes the record at index out of the list.
  T Remove(std::int32_t index) {
    Check(index);
    T item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
  }

  void Clear() { items_.clear(); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  template <class Item>
  std::int32_t Place(Item&& item) {
    std::int32_t index = 0;
    if (Search(KeyPolicy::KeyOf(item), index) && !duplicates_) return -1;
    if (items_.capacity() == 0) items_.reserve(static_cast<std::size_t>(capacity_));
    items_.insert(items_.begin() + index, std::forward<Item>(item));
    return index;
  }

  bool Holds(const T& item) const {
    return !items_.empty() && &item >= items_.data() && &item < items_.data() + items_.size();
  }

  void Check(std::int32_t index) const {
    if (index < 0 || index >= Count()) CollectionError(coIndexError, index);
  }

  std::vector<T> items_;
  std::int32_t capacity_;
  bool duplicates_;
};

}  // namespace kalvex
