// Checks of the rules that fast paths keep, on in Debug builds only.
//
// A cache or a guess is right only under a rule (a place is valid while
// the names it was found for stay, a field guessed must be the one a
// search finds). Each such rule is written once beside its data, and a
// Debug build compares the fast answer with the plain one on every use:
//
//   KALVEX_CHECK_RULE(guess == ColumnIndex(names, name), "FieldGuess: ...");
//
// A broken rule stops the program with the rule's text on standard error,
// as a failed assert does: the many paths that catch an error to answer
// "failed" or "no rows" would otherwise read a broken rule as just that.
// Only while a RuleThrowScope is alive (the tests that break a rule on
// purpose, to see that its check fires) does it throw RuleBroken instead,
// which is no DbError. In a Release build (NDEBUG) the condition is not
// evaluated.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kalvex {

#ifdef NDEBUG
inline constexpr bool kDebugChecks = false;
#else
inline constexpr bool kDebugChecks = true;
#endif

// A fast path's rule did not hold: its answer differed from the plain one.
class RuleBroken : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace detail {
// Process-wide, not per thread: a rule may break on a worker or I/O thread
// that the test which broke it does not run on.
inline std::atomic<int>& RuleThrowScopes() {
  static std::atomic<int> scopes{0};
  return scopes;
}
}  // namespace detail

// While alive, a broken rule throws RuleBroken instead of stopping the
// program. For tests only.
class RuleThrowScope {
 public:
  RuleThrowScope() { ++detail::RuleThrowScopes(); }
  ~RuleThrowScope() { --detail::RuleThrowScopes(); }
  RuleThrowScope(const RuleThrowScope&) = delete;
  RuleThrowScope& operator=(const RuleThrowScope&) = delete;
};

// Stops the program with `text`, or throws it inside a RuleThrowScope.
[[noreturn]] inline void BreakRule(const std::string& text) {
  if (detail::RuleThrowScopes().load() > 0) throw RuleBroken(text);
  std::fprintf(stderr, "Kalvex: rule broken: %s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}

[[noreturn]] inline void ThrowRuleBroken(const char* rule, const char* file, int line) {
  BreakRule(std::string(rule) + " (" + file + ":" + std::to_string(line) + ")");
}

}  // namespace kalvex

// Checks `condition` in Debug builds; `rule` names the cache and the rule
// it keeps. The condition must have no effect of its own.
#define KALVEX_CHECK_RULE(condition, rule)                                           \
  do {                                                                               \
    if constexpr (::kalvex::kDebugChecks) {                                          \
      if (!(condition)) [[unlikely]]                                                 \
        ::kalvex::ThrowRuleBroken(rule, __FILE__, __LINE__);                         \
    }                                                                                \
  } while (false)
