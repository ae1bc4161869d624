// Random inserts and deletes in a random order tree: after every step the
// nested set must agree with the owner links. Also two writers inserting
// below one parent at the same time.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/query.h"
#include "tests/schema/sql/production_fixture.h"

namespace kalvex::testing {
namespace {

// Compares two descriptions of the same tree, the owner links and the numbered bounds, while rows
// are inserted and deleted at random and by two sessions at once. LoadTree reads the rows and
// Consistent rebuilds the descendants of each node both ways. Numbering itself is left to the
// database, as the tests write no bounds on the nodes they add.
class NestedSetTest : public ProductionDbTest {
 protected:
  struct Row {
    std::int64_t recNo = 0, owner = 0, lft = 0, rgt = 0;
  };

  std::vector<Row> LoadTree() {
    db::Query q(Data());
    q.SetSQL("SELECT RecNo, OwnerID, Set_LFT, Set_RGT FROM tbl_proj_level");
    q.Open();
    std::vector<Row> rows;
    for (; !q.Eof(); q.Next()) {
      // A missing bound is recorded as a failure and then read as 0. With both missing, the node
      // also fails the check that lft is below rgt.
      EXPECT_FALSE(q.Field(2).IsNull() || q.Field(3).IsNull()) << "node " << q.Field(0).AsInt64() << " unnumbered";
      rows.push_back({q.Field(0).AsInt64(), q.Field(1).AsInt64(), VarAsInt64Def(q.Field(2), 0),
                      VarAsInt64Def(q.Field(3), 0)});
    }
    return rows;
  }

