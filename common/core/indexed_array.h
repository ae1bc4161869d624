// A fixed-size array indexed from Lo to Hi, as the records number their
// sections (1..10), value entries (1..50) or weekdays (0..6). Every access is
// checked: an index outside the bounds throws std::out_of_range and never
// touches memory past the end.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace kalvex {

[[noreturn]] inline void ThrowIndexOutOfBounds(int index, int lo, int hi) {
  throw std::out_of_range("Index " + std::to_string(index) + " außerhalb des Bereichs " + std::to_string(lo) + ".." +
                          std::to_string(hi));
}

template <class T, int Lo, int Hi>
class IndexedArray {
  static_assert(Lo <= Hi);

 public:
  static constexpr int Low = Lo;
  static constexpr int High = Hi;
  static constexpr std::size_t Size = static_cast<std::size_t>(Hi - Lo + 1);

  T& operator[](int index) { return items_[Offset(index)]; }
  const T& operator[](int index) const { return items_[Offset(index)]; }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const IndexedArray&, const IndexedArray&) = default;

 private:
  static std::size_t Offset(int index) {
    if (index < Lo || index > Hi) ThrowIndexOutOfBounds(index, Lo, Hi);
    return static_cast<std::size_t>(index - Lo);
  }
  std::array<T, Size> items_{};
};

}  // namespace kalvex
