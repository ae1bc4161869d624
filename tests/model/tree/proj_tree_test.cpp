// Readers of the order tree on both engines, on a tree built through the
// database's triggers.
#include <memory>

#include "model/settings/settings_bde.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_node_io.h"
#include "model/tree/proj_tree_io.h"
#include "platform/db/query.h"
#include "tests/model/tree/tree_test_db.h"

namespace kalvex::testing {
namespace {

class ProjTreeTest : public TreeDbTest {
 protected:
  // Collects RecNo in the query's own order, so comparisons check sorting as well as content.
  // First() rewinds, so it works wherever the cursor stands, and the cursor ends behind the last
  // row.
  std::vector<std::int32_t> Rows(db::Query& q) {
    std::vector<std::int32_t> rows;
    for (q.First(); !q.Eof(); q.Next()) rows.push_back(q.AsInt("RecNo"));
    return rows;
  }
};

using Ids = std::vector<std::int32_t>;

TEST_P(ProjTreeTest, SubtreeBoundsFilterAndOrder) {
  const StandardTree s = BuildStandardTree();
  // The case names rely on these bounds: the span 4 to 9 holds six numbers, two per node, hence n
  // and its two children.
  ASSERT_EQ(BoundsOf(s.n), std::make_pair(std::int64_t{4}, std::int64_t{9}));
  Exec("UPDATE tbl_proj_level SET Status = 8 WHERE RecNo = :p0", {s.n1});
  struct Case {
    const char* name;
    bool withStatus, includeSelf, byLevel;
    Ids rows;
  };
  // The siblings come as n1, n2 by default but as n2, n1 with byLevel, so the last case tells the
  // two sort orders apart and not only the levels.
  const Case cases[] = {
      {"without the node: bounds 5 to 9", false, false, false, {s.n1, s.n2}},
      {"with the node: bounds 4 to 9", false, true, false, {s.n, s.n1, s.n2}},
      {"open nodes only", true, true, false, {s.n, s.n2}},
      {"lowest level first, then position", false, true, true, {s.n2, s.n1, s.n}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<db::Query> q;
    EXPECT_EQ(OpenProjSubtree(q, s.n, c.withStatus, c.includeSelf, c.byLevel), c.rows.size());
    ASSERT_TRUE(q);
    EXPECT_EQ(Rows(*q), c.rows);
    // Rows left the cursor at the end. EbeneNr must be the level of the first row: 3 when that is
    // n, 4 when it is one of its children.
    q->First();
    EXPECT_EQ(q->AsInt("EbeneNr"), c.rows.front() == s.n ? 3 : 4);
  }
  std::unique_ptr<db::Query> q;
  ASSERT_EQ(OpenProjSubtree(q, s.root, false, true, false), 7u);  // the root has no level: it drops out
  EXPECT_EQ(Rows(*q).front(), s.t);
}

TEST_P(ProjTreeTest, MissingNodeOpensNoQuery) {
  const StandardTree s = BuildStandardTree();
  // A query that already exists shows whether a failed look-up replaces the caller's pointer; the
  // null one below shows that none is created for an empty result.
  auto keep = std::make_unique<db::Query>(Data());
  db::Query* before = keep.get();
  EXPECT_EQ(OpenProjSubtree(keep, 9999, false, true, false), 0u);
  EXPECT_EQ(keep.get(), before);  // left as it was
  std::unique_ptr<db::Query> none;
  EXPECT_EQ(OpenProjSubtree(none, s.n1, false, false, false), 0u);  // a leaf without itself: no rows
  EXPECT_FALSE(none);
}

TEST_P(ProjTreeTest, TopOrderLookups) {
  const StandardTree s = BuildStandardTree();
  struct Case {
    const char* name;
    std::int32_t node;
    bool includeSelf;
    std::int32_t top;
  };
  const Case cases[] = {
      {"three levels down", s.n, false, s.t},
      {"four levels down, with itself", s.n1, true, s.t},
      {"top node with itself", s.t, true, s.t},
      {"top node without itself", s.t, false, 0},
      {"second top order", s.b1, false, s.b},
      {"RecNo 0", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both look-ups must agree on an intact tree: one goes by the set bounds, the other climbs the
    // parents. The next test shows where they part.
    EXPECT_EQ(GetTopProjRecNoBySet(c.node, c.includeSelf), c.top);
    EXPECT_EQ(GetTopProjRecNo(c.node, c.includeSelf), c.top);
  }
}

TEST_P(ProjTreeTest, TopOrderWalkGivesUpOnLongChainsAndLostParents) {
  const std::int32_t level = AddLevel(1);
  const std::int32_t root = AddRoot();
  std::vector<std::int32_t> chain;
  std::int32_t owner = root;
  // chain[i] lies i + 1 steps below the root, so chain[9] needs ten steps and chain[10] eleven,
  // one more than the walk takes. The look-up by bounds has no such limit.
  for (int depth = 1; depth <= 11; ++depth) {
    owner = AddNode("K" + std::to_string(depth), level, owner);
    chain.push_back(owner);
  }
  EXPECT_EQ(GetTopProjRecNo(chain[9], false), chain[0]);  // ten steps reach the root
  EXPECT_EQ(GetTopProjRecNo(chain[10], false), 0);        // eleven do not
  EXPECT_EQ(GetTopProjRecNoBySet(chain[10], false), chain[0]);

  Exec("UPDATE tbl_proj_level SET OwnerID = 0 WHERE RecNo = :p0", {chain[2]});
  EXPECT_EQ(GetTopProjRecNo(chain[4], true), 0);  // parent 0 before the root

  Exec("DELETE FROM tbl_proj_level WHERE Set_LFT = 1");  // no root row any more
  // Without a root row the walk answers the asked node itself or, without includeSelf, 0. It does
  // not answer chain[2], whose parent was set to 0 above.
  EXPECT_EQ(GetTopProjRecNo(chain[4], true), chain[4]);
  EXPECT_EQ(GetTopProjRecNo(chain[4], false), 0);
}

TEST_P(ProjTreeTest, SingleLookups) {
  const StandardTree s = BuildStandardTree();
  Exec("UPDATE tbl_proj_level SET AutoContinue = :p0, ForeignKey = 'FK-N' WHERE RecNo = :p1", {true, s.n});
  EXPECT_EQ(GetMaxProjOPos(s.n), 2);
  EXPECT_EQ(GetMaxProjOPos(0), 0);
  EXPECT_EQ(GetLastChildProjRecNo(s.n), s.n1);
  EXPECT_EQ(GetLastChildProjRecNo(s.n1), 0);
  // Starting at -1 shows that the bounds are overwritten: untouched they would sum to -2. A
  // missing node still answers true with both bounds 0, so callers must test the bounds, not the
  // result.
  std::int32_t lft = -1, rgt = -1;
  EXPECT_TRUE(GetProjLftRgt(9999, lft, rgt));
  EXPECT_EQ(lft + rgt, 0);
  EXPECT_EQ(GetProjOwnerIDByRecNo(s.n1), s.n);
  EXPECT_EQ(GetProjNummerByRecNo(s.n2), "N2");
  EXPECT_EQ(GetProjNummerByRecNo(9999), "");
  EXPECT_TRUE(GetProjAutoContinue(s.n));
  EXPECT_FALSE(GetProjAutoContinue(s.n1));
  EXPECT_EQ(GetProjRecNoByForeignKey("FK-N"), s.n);
  EXPECT_EQ(GetProjRecNoByForeignKey("FK-X"), 0);

  std::string text = "alt";
  EXPECT_FALSE(GetProjExpandedBez(9999, text));
  EXPECT_EQ(text, "alt");
  // The path runs from the top order down to the node itself and leaves out the root.
  ASSERT_TRUE(GetProjExpandedBez(s.n1, text));
  EXPECT_EQ(text, "Knoten T // Knoten X // Knoten N // Knoten N1");
}

TEST_P(ProjTreeTest, MaxForeignKey) {
  const StandardTree s = BuildStandardTree();
  EXPECT_EQ(GetMaxProjForeignKey(), "1");  // all NULL
  auto setKey = [&](std::int32_t node, const Value& key) {
    Exec("UPDATE tbl_proj_level SET ForeignKey = :p0 WHERE RecNo = :p1", {key, node});
  };
  setKey(s.t, "12");
  setKey(s.x, "7");
  // Keys compare as numbers and the answer is the highest plus one: 12 gives 13. Compared as text,
  // 7 would win and give 8.
  EXPECT_EQ(GetMaxProjForeignKey(), "13");
  // Keys that are not digits throughout do not count: 99x would otherwise lift the answer to 100.
  setKey(s.n, "A-17");
  setKey(s.n1, "99x");
  setKey(s.n2, "");
  EXPECT_EQ(GetMaxProjForeignKey(), "13");
  Exec("DELETE FROM tbl_proj_level");
  // An empty table answers an empty string, while rows whose keys are all NULL answer 1.
  EXPECT_EQ(GetMaxProjForeignKey(), "");
}

TEST_P(ProjTreeTest, AutoIncValueIsTheLastKey) {
  EXPECT_EQ(GetProjAutoIncValue(), 0);
  const std::int32_t level = AddLevel(1);
  const std::int32_t root = AddRoot();
  const std::int32_t a = AddNode("A", level, root);
  EXPECT_EQ(GetProjAutoIncValue(), a);
  Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {a});
  EXPECT_EQ(GetProjAutoIncValue(), a);  // handed out, though gone
}

TEST_P(ProjTreeTest, ForeignKeyProposalFromRecNo) {
  const std::int32_t level = AddLevel(1);
  const std::int32_t root = AddRoot();
  Insert("tbl_proj_level", {{"RecNo", 120}, {"Nummer", "P120"}, {"Bezeichnung", "P"}, {"EbeneID", level},
                            {"OwnerID", root}});
  const std::int32_t other = AddNode("Q", level, root);
  Exec("UPDATE tbl_proj_level SET ForeignKey = '12' WHERE RecNo = :p0", {other});
  GlobalSettings_BDE.BarcodeFromRecNo = true;

  struct Case {
    const char* name;
    const char* otherKey;
    Value ownKey;  // the node's key in the table; its record's key is empty
    const char* proposed;
  };
  // A proposal starts at the RecNo: 120 if free, 121 once another node holds 120. The node's own
  // stored 120 does not count as taken.
  for (const Case& c : {Case{"free", "12", Value(), "120"}, Case{"taken by another node", "120", Value(), "121"},
                        Case{"held by the node itself", "12", Value("120"), "120"}}) {
    SCOPED_TRACE(c.name);
    // The round before leaves a key on node 120. It goes first, or in the second case both nodes
    // would hold 120 at once.
    Exec("UPDATE tbl_proj_level SET ForeignKey = NULL WHERE RecNo = 120");
    Exec("UPDATE tbl_proj_level SET ForeignKey = :p0 WHERE RecNo = :p1", {c.otherKey, other});
    Exec("UPDATE tbl_proj_level SET ForeignKey = :p0 WHERE RecNo = 120", {c.ownKey});
    tProject_BDE node;
    ASSERT_TRUE(ReadProject(node, 120));
    node.ForeignKey.clear();
    std::unique_ptr<db::Query> upd;
    ASSERT_TRUE(PrepareProjUpdate(upd));
    ASSERT_TRUE(ExecProjUpdate(upd.get(), node, 120));
    EXPECT_EQ(node.ForeignKey, c.proposed);  // the proposal stays in the node
    EXPECT_EQ(Scalar("SELECT ForeignKey FROM tbl_proj_level WHERE RecNo = 120").AsString(), c.proposed);
    EXPECT_TRUE(FreeProjUpdate(upd));
    EXPECT_FALSE(FreeProjUpdate(upd));
  }
}

KALVEX_INSTANTIATE_DB_TEST(ProjTreeTest);

}  // namespace
}  // namespace kalvex::testing
