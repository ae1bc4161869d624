// Checks of the rules that fast paths keep, on in Debug builds only.
//
// A cache or a guess is right only under a rule (a place is valid while
// the names it was found for stay, a field guessed must be the one a
// search finds). Each such rule is written once beside its data, and a
// Debug build compares the fast answer with the plain one on every use:
//
//   KALVEX_CHECK_RULE(guess == ColumnIndex(names, name), "FieldGuess: ...");
//
// A broken rule throws RuleBroken, which is no DbError: the paths that
// catch database errors to fall back to a plain read do not swallow it.
// In a Release build (NDEBUG) the condition is not evaluated.
#pragma once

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

[[noreturn]] inline void ThrowRuleBroken(const char* rule, const char* file, int line) {
  throw RuleBroken(std::string(rule) + " (" + file + ":" + std::to_string(line) + ")");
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
