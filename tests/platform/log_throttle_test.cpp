#include "platform/log_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/debug_check.h"
#include "platform/trace.h"

namespace kalvex {
namespace {

using std::chrono::seconds;

TEST(LogThrottle, OneLinePerKeyAndIntervalWithTheHeldBackCount) {
  LogThrottle throttle(seconds(60));
  auto now = LogThrottle::Clock::now();
  throttle.SetClock([&now] { return now; });

  EXPECT_EQ(throttle.Admit("a"), std::optional<std::size_t>(0));
  EXPECT_EQ(throttle.Admit("b"), std::optional<std::size_t>(0));  // keys apart
  now += seconds(59);
  EXPECT_EQ(throttle.Admit("a"), std::nullopt);
  EXPECT_EQ(throttle.Admit("a"), std::nullopt);
  // The interval counts from the line written, not from the held ones.
  now += seconds(1);
  EXPECT_EQ(throttle.Admit("a"), std::optional<std::size_t>(2));
  EXPECT_EQ(throttle.Admit("a"), std::nullopt);
  now += seconds(60);
  EXPECT_EQ(throttle.Admit("a"), std::optional<std::size_t>(1));

  throttle.Reset();
  EXPECT_EQ(throttle.Admit("a"), std::optional<std::size_t>(0));
}

TEST(LogThrottle, ManyKeysAreForgottenRatherThanKept) {
  LogThrottle throttle(seconds(60), 3);
  for (const char* key : {"a", "b", "c"}) EXPECT_TRUE(throttle.Admit(key));
  EXPECT_FALSE(throttle.Admit("a"));
  // A fourth key clears the table: "a" may write again at once.
  EXPECT_TRUE(throttle.Admit("d"));
  EXPECT_TRUE(throttle.Admit("a"));
  EXPECT_FALSE(throttle.Admit("d"));
}

// One line per function and minute, naming both; the next says how many
// were held back. A broken rule is thrown on, never written as a failure.
TEST(LogThrottle, FailureByResultWritesOneLinePerFunctionAndPassesABrokenRule) {
  std::vector<std::string> lines;
  const TraceSink previous = SetTraceSink([&lines](std::string_view line) { lines.emplace_back(line); });
  LogThrottle& throttle = FailureByResultThrottle();
  throttle.Reset();
  auto now = LogThrottle::Clock::now();
  throttle.SetClock([&now] { return now; });

  const std::runtime_error gone("Verbindung verloren");
  LogFailureByResult("ReadA", gone);
  LogFailureByResult("ReadA", gone);
  LogFailureByResult("ReadB", gone);
  now += seconds(60);
  LogFailureByResult("ReadA", gone);
  EXPECT_THROW(LogFailureByResult("ReadA", RuleBroken("a rule")), RuleBroken);

  throttle.SetClock(nullptr);
  throttle.Reset();
  SetTraceSink(previous);
  EXPECT_EQ(lines, (std::vector<std::string>{"ReadA failed: Verbindung verloren", "ReadB failed: Verbindung verloren",
                                             "ReadA failed: Verbindung verloren (1 more in the last minute)"}));
}

// The site that keeps a failure goes on by its result, so a hook that
// throws must neither reach it nor cost the failure's own line.
TEST(LogThrottle, AThrowingKeptFailureHookReachesNoKeptSite) {
  std::vector<std::string> lines;
  const TraceSink previous = SetTraceSink([&lines](std::string_view line) { lines.emplace_back(line); });
  FailureByResultThrottle().Reset();
  int told = 0;
  SetKeptFailureHook([&told](const std::exception&) {
    ++told;
    throw std::runtime_error("no thread for the reconnect");
  });
  EXPECT_NO_THROW(LogFailureByResult("ReadFlags", std::runtime_error("Verbindung verloren")));
  SetKeptFailureHook([](const std::exception&) { throw 42; });
  EXPECT_NO_THROW(LogFailureByResult("ReadList", std::runtime_error("Verbindung verloren")));
  SetKeptFailureHook({});
  FailureByResultThrottle().Reset();
  SetTraceSink(previous);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"Kept-failure hook failed: no thread for the reconnect",
                                             "ReadFlags failed: Verbindung verloren",
                                             "Kept-failure hook failed: unknown error",
                                             "ReadList failed: Verbindung verloren"}));
}

}  // namespace
}  // namespace kalvex