  // Bounds are exactly 1..2n, each once, and every node's descendants by
  // the owner links are exactly the rows between its bounds.
  ::testing::AssertionResult Consistent(std::int64_t root) {
    // Takes a fresh snapshot on each call. It needs at least one row, which holds here because the
    // root is never deleted.
    const std::vector<Row> rows = LoadTree();
    std::set<std::int64_t> bounds;
    std::map<std::int64_t, std::vector<std::int64_t>> children;
    for (const Row& r : rows) {
      bounds.insert(r.lft);
      bounds.insert(r.rgt);
      // The root is kept out of the child lists, so whatever its owner field holds, it cannot turn
      // up as a descendant.
      if (r.recNo != root) children[r.owner].push_back(r.recNo);
      if (r.lft >= r.rgt) return ::testing::AssertionFailure() << "node " << r.recNo << " has lft >= rgt";
    }
    const std::int64_t n = static_cast<std::int64_t>(rows.size());
    // The set drops duplicates, so 2n different values with 1 as the lowest and 2n as the highest
    // can only be the full range. Three nodes must yield exactly 1 to 6.
    if (static_cast<std::int64_t>(bounds.size()) != 2 * n || *bounds.begin() != 1 || *bounds.rbegin() != 2 * n) {
      return ::testing::AssertionFailure() << "bounds are not 1.." << 2 * n << " each once";
    }
    for (const Row& r : rows) {
      std::set<std::int64_t> byOwner, stack{r.recNo};
      std::vector<std::int64_t> todo{r.recNo};
      // Walks down the owner links without recursion. A node is queued only when it is new in
      // byOwner, so the walk ends even if the links form a circle.
      while (!todo.empty()) {
        const std::int64_t id = todo.back();
        todo.pop_back();
        for (std::int64_t c : children[id])
          if (byOwner.insert(c).second) todo.push_back(c);
      }
      // The strict comparison leaves out the node itself. For a parent at 2..7 with children at
      // 3..4 and 5..6, the left bounds 3 and 5 qualify.
      std::set<std::int64_t> byBounds;
      for (const Row& o : rows)
        if (o.lft > r.lft && o.lft < r.rgt) byBounds.insert(o.recNo);
      if (byOwner != byBounds) {
        return ::testing::AssertionFailure() << "descendants of " << r.recNo << " differ: " << byOwner.size()
                                             << " by owner, " << byBounds.size() << " by bounds";
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_P(NestedSetTest, RandomInsertsAndDeletesKeepTheTreeConsistent) {
  // The leading 0 fills index 0, so levels[d] is the level for nodes at depth d, from 1 to 8.
  std::vector<std::int64_t> levels{0};
  for (int n = 1; n <= 8; ++n) levels.push_back(AddLevel(n));
  const std::int64_t root = AddRoot();
  // The test's own record of the living nodes and their depth; the choice of parents and victims
  // is made from it.
  std::map<std::int64_t, int> depth{{root, 0}};
  // The fixed seed makes the sequence of draws repeatable, so a failure at a given step can be
  // reproduced.
  std::mt19937 random(20260312);
  int nummer = 0;
  for (int step = 0; step < 500; ++step) {
    std::vector<std::int64_t> nodes;
    for (const auto& [id, d] : depth) nodes.push_back(id);
    // Below three nodes an insert is forced, which guarantees a delete at least two candidates
    // besides the root. Otherwise about 65 of 100 steps insert, so the tree tends to grow.
    const bool insert = nodes.size() < 3 || std::uniform_int_distribution<int>(0, 99)(random) < 65;
    if (insert) {
      std::int64_t parent;
      // Draws again while the parent is at depth 8, since its child would need levels[9], which
      // does not exist. The root at depth 0 always qualifies, so the loop can end.
      do {
        parent = nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)];
      } while (depth[parent] >= 8);
      const std::int64_t id = AddNode("N" + std::to_string(++nummer), levels[depth[parent] + 1], parent);
      depth[id] = depth[parent] + 1;
    } else {
      std::int64_t victim;
      // The root is never chosen, as the tree and Consistent depend on it.
      do {
        victim = nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)];
      } while (victim == root);
      Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {Value(victim)});
      // The subtree went with it.
      db::Query q(Data());
      q.SetSQL("SELECT RecNo FROM tbl_proj_level");
      q.Open();
      std::map<std::int64_t, int> left;
      // The test does not work out which nodes the delete took along. It reads the survivors and
      // carries over their known depths.
      for (; !q.Eof(); q.Next()) left[q.Field(0).AsInt64()] = depth[q.Field(0).AsInt64()];
      depth = left;
    }
    // Checked after each step and stopped at the first mismatch, so the message names the step
    // that caused it.
    ASSERT_TRUE(Consistent(root)) << "after step " << step << (insert ? " (insert)" : " (delete)");
  }
}

// Two sessions insert below the same parent inside open transactions; the
// second waits for the first, so their numbers never overlap.
TEST_P(NestedSetTest, ConcurrentInsertsBelowOneParentDoNotOverlap) {
  const std::int64_t level = AddLevel(1);
  const std::int64_t root = AddRoot();
  const std::int64_t parent = AddNode("P", level, root);
  AddNode("R", level, root);
  // The second writer needs a session of its own, because both transactions must be open at the
  // same time.
  auto other = NewSession();
  db::Database& otherData = other->OpenDatabase(Alias("kalvex_data"));

  // Written before the transaction opens, so the other session can already refer to it.
  const std::int64_t level2 = AddLevel(2);
  Data().StartTransaction();
  Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES ('C1', 'c1', :p0, :p1)",
       {Value(level2), Value(parent)});
  std::thread second([&] {
    otherData.StartTransaction();
    Exec(otherData, "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES ('C2', 'c2', :p0, :p1)",
         {Value(level2), Value(parent)});
    otherData.Commit();
  });
  // Gives the second thread time to reach its insert while the first transaction is still open.
  // The final checks hold whichever way the timing falls.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The commit must come before the join: the second insert waits for this transaction, and
  // joining first would block both.
  Data().Commit();
  second.join();
  EXPECT_TRUE(Consistent(root));
  // The parent started as a leaf at 2..3. Two children add two bounds each, so its right bound
  // moves from 3 to 7, and R to its right shifts by the same 4.
  EXPECT_EQ(BoundsOf(parent), (Bounds{2, 7}));
}

KALVEX_INSTANTIATE_DB_TEST(NestedSetTest);

}  // namespace
}  // namespace kalvex::testing
