// A wage-type number as the evaluation lines carry it: at most 10
// characters, held inline so that copying, comparing and moving a line never
// touches the heap, and its handle.
//
// Handles: every text gets one number for the life of the process, the same
// for the same bytes on every thread, 0 for the empty text. A number takes
// its handle when its text is assigned, so lines compare and look up their
// wage types by handle; the text stays what the lines show and store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kalvex {

using WageTypeHandle = std::uint32_t;

// The handle of a text, of its first 10 bytes as WageTypeNumber keeps them;
// 0 for "".
WageTypeHandle WageTypeHandleOf(std::string_view text);

class WageTypeNumber {
 public:
  static constexpr std::size_t kMaxLength = 10;

  WageTypeNumber() = default;
  // The first 10 bytes of the text: wage-type numbers are digits.
  explicit WageTypeNumber(std::string_view text) { Assign(text); }
  WageTypeNumber& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  WageTypeNumber& operator=(const std::string& text) { return *this = std::string_view(text); }
  WageTypeNumber& operator=(const char* text) { return *this = std::string_view(text); }

  void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), kMaxLength));
    std::memcpy(chars_, text.data(), length_);
    handle_ = WageTypeHandleOf(View());
  }
  // The same with the text's handle known already (WageTypeHandleOf(text)).
  void Assign(std::string_view text, WageTypeHandle handle) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), kMaxLength));
    std::memcpy(chars_, text.data(), length_);
    handle_ = handle;
  }
  void Clear() {
    length_ = 0;
    handle_ = 0;
  }

  bool empty() const { return length_ == 0; }
  std::size_t size() const { return length_; }
  std::string_view View() const { return {chars_, length_}; }
  std::string Str() const { return std::string(View()); }
  operator std::string_view() const { return View(); }  // NOLINT: implicit on purpose
  WageTypeHandle Handle() const { return handle_; }

  // Equal handles are equal texts.
  friend bool operator==(const WageTypeNumber& a, const WageTypeNumber& b) { return a.handle_ == b.handle_; }
  friend bool operator==(const WageTypeNumber& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const WageTypeNumber& a, const std::string& b) { return a.View() == b; }
  friend bool operator==(const WageTypeNumber& a, const char* b) { return a.View() == b; }

 private:
  char chars_[kMaxLength] = {};
  std::uint8_t length_ = 0;
  WageTypeHandle handle_ = 0;
};

}  // namespace kalvex
