// Table access answers an ordinary database failure by its result alone
// (false) and says so in one throttled trace line naming the function. A
// broken rule under such a function is no failure to answer: it ends a
// Debug program with the rule's text, and a test that breaks it on purpose
// sees it thrown on rather than read as "update failed".
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/tree/proj_status_io.h"
#include "platform/db/database.h"
#include "platform/db/held_reads.h"
#include "platform/debug_check.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"
#include "tests/model/tree/tree_test_db.h"

namespace kalvex {
namespace {

class FailureByResultTest : public testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (IsSkipped()) return;
    root = AddRoot();
    order = AddNode("A", AddLevel(1), root, 1);
    FailureByResultThrottle().Reset();
    previousSink_ = SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
  }
  void TearDown() override {
    SetTraceSink(previousSink_);
    FailureByResultThrottle().Reset();
    db::held_reads::Clear();
    TreeDbTest::TearDown();
  }

  std::vector<std::string> TracesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : traces)
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }

  tProject_BDE Node() {
    tProject_BDE node;
    EXPECT_TRUE(ReadProjectBDE(node, order));
    node.Status = 1;
    return node;
  }

  std::int32_t root = 0;
  std::int32_t order = 0;
  std::vector<std::string> traces;

 private:
  TraceSink previousSink_;
};

// The table is gone (a database of another version, say): each insert
// answers false as before; the first one writes one line naming the
// function and the engine's error, the next within the minute none.
TEST_P(FailureByResultTest, ADatabaseFailureAnswersFalseWithOneLineNamingTheFunction) {
  Exec("DROP TABLE tbl_to_report");
  tExportEvent_BDE event;
  event.Clear();
  event.ProjID = order;
  EXPECT_FALSE(event.Insert(nullptr));
  EXPECT_FALSE(event.Insert(nullptr));
  const std::vector<std::string> lines = TracesWith("tExportEvent_BDE::Insert failed: ");
  ASSERT_EQ(lines.size(), 1u) << (traces.empty() ? std::string() : traces.front());
  EXPECT_NE(lines.front().find("tbl_to_report"), std::string::npos) << lines.front();
}

// The write under the former catch-all breaks the held-reads rule.
TEST_P(FailureByResultTest, ABrokenRuleUnderTheFunctionIsThrownOnNotAnsweredFalse) {
  if (!kDebugChecks) GTEST_SKIP() << "the rules are checked in Debug builds only";
  tProject_BDE node = Node();
  const RuleThrowScope breaksRules;
  db::held_reads::Note(Data().Conn(), "SELECT RecNo, Status FROM tbl_proj_level WHERE OwnerID = :o");
  EXPECT_THROW(UpdateProjectBDE(node, order), RuleBroken);
  EXPECT_TRUE(TracesWith("UpdateProjectBDE failed").empty());
}

TEST_P(FailureByResultTest, ABrokenRuleUnderTheFunctionEndsTheProgramWithItsText) {
  if (!kDebugChecks) GTEST_SKIP() << "the rules are checked in Debug builds only";
  tProject_BDE node = Node();
  // The child writes nothing on the connections it shares with this
  // process: the check comes before a statement is sent.
  EXPECT_DEATH(
      {
        db::held_reads::Note(Data().Conn(), "SELECT RecNo, Status FROM tbl_proj_level WHERE OwnerID = :o");
        UpdateProjectBDE(node, order);
      },
      "rule broken: held reads: a write to table tbl_proj_level");
}

KALVEX_INSTANTIATE_DB_TEST(FailureByResultTest);

}  // namespace
}  // namespace kalvex
