// Walkers for the records' column lists in tests: Filler gives every column
// field a value of its own, Dumper writes "column=value" lines, so a round
// trip through insert and reader compares field for field by name.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/basefunc.h"
#include "platform/datetime.h"

namespace kalvex::testing {

// Walks the columns of a settings record with two interchangeable visitors that offer the same
// method names, so one column list serves both. Filler writes values derived from a running
// counter into the fields, and Dumper turns the fields into text lines. A round trip test fills a
// record, stores it, reads it into a second one and compares the two dumps as strings. Since the
// values depend on the counter, they follow from the order in which the columns are visited.
class Filler {
 public:
  // odd: which half of the Booleans is set, so two fills cover both values.
  Filler(bool odd, std::vector<std::string> wageTypes = {}, std::vector<std::int32_t> weekRules = {})
      : odd_(odd), wageTypes_(std::move(wageTypes)), weekRules_(std::move(weekRules)) {}

  // Small enough for the narrowest integer column (a byte).
  void Int(const char*, std::int32_t& f) { f = Next() % 250 + 1; }
  // The factor takes the value past 32 bits from the third column on (3,000,000,021), so a column
  // or conversion that is too narrow shows up.
  void Int64(const char*, std::int64_t& f) { f = std::int64_t{Next()} * 1'000'000'007LL; }
  template <class T>
  void Unsigned(const char*, T& f) {
    // At most 200, which still fits an unsigned byte.
    f = static_cast<T>(Next() % 200 + 1);
  }
  // With odd set, the columns at odd counter values become true; without it, those at even values
  // do.
  void Bool(const char*, bool& f) { f = (Next() % 2 == 1) == odd_; }
  void BoolOr(const char* c, bool& f, bool) { Bool(c, f); }
  void Text(const char*, std::string& f, std::size_t colLen, std::size_t = kShortStrMax) {
    // The non-ASCII ending also exercises the character encoding, and the cut keeps the text
    // within the column length.
    f = CutShortStr(std::to_string(Next()) + "äß", colLen);
  }
  // A quarter is exact in binary, so storing it adds no rounding error.
  void Double(const char*, double& f) { f = Next() + 0.25; }
  void DateTime(const char*, TDateTime& f) {
    const int n = Next();
    // The day stops at 28, which makes it valid in any month. Counter 61 gives 1991-02-06
    // 13:01:07.
    f = EncodeDate(1990 + n % 60, 1 + n % 12, 1 + n % 28) + EncodeTime(n % 24, n % 60, (n * 7) % 60, 0);
  }
  void Time(const char*, TDateTime& f) {
    const int n = Next();
    f = EncodeTime(n % 24, n % 60, (n * 7) % 60, 0);
  }
  template <class D>
  void ObDate(const char*, D& f) {
    const int n = Next();
    f.SetDate(static_cast<std::uint16_t>(1 + n % 28), static_cast<std::uint16_t>(1 + n % 12),
              static_cast<std::uint16_t>(1990 + n % 60));
  }
  template <class T>
  void ObTime(const char*, T& f) {
    const int n = Next();
    f.SetTime(static_cast<std::uint16_t>(n % 24), static_cast<std::uint16_t>(n % 60),
              static_cast<std::uint16_t>((n * 7) % 60));
  }
  void WageType(const char*, std::string& f) {
    const int n = Next();
    // The counter moves on even when the list is empty, so the columns that follow get the same
    // values either way. With four wage types, counter 6 picks index 2.
    f = wageTypes_.empty() ? std::string() : wageTypes_[static_cast<std::size_t>(n) % wageTypes_.size()];
  }
  void WeekRule(const char*, std::int32_t& f) {
    const int n = Next();
    f = weekRules_.empty() ? 0 : weekRules_[static_cast<std::size_t>(n) % weekRules_.size()];
  }
  void Minutes(const char*, std::int32_t& f) { f = Next() * 15; }

 private:
  // Starts at 1, so a counter value is never 0 and differs from an unset number.
  int Next() { return ++n_; }
  int n_ = 0;
  bool odd_;
  std::vector<std::string> wageTypes_;
  std::vector<std::int32_t> weekRules_;
};

class Dumper {
 public:
  void Int(const char* c, std::int32_t f) { out_ << c << '=' << f << '\n'; }
  void Int64(const char* c, std::int64_t f) { out_ << c << '=' << f << '\n'; }
  template <class T>
  void Unsigned(const char* c, T f) {
    // Widened because a stream would print a byte-sized type as a character.
    out_ << c << '=' << static_cast<std::uint64_t>(f) << '\n';
  }
  void Bool(const char* c, bool f) { out_ << c << '=' << (f ? "true" : "false") << '\n'; }
  void BoolOr(const char* c, bool f, bool) { Bool(c, f); }
  void Text(const char* c, const std::string& f, std::size_t, std::size_t = kShortStrMax) {
    out_ << c << "='" << f << "'\n";
  }
  void Double(const char* c, double f) { out_ << c << '=' << f << '\n'; }
  void DateTime(const char* c, TDateTime f) { out_ << c << '=' << FormatIsoDateTime(f) << '\n'; }
  void Time(const char* c, TDateTime f) { out_ << c << '=' << FormatIsoTime(f) << '\n'; }
  template <class D>
  void ObDate(const char* c, const D& f) {
    out_ << c << '=' << f.GetDateStr(10) << '\n';
  }
  template <class T>
  void ObTime(const char* c, const T& f) {
    out_ << c << '=' << f.Hour << ':' << f.Minute << ':' << f.Second << '\n';
  }
  void WageType(const char* c, const std::string& f) { out_ << c << "='" << f << "'\n"; }
  void WeekRule(const char* c, std::int32_t f) { Int(c, f); }
  void Minutes(const char* c, std::int32_t f) { Int(c, f); }

  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// The dump of a record by its column list.
template <class R, class Visit>
std::string Dump(const R& record, Visit visit) {
  Dumper d;
  visit(record, d);
  return d.Text();
}

}  // namespace kalvex::testing
