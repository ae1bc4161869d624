// The one kind of list the system uses: a growable array that owns its items
// (TObCollection), its sorted variant with binary search over a key
// (TObSortedCollection) and a sorted list of short texts
// (TObShortstringCollection). Every cache and result list is a sorted
// collection with its own key.
//
// Ownership never leaks: items enter as std::unique_ptr and leave as
// std::unique_ptr; what the list holds it destroys. At() lends a plain
// pointer that stays valid while the item is in the list.
//
// Capacity grows linearly by Delta entries (Delta 0: never grows), exactly as
// the creator asked, so a list sized for its data never reallocates. Every
// operation checks before it changes anything: after a CollException the list
// is exactly as it was, and an item passed to a refused insertion still
// belongs to the caller (InsertOrFree destroys it instead).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvex {

class CollException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Error codes of the lists.
inline constexpr std::int32_t coIndexError = -1;  // index out of range
inline constexpr std::int32_t coOverflow = -2;    // full and Delta is 0
inline constexpr std::int32_t coUnderflow = -3;   // SetLimit below Count

// Raises CollException for the codes above with their German message; any
// other code is ignored.
void CollectionError(std::int32_t code, std::int32_t info);

// Ordinal comparison of byte strings: unsigned byte by byte, a prefix sorts
// first. Answers -1, 0 or 1. Keys built from binary values (dates) and
// UTF-8 texts both sort correctly this way ("ä" after "z").
inline int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);  // memcmp compares unsigned
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <class T>
class TObCollection {
 public:
  using Item = T;

  explicit TObCollection(std::int32_t aLimit = 0, std::int32_t aDelta = 0) : delta_(aDelta) { SetLimit(aLimit); }
  virtual ~TObCollection() {
    FreeAll();
    ::operator delete(items_);
  }

