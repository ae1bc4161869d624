// The text of an evaluation line: empty, or a text its result keeps.
//
// The steps copy, insert and remove lines all the time, and a day's list
// shifts its lines as plain bytes; a line therefore holds no text of its
// own, only a pointer to one in its result's text store
// (tErgebnis_PZE_Vorstufe::SetLineText). The rule: a line's text lives
// while its result lives and until the result is built again (Create), which
// hands the store's texts to the next employee. A line kept beyond that
// must copy the text out first. Debug builds check the rule on every read:
// each text taken from the store carries a serial number that is never used
// again, Create gives the store's texts new ones, and a line from a build
// before no longer matches its text's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/debug_check.h"

namespace kalvex {

// One text of a result's store. Its serial (Debug builds only) changes
// whenever the store hands it out anew and when the result is built again.
struct StoredLineText {
  std::string text;
  std::uint64_t serial = 0;
};

class LineText {
 public:
  LineText() = default;
  // The store's text as it is now; the store sets it.
  explicit LineText(const StoredLineText& stored) : stored_(&stored) {
#ifndef NDEBUG
    serial_ = stored.serial;
#endif
  }

  std::string_view View() const {
    if (stored_ == nullptr) return {};
#ifndef NDEBUG
    KALVEX_CHECK_RULE(stored_->serial == serial_,
                      "LineText: a line's text is read after its result was built again");
#endif
    return stored_->text;
  }
  std::string Str() const { return std::string(View()); }
  bool empty() const { return View().empty(); }
  operator std::string_view() const { return View(); }  // NOLINT: implicit on purpose

  friend bool operator==(const LineText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const LineText& a, const char* b) { return a.View() == std::string_view(b); }
  friend bool operator==(const LineText& a, const std::string& b) { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const LineText& t) { return out << t.View(); }

 private:
  const StoredLineText* stored_ = nullptr;
#ifndef NDEBUG
  // The serial the text had when the line took it; only the Debug check
  // reads it, and without it a line is 128 bytes, two cache lines, not 136.
  std::uint64_t serial_ = 0;
#endif
};

}  // namespace kalvex