  TObCollection(const TObCollection&) = delete;
  TObCollection& operator=(const TObCollection&) = delete;
  TObCollection(TObCollection&& other) noexcept
      : items_(std::exchange(other.items_, nullptr)),
        limit_(std::exchange(other.limit_, 0)),
        delta_(other.delta_),
        count_(std::exchange(other.count_, 0)) {}
  TObCollection& operator=(TObCollection&& other) noexcept {
    if (this != &other) {
      FreeAll();
      ::operator delete(items_);
      items_ = std::exchange(other.items_, nullptr);
      limit_ = std::exchange(other.limit_, 0);
      delta_ = other.delta_;
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }

  std::int32_t Count() const { return count_; }
  std::int32_t Limit() const { return limit_; }
  std::int32_t Delta() const { return delta_; }

  // The item at index, lent to the caller.
  T* At(std::int32_t index) const {
    if (index < 0 || index >= count_) CollectionError(coIndexError, index);
    return items_[index];
  }

  // Takes the item at index out of the list; the caller owns it.
  [[nodiscard]] std::unique_ptr<T> AtDelete(std::int32_t index) {
    if (index < 0 || index >= count_) CollectionError(coIndexError, index);
    T* item = items_[index];
    std::copy(items_ + index + 1, items_ + count_, items_ + index);
    --count_;
    return std::unique_ptr<T>(item);
  }

  // Inserts at index (0..Count), growing by Delta when full. The item is
  // taken only on success; on an error it stays with the caller.
  void AtInsert(std::int32_t index, std::unique_ptr<T>&& item) {
    if (index < 0 || index > count_) CollectionError(coIndexError, index);
    if (count_ == limit_) {
      if (delta_ <= 0 || limit_ > INT32_MAX - delta_) CollectionError(coOverflow, 0);
      SetLimit(limit_ + delta_);
    }
    std::copy_backward(items_ + index, items_ + count_, items_ + count_ + 1);
    items_[index] = item.release();
    ++count_;
  }

  // Index of the very item (pointer identity), -1 when it is not held.
  virtual std::int32_t IndexOf(const T* item) const {
    for (std::int32_t i = 0; i < count_; ++i) {
      if (items_[i] == item) return i;
    }
    return -1;
  }

  // Appends; a sorted list puts the item at its key's place. Answers whether
  // the list took the item; when it did not, the caller still owns it.
  virtual bool Insert(std::unique_ptr<T>&& item) {
    AtInsert(count_, std::move(item));
    return true;
  }

  // As Insert, but an item the list does not take is destroyed. Answers the
  // item held, or nullptr when it was refused.
  T* InsertOrFree(std::unique_ptr<T> item) {
    T* raw = item.get();
    return Insert(std::move(item)) ? raw : nullptr;
  }

  // Takes the very item out of the list; the caller owns it. An item that the
  // list does not hold raises the index error with -1.
  [[nodiscard]] std::unique_ptr<T> Delete(const T* item) {
    const std::int32_t index = IndexOf(item);
    if (index < 0 || items_[index] != item) CollectionError(coIndexError, -1);
    return AtDelete(index);
  }

  // Takes every item out; the caller owns them. The capacity stays.
  [[nodiscard]] std::vector<std::unique_ptr<T>> DeleteAll() {
    std::vector<std::unique_ptr<T>> out;
    out.reserve(static_cast<std::size_t>(count_));
    for (std::int32_t i = 0; i < count_; ++i) out.emplace_back(items_[i]);
    count_ = 0;
    return out;
  }

  // Takes the very item out and destroys it.
  void DeleteAndFree(const T* item) { (void)Delete(item); }

  // Destroys every item, from index 0 upwards; the capacity stays.
  void FreeAll() {
    for (std::int32_t i = 0; i < count_; ++i) {
      delete items_[i];
      items_[i] = nullptr;
    }
    count_ = 0;
  }

  // Sets the capacity to exactly aLimit entries; below Count is an error.
  void SetLimit(std::int32_t aLimit) {
    if (aLimit < count_) CollectionError(coUnderflow, 0);
    if (aLimit == limit_) return;
    T** fresh = nullptr;
    if (aLimit > 0) {
      fresh = static_cast<T**>(::operator new(sizeof(T*) * static_cast<std::size_t>(aLimit)));
      std::copy(items_, items_ + count_, fresh);
    }
    ::operator delete(items_);
    items_ = fresh;
    limit_ = aLimit;
  }

  // Iteration over the held items in index order (lent pointers).
  T* const* begin() const { return items_; }
  T* const* end() const { return items_ + count_; }

 protected:
  T** items_ = nullptr;

 private:
  std::int32_t limit_ = 0;
  std::int32_t delta_ = 0;
  std::int32_t count_ = 0;
};

// The binary search of the sorted lists, over any store that answers the
// key at an index: whether an item with an equal key exists; index: without
// duplicates that item's position, with duplicates the first of the equal
// items, else the position where the key belongs. Lists that hold their
// items by value share it, so that every list places items alike, also
// while a changed key has left the order.
template <class KeyAt, class Key, class Compare>
bool SortedSearch(std::int32_t count, const KeyAt& keyAt, const Key& key, const Compare& compare, bool duplicates,
                  std::int32_t& index) {
  std::int32_t lo = 0;
  std::int32_t hi = count - 1;
  bool found = false;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const int c = compare(keyAt(mid), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (!duplicates) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// A list kept in key order. KeyPolicy supplies
//   static <key or const key&> KeyOf(const T& item);
//   static int Compare(const Key& a, const Key& b);  // <0, 0, >0
// Without Duplicates an item whose key is already present is refused; with
// Duplicates a new item goes in front of the items with an equal key.
template <class T, class KeyPolicy>
class TObSortedCollection : public TObCollection<T> {
  using Base = TObCollection<T>;

 public:
  using Key = std::remove_cvref_t<decltype(KeyPolicy::KeyOf(std::declval<const T&>()))>;

  explicit TObSortedCollection(std::int32_t aLimit = 0, std::int32_t aDelta = 0) : Base(aLimit, aDelta) {}

  bool Duplicates() const { return duplicates_; }
  void SetDuplicates(bool value) { duplicates_ = value; }

  static decltype(auto) KeyOf(const T& item) { return KeyPolicy::KeyOf(item); }
  static int Compare(const Key& a, const Key& b) { return KeyPolicy::Compare(a, b); }

  // Whether an item with an equal key exists. index: without Duplicates the
  // position of that item, with Duplicates the first of the equal items,
  // when none is found the position where the key belongs.
  bool Search(const Key& key, std::int32_t& index) const {
    return SortedSearch(
        this->Count(), [this](std::int32_t i) -> decltype(auto) { return KeyPolicy::KeyOf(*this->items_[i]); }, key,
        [](const Key& a, const Key& b) { return KeyPolicy::Compare(a, b); }, duplicates_, index);
  }

  // The first item with the key, lent; nullptr when none.
  T* Find(const Key& key) const {
    std::int32_t index = 0;
    return Search(key, index) ? this->items_[index] : nullptr;
  }

  bool Insert(std::unique_ptr<T>&& item) override {
    std::int32_t index = 0;
    if (Search(KeyPolicy::KeyOf(*item), index) && !duplicates_) return false;
    this->AtInsert(index, std::move(item));
    return true;
  }

  // Index of the very item: found by its key, then among the equal keys by
  // identity. -1 when the list does not hold this item.
  std::int32_t IndexOf(const T* item) const override {
    if (item == nullptr) return -1;
    std::int32_t index = 0;
    if (!Search(KeyPolicy::KeyOf(*item), index)) return -1;
    for (std::int32_t i = index; i < this->Count(); ++i) {
      if (this->items_[i] == item) return i;
      if (KeyPolicy::Compare(KeyPolicy::KeyOf(*this->items_[i]), KeyPolicy::KeyOf(*item)) != 0) break;
    }
    return -1;
  }

  // Takes the first item with the key out of the list; the caller owns it.
  // nullptr when no item has the key.
  [[nodiscard]] std::unique_ptr<T> DeleteByKey(const Key& key) {
    std::int32_t index = 0;
    if (!Search(key, index)) return nullptr;
    return this->AtDelete(index);
  }

 private:
  bool duplicates_ = false;
};

struct ShortstringKey {
  static std::string_view KeyOf(const std::string& s) { return s; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

// A sorted list of short texts, ordered by their bytes.
class TObShortstringCollection : public TObSortedCollection<std::string, ShortstringKey> {
 public:
  using TObSortedCollection::TObSortedCollection;
  using TObSortedCollection::Insert;
  // Inserts a copy of the text, cut to a short text's 255 characters.
  bool Insert(std::string_view text);
};

}  // namespace kalvex
