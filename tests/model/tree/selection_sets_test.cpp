// The selection fillers answer as the row walk that first landed
// (selection_row_walk.h): after every step the same rows with the same sort
// numbers in the same order in "##projsel", "##mitsel" and "##resssel", and
// the same results, on both engines. Once on the standard tree with the
// bookings of the other selection tests, once on a generated plant: a tree
// with closed nodes, deleted nodes and nodes without level, bookings of
// 1 000 employees and 60 resources, hour records and result rows.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/access/model_database.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/selection.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/model/tree/selection_row_walk.h"
#include "tests/model/tree/tree_test_db.h"

namespace kalvex::testing {
namespace {

using Ids = std::vector<std::int32_t>;
using Trail = std::vector<std::int64_t>;  // answers and table contents, step by step

// One way of filling the selections.
struct Fillers {
  const char* name;
  std::size_t (*subtree)(std::int32_t, bool);
  bool (*mitOf)(std::int32_t, bool);
  bool (*ressOf)(std::int32_t, bool);
  bool (*expand)();
  bool (*projOfMit)(const tObDateRange&);
  bool (*projOfRess)(const tObDateRange&);
  std::size_t (*provisory)(bool);
  std::size_t (*changed)(bool);
  std::size_t (*booked)(bool, const tObDate&, const tObDate&);
  void (*forRecalc)(const tObDateRange*, bool);
  void (*withResults)(int, bool, const tObDate&, const tObDate&);
  std::size_t (*topTrees)(const std::vector<std::int32_t>&);
};

// The nodes as a SELECT of v and k (their place in the list).
std::string NodesSource(const std::vector<std::int32_t>& nodes) {
  std::string values;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    values += (i ? ", (" : "VALUES (") + std::to_string(nodes[i]) + ", " + std::to_string(i) + ")";
  }
  if (values.empty()) values = "VALUES (0, 0)";
  return "SELECT column1 AS v, column2 AS k FROM (" + values + ") x WHERE column1 > 0";
}

// An emptied selection is said to be so, as the order page says it: both
// forms of the statement meet the row walk.
std::size_t SetTopOrderTrees(const std::vector<std::int32_t>& nodes) {
  db::Query q(ModelDatabase(nullptr));
  const bool empty = ProjSelTable().RecordCount() == 0;
  return SelectTopOrderTrees(q, NodesSource(nodes), empty ? TableState::Empty : TableState::MayHoldRows);
}

const Fillers kSets = {
    "sets",
    [](std::int32_t r, bool e) { return SelectProjSubtree(r, e); },
    SelectMitOfProjects,
    SelectRessOfProjects,
    ExpandProjSelection,
    SelectProjOfMitInRange,
    SelectProjOfRessInRange,
    SelectProvisoryProjects,
    SelectChangedProjects,
    SelectProjBookedInRange,
    SelectProjectsForRecalc,
    SelectProjWithResults,
    SetTopOrderTrees,
};

const Fillers kRowWalk = {
    "row walk",
    rowwalk::SelectProjSubtree,
    rowwalk::SelectMitOfProjects,
    rowwalk::SelectRessOfProjects,
    rowwalk::ExpandProjSelection,
    rowwalk::SelectProjOfMitInRange,
    rowwalk::SelectProjOfRessInRange,
    rowwalk::SelectProvisoryProjects,
    rowwalk::SelectChangedProjects,
    rowwalk::SelectProjBookedInRange,
    rowwalk::SelectProjectsForRecalc,
    rowwalk::SelectProjWithResults,
    rowwalk::SelectTopOrderTrees,
};

// What the cases work on: nodes of the tree (deleted and missing ones
// among them), employees and resources to select, and date ranges.
struct Plant {
  std::int32_t root = 0;
  Ids nodes;
  Ids tops;
  Ids mits;
  Ids ress;
  std::vector<tObDateRange> ranges;
};

// Appends every row of the table in the order a reader walks it.
void Snap(db::MemTable& table, Trail& trail) {
  table.Open();
  trail.push_back(-1);  // separates the tables and the steps
  for (table.First(); !table.Eof(); table.Next()) {
    trail.push_back(VarAsIntDef(table.FieldByName("RecNo"), 0));
    trail.push_back(VarAsIntDef(table.FieldByName("iSortOrder"), 0));
  }
}

void SnapAll(Trail& trail) {
  Snap(ProjSelTable(), trail);
  Snap(MitSelTable(), trail);
  Snap(RessSelTable(), trail);
}

// The table holding exactly these values, numbered from 1.
void Preset(db::MemTable& table, const Ids& values) {
  table.Open();
  table.Empty();
  std::int32_t next = 1;
  for (std::int32_t v : values) {
    if (table.Append({Value(v), Value(next)})) ++next;
  }
}

// A few values of the list in a random order of the case's own.
Ids Sample(const Ids& from, std::size_t n, unsigned seed) {
  Ids out = from;
  std::mt19937 rng(seed);
  std::shuffle(out.begin(), out.end(), rng);
  if (out.size() > n) out.resize(n);
  return out;
}

struct Case {
  const char* name;
  std::function<void(const Fillers&, const Plant&, Trail&)> run;
};

std::vector<Case> Cases() {
  return {
      {"subtree of the root, emptied first",
       [](const Fillers& f, const Plant& p, Trail& t) {
         Preset(ProjSelTable(), Sample(p.nodes, 5, 1));
         t.push_back(static_cast<std::int64_t>(f.subtree(p.root, true)));
         SnapAll(t);
       }},
      {"subtrees piled up without emptying, every node once",
       [](const Fillers& f, const Plant& p, Trail& t) {
         Preset(ProjSelTable(), Sample(p.nodes, 3, 2));
         for (std::int32_t n : Sample(p.nodes, p.nodes.size(), 3)) {
           t.push_back(static_cast<std::int64_t>(f.subtree(n, false)));
           Snap(ProjSelTable(), t);
         }
         t.push_back(static_cast<std::int64_t>(f.subtree(0, true)));
         SnapAll(t);
       }},
      {"subtree emptied first for each node",
       [](const Fillers& f, const Plant& p, Trail& t) {
         for (std::int32_t n : Sample(p.nodes, 12, 4)) {
           t.push_back(static_cast<std::int64_t>(f.subtree(n, true)));
           Snap(ProjSelTable(), t);
         }
       }},
      {"employees and resources of a node's subtree",
       [](const Fillers& f, const Plant& p, Trail& t) {
         Ids nodes = Sample(p.nodes, 10, 5);
         nodes.push_back(p.root);
         for (std::int32_t n : nodes) {
           t.push_back(f.mitOf(n, true));
           t.push_back(f.ressOf(n, true));
           SnapAll(t);
         }
       }},
      {"employees and resources of the selection as it stands",
       [](const Fillers& f, const Plant& p, Trail& t) {
         for (unsigned seed = 10; seed < 14; ++seed) {
           Preset(ProjSelTable(), Sample(p.nodes, p.nodes.size() / 3 + 1, seed));
           Preset(MitSelTable(), Sample(p.mits, 4, seed));
           t.push_back(f.mitOf(0, false));
           t.push_back(f.ressOf(0, false));
           SnapAll(t);
         }
       }},
      {"widening to whole top orders",
       [](const Fillers& f, const Plant& p, Trail& t) {
         ProjSelTable().Empty();
         t.push_back(f.expand());  // nothing selected
         for (unsigned seed = 20; seed < 26; ++seed) {
           Ids selected = Sample(p.nodes, 2 + seed % 5, seed);
           if (seed % 2) selected.push_back(p.root);
           Preset(ProjSelTable(), selected);
           t.push_back(f.expand());
           SnapAll(t);
         }
       }},
      {"orders of the selected employees and resources in ranges",
       [](const Fillers& f, const Plant& p, Trail& t) {
         Preset(ProjSelTable(), {});
         Preset(MitSelTable(), {});
         Preset(RessSelTable(), {});
         t.push_back(f.projOfMit(p.ranges.front()));  // no employee selected
         t.push_back(f.projOfRess(p.ranges.front()));
         for (unsigned seed = 30; seed < 34; ++seed) {
           Preset(ProjSelTable(), Sample(p.nodes, 3, seed));
           Preset(MitSelTable(), Sample(p.mits, p.mits.size() / 4 + 1, seed));
           Preset(RessSelTable(), Sample(p.ress, p.ress.size() / 4 + 1, seed));
           for (const tObDateRange& r : p.ranges) {
             t.push_back(f.projOfMit(r));
             t.push_back(f.projOfRess(r));
             Snap(ProjSelTable(), t);
           }
         }
       }},
      {"orders to recalculate",
       [](const Fillers& f, const Plant& p, Trail& t) {
         Preset(ProjSelTable(), Sample(p.nodes, 4, 40));
         t.push_back(static_cast<std::int64_t>(f.provisory(false)));
         t.push_back(static_cast<std::int64_t>(f.changed(false)));
         SnapAll(t);
         t.push_back(static_cast<std::int64_t>(f.provisory(true)));
         t.push_back(static_cast<std::int64_t>(f.changed(false)));
         for (const tObDateRange& r : p.ranges) {
           t.push_back(static_cast<std::int64_t>(f.booked(false, r.From, r.To)));
           Snap(ProjSelTable(), t);
           t.push_back(static_cast<std::int64_t>(f.booked(true, r.From, r.To)));
           Snap(ProjSelTable(), t);
         }
         for (const tObDateRange& r : p.ranges) {
           for (const bool expand : {false, true}) {
             f.forRecalc(&r, expand);
             Snap(ProjSelTable(), t);
           }
         }
         f.forRecalc(nullptr, true);
         SnapAll(t);
       }},
      {"orders with results by kind",
       [](const Fillers& f, const Plant& p, Trail& t) {
         for (int kind = 0; kind <= 3; ++kind) {
           for (const bool expand : {false, true}) {
             for (const tObDateRange& r : p.ranges) {
               Preset(ProjSelTable(), Sample(p.nodes, 2, static_cast<unsigned>(50 + kind)));
               f.withResults(kind, expand, r.From, r.To);
               Snap(ProjSelTable(), t);
             }
           }
         }
       }},
      {"whole trees of the top orders of nodes in turn (the order page)",
       [](const Fillers& f, const Plant& p, Trail& t) {
         t.push_back(static_cast<std::int64_t>(f.topTrees({})));
         for (unsigned seed = 60; seed < 66; ++seed) {
           Ids nodes = Sample(p.nodes, 2 + seed % 7, seed);
           nodes.push_back(nodes.front());  // a node twice
           nodes.push_back(0);
           Preset(ProjSelTable(), seed % 2 ? Sample(p.nodes, 3, seed + 100) : Ids{});
           t.push_back(static_cast<std::int64_t>(f.topTrees(nodes)));
           Snap(ProjSelTable(), t);
         }
         t.push_back(static_cast<std::int64_t>(f.topTrees(p.nodes)));
         SnapAll(t);
       }},
  };
}

// The day `days` after the date.
tObDate After(const tObDate& date, int days) {
  tObDate out;
  out.SetDateTime(date.GetDateTime() + days);
  return out;
}

class SelectionSetsTest : public TreeDbTest {
 protected:
  // Runs every case with both fillers from empty selections and compares
  // the trails.
  // With onlyCase, that case alone.
  void ExpectFillersAlike(const Plant& p, std::string_view onlyCase = {}) {
    for (const Case& c : Cases()) {
      if (!onlyCase.empty() && c.name != onlyCase) continue;
      SCOPED_TRACE(c.name);
      Trail trails[2];
      const Fillers* fillers[2] = {&kRowWalk, &kSets};
      for (int i = 0; i < 2; ++i) {
        Preset(ProjSelTable(), {});
        Preset(MitSelTable(), {});
        Preset(RessSelTable(), {});
        c.run(*fillers[i], p, trails[i]);
      }
      EXPECT_EQ(trails[1], trails[0]);
      EXPECT_GT(trails[0].size(), 8u) << "the case selected nothing";
    }
    ExpectTopOrdersAlike(p);
    ExpectSelectionKeptOnlyAsFilled(p);
    if (onlyCase.empty()) ExpectTreesWithResultsAlike(p);
  }

  // The order page's selection: kept when it holds the trees of the nodes'
  // top orders just as filling the emptied table makes it, and refilled to
  // that after any change of its rows or numbers.
  void ExpectSelectionKeptOnlyAsFilled(const Plant& p) {
    Ids reversed(p.nodes.rbegin(), p.nodes.rend());
    for (const Ids& nodes : {p.nodes, reversed}) {
      db::Query q(ModelDatabase(nullptr));
      const TopOrderTrees trees = TopOrdersOfNodes(q, NodesSource(nodes));
      Trail filled;
      Preset(ProjSelTable(), {});
      SetTopOrderTrees(nodes);
      Snap(ProjSelTable(), filled);
      const std::size_t rows = (filled.size() - 1) / 2;
      ASSERT_GE(rows, 3u);
      const auto held = [&] {
        db::Query check(ModelDatabase(nullptr));
        SetTopOrderTreesHeldQuery(check, trees);
        return RowsHeldAnswer(check);
      };
      EXPECT_EQ(held(), static_cast<std::int64_t>(rows));
      const std::string last = std::to_string(filled[filled.size() - 2]);
      const std::vector<std::pair<const char*, std::vector<std::string>>> changes = {
          {"emptied", {"DELETE FROM ##projsel"}},
          {"two numbers swapped",
           {"UPDATE ##projsel SET iSortOrder = -1 WHERE iSortOrder = 1",
            "UPDATE ##projsel SET iSortOrder = 1 WHERE iSortOrder = 2",
            "UPDATE ##projsel SET iSortOrder = 2 WHERE iSortOrder = -1"}},
          {"a row more", {"INSERT INTO ##projsel (RecNo, iSortOrder) VALUES (987654, " + std::to_string(rows + 1) + ")"}},
          {"a row more with a number out of the row", {"INSERT INTO ##projsel (RecNo, iSortOrder) VALUES (987654, 0)"}},
          {"the last row gone", {"DELETE FROM ##projsel WHERE RecNo = " + last}},
          {"the last row another node", {"UPDATE ##projsel SET RecNo = 987654 WHERE RecNo = " + last}},
      };
      for (const auto& [what, statements] : changes) {
        SCOPED_TRACE(what);
        for (const std::string& sql : statements) Exec(sql, {});
        EXPECT_EQ(held(), -1);
        EXPECT_EQ(ReplaceWithTopOrderTrees(trees), rows);
        Trail again;
        Snap(ProjSelTable(), again);
        EXPECT_EQ(again, filled);
      }
    }
  }

  // The orders with results widened to their trees, straight into the
  // emptied selection, as added and then widened.
  void ExpectTreesWithResultsAlike(const Plant& p) {
    std::size_t rows = 0;
    for (int kind = 0; kind <= 3; ++kind) {
      for (const tObDateRange& r : p.ranges) {
        SCOPED_TRACE(kind);
        Trail widened, straight;
        Preset(ProjSelTable(), {});
        SelectProjWithResults(kind, true, r.From, r.To);
        Snap(ProjSelTable(), widened);
        Preset(ProjSelTable(), {});
        SelectProjTreesWithResults(kind, r.From, r.To);
        Snap(ProjSelTable(), straight);
        EXPECT_EQ(straight, widened);
        rows += widened.size();
      }
    }
    EXPECT_GT(rows, 40u) << "no orders with results";
  }

  // The top orders of all nodes at once answer as the single look-ups: by
  // the bounds (GetTopProjRecNoBySet) and by the parents' walk
  // (GetTopProjRecNo with the top order's Nummer).
  void ExpectTopOrdersAlike(const Plant& p) {
    Ids nodes = p.nodes;
    nodes.push_back(0);
    db::Query q(ModelDatabase(nullptr));
    const std::vector<ProjTopOrder> bySet = GetTopProjRecNosBySet(q, NodesSource(nodes));
    std::vector<std::pair<std::int32_t, std::int32_t>> expected, got;
    for (std::int32_t n : nodes) {
      const std::int32_t top = GetTopProjRecNoBySet(n, true);
      if (top != 0) expected.emplace_back(n, top);
    }
    for (const ProjTopOrder& t : bySet) {
      got.emplace_back(t.recNo, t.top);
      EXPECT_EQ(BoundsOf(t.top), std::make_pair(static_cast<std::int64_t>(t.topLft), static_cast<std::int64_t>(t.topRgt)));
    }
    EXPECT_EQ(got, expected);
    EXPECT_GT(expected.size(), 3u);

    const auto byWalk = GetTopProjNummernByWalk(nodes);
    std::size_t withTop = 0;
    for (std::int32_t n : nodes) {
      SCOPED_TRACE(n);
      const std::int32_t top = GetTopProjRecNo(n, true);
      const auto it = byWalk.find(n);
      ASSERT_EQ(it != byWalk.end(), top != 0);
      if (top == 0) continue;
      ++withTop;
      EXPECT_EQ(it->second.top, top);
      EXPECT_EQ(it->second.nummer, GetProjNummerByRecNo(top));
    }
    EXPECT_GT(withTop, 3u);
    ExpectWalkInOneStatementAlike(nodes);
  }

  // The walk in one statement (the source's rows each with its node's top
  // order) answers as GetTopProjNummernByWalk.
  void ExpectWalkInOneStatementAlike(const Ids& nodes) {
    const auto byWalk = GetTopProjNummernByWalk(nodes);
    std::string values;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      values += (i ? ", (" : "VALUES (") + std::to_string(i) + ", " + std::to_string(nodes[i]) + ")";
    }
    db::Query q(ModelDatabase(nullptr));
    const auto rows = ReadTopProjNummernByWalk(q, "SELECT column1 AS k, column2 AS v FROM (" + values + ") x");
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), nodes.size());
    for (const KeyedTopNummer& r : *rows) {
      SCOPED_TRACE(r.node);
      ASSERT_LT(static_cast<std::size_t>(r.key), nodes.size());
      EXPECT_EQ(r.node, nodes[static_cast<std::size_t>(r.key)]);
      const auto it = byWalk.find(r.node);
      ASSERT_EQ(r.hasTop, it != byWalk.end());
      if (!r.hasTop) continue;
      EXPECT_EQ(r.top.top, it->second.top);
      EXPECT_EQ(r.top.nummer, it->second.nummer);
    }
  }

  void AddResult(std::int32_t projID, std::int32_t mitID, std::int32_t ressID, TDateTime von, TDateTime bis,
                 bool provisory) {
    Insert("tbl_erg_bde", {{"ProjID", projID},
                           {"MitID", mitID},
                           {"RessID", ressID},
                           {"Von", Value::DateTime(von)},
                           {"Bis", Value::DateTime(bis)},
                           {"Provisory", provisory}});
  }
};

TEST_P(SelectionSetsTest, StandardTreeAsTheRowWalk) {
  const StandardTree s = BuildStandardTree();
  Exec("UPDATE tbl_proj_level SET Status = 8 WHERE RecNo = :p0", {s.n1});
  Exec("UPDATE tbl_proj_level SET RecalcTime = :p0", {Value::DateTime(EncodeDate(2100, 1, 1))});
  Tick();
  AddBookingBDE(30, s.n1, D(2, 3, 2026), 8);
  AddBookingBDE(10, s.n, D(2, 3, 2026), 9);
  AddBookingBDE(10, s.n2, D(2, 3, 2026), 9);
  AddStdNachweis(20, s.n2, D(3, 3, 2026));
  AddBookingBDE(99, s.b, D(2, 3, 2026), 8);
  AddBookingRess(7, s.n1, D(2, 3, 2026), 8, 0, 'A');
  AddBookingRess(5, s.b1, D(2, 3, 2026), 8, 0, 'A');
  AddBookingBDE(10, s.n1, D(3, 3, 2026), 23, 30);
  AddBookingRess(7, s.n2, D(3, 3, 2026), 23, 59, 'A', 59.5);
  AddBookingBDE(10, s.b, D(4, 3, 2026), 0, 0);
  AddBookingBDE(10, s.b1, D(1, 3, 2026), 23, 59);
  AddStdNachweis(10, s.x, D(2, 3, 2026));
  AddBookingBDE(11, s.x, D(2, 3, 2026), 8);
  const TDateTime day = EncodeDate(2026, 3, 3);
  AddResult(s.n, 10, 0, day - 1 + 22.0 / 24, day + 2.0 / 24, false);  // across midnight
  AddResult(s.n1, 0, 7, day + 8.0 / 24, day + 9.0 / 24, true);
  AddResult(s.n2, 0, 0, day + 8.0 / 24, day + 9.0 / 24, false);
  AddResult(s.b1, 10, 0, day + 86399.9 / 86400, day + 1, true);
  AddResult(s.x, 10, 0, day - 2, day + 6, false);

  Plant p;
  p.root = s.root;
  p.nodes = {s.root, s.t, s.x, s.n, s.n1, s.n2, s.b, s.b1, 9999};
  p.tops = {s.t, s.b};
  p.mits = {10, 11, 20, 30, 99};
  p.ress = {5, 7};
  p.ranges = {Range(D(2, 3, 2026), D(3, 3, 2026)), Range(D(3, 3, 2026), D(3, 3, 2026)),
              Range(D(1, 3, 2026), D(4, 3, 2026))};
  ExpectFillersAlike(p);
}

// Bounds that overlap (the first top order's right bound reaching the
// second's left bound): the order page's trees as the walk takes them. The
// second top order's own node lies in both spans and goes with the first,
// once; its child still has the second as its top order.
TEST_P(SelectionSetsTest, OverlappingBoundsAsTheRowWalk) {
  const StandardTree s = BuildStandardTree();
  auto [left, right] = std::minmax(s.t, s.b, [this](std::int32_t a, std::int32_t b) {
    return BoundsOf(a).first < BoundsOf(b).first;
  });
  Exec("UPDATE tbl_proj_level SET Set_RGT = :p0 WHERE RecNo = :p1", {BoundsOf(right).first, left});
  ASSERT_EQ(BoundsOf(left).second, BoundsOf(right).first);
  for (std::int32_t node : {s.n, s.n1, s.b, s.b1, s.x}) AddBookingBDE(10, node, D(2, 3, 2026), 8);

  Plant p;
  p.root = s.root;
  p.nodes = {s.root, s.t, s.x, s.n, s.n1, s.n2, s.b, s.b1, 9999};
  p.tops = {s.t, s.b};
  p.mits = {10};
  p.ress = {5};
  p.ranges = {Range(D(2, 3, 2026), D(3, 3, 2026))};
  ExpectFillersAlike(p, "whole trees of the top orders of nodes in turn (the order page)");
}

// Parents' walks that end early: a chain deeper than the walk's ten steps,
// two nodes that are each other's parent, a parent that is missing; and a
// tree without a root, where the one statement leaves the walk to the
// caller.
TEST_P(SelectionSetsTest, WalkInOneStatementEndsAsTheStepwiseWalk) {
  const StandardTree s = BuildStandardTree();
  Ids nodes = {s.root, s.t, s.x, s.n, s.n1, s.n2, s.b, s.b1, 9999, 0};
  std::int32_t owner = s.t;
  for (int depth = 0; depth < 12; ++depth) {
    owner = AddNode("deep." + std::to_string(depth), s.level[2], owner, 1);
    nodes.push_back(owner);
  }
  const std::int32_t a = AddNode("ring.a", s.level[2], s.t, 2);
  const std::int32_t b = AddNode("ring.b", s.level[3], a, 1);
  Exec("UPDATE tbl_proj_level SET OwnerID = :p0 WHERE RecNo = :p1", {b, a});
  const std::int32_t orphan = AddNode("orphan", s.level[3], s.x, 1);
  Exec("UPDATE tbl_proj_level SET OwnerID = 7777 WHERE RecNo = :p0", {orphan});
  for (std::int32_t n : {a, b, orphan}) nodes.push_back(n);
  ExpectWalkInOneStatementAlike(nodes);

  Exec("UPDATE tbl_proj_level SET Bezeichnung = 'kein Stamm' WHERE RecNo = :p0", {s.root});
  db::Query q(ModelDatabase(nullptr));
  EXPECT_FALSE(ReadTopProjNummernByWalk(q, "SELECT 1 AS k, " + std::to_string(s.n1) + " AS v").has_value());
}

TEST_P(SelectionSetsTest, GeneratedPlantAsTheRowWalk) {
  std::mt19937 rng(18);
  auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  auto pick = [&rng](const Ids& ids) { return ids[rng() % ids.size()]; };

  std::int32_t level[5] = {};
  for (int n = 1; n <= 4; ++n) level[n] = AddLevel(n);
  Plant p;
  p.root = AddRoot();
  p.nodes.push_back(p.root);
  Ids leaves;
  Ids inner;
  // Four top orders, one to four children each, and so on down to level 4;
  // one node in seven closed. Level by level, so that the order of the keys
  // is not the order of the left bounds.
  Ids owners = {p.root};
  for (int depth = 1; depth <= 4; ++depth) {
    Ids next;
    for (std::size_t o = 0; o < owners.size(); ++o) {
      const int children = depth == 1 ? 4 : 1 + static_cast<int>(rng() % 4);
      for (int i = 1; i <= children; ++i) {
        const std::string nummer = std::to_string(depth) + "." + std::to_string(o) + "." + std::to_string(i);
        const int status = chance(14) ? 8 : static_cast<int>(rng() % 4);
        const std::int32_t node = AddNode(nummer, level[depth], owners[o], i, status);
        p.nodes.push_back(node);
        next.push_back(node);
        if (depth == 1) p.tops.push_back(node);
        (depth < 4 ? inner : leaves).push_back(node);
      }
    }
    owners = next;
  }
  // Deleted leaves stay in the list: selections and bookings may still name them.
  for (std::int32_t gone : Sample(leaves, 5, 7)) Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {gone});
  // A top order and an inner node whose level row is missing: the subtree
  // reads leave them out.
  Exec("UPDATE tbl_proj_level SET EbeneID = 999 WHERE RecNo IN (:p0, :p1)", {p.tops[3], inner[5]});
  // An inner node that lost its right bound: never a top order itself, but
  // still asked for by its left bound.
  Exec("UPDATE tbl_proj_level SET Set_RGT = NULL WHERE RecNo = :p0", {inner[2]});
  // Half the orders recalculated long ago, the others after every change.
  for (std::int32_t n : p.nodes) {
    Exec("UPDATE tbl_proj_level SET RecalcTime = :p0 WHERE RecNo = :p1",
         {Value::DateTime(EncodeDate(chance(50) ? 2000 : 2100, 1, 1)), n});
  }
  Tick();

  for (int m = 1; m <= 1000; ++m) p.mits.push_back(m);
  for (int r = 1; r <= 60; ++r) p.ress.push_back(r);
  Ids bookable = p.nodes;
  bookable.push_back(0);
  const tObDate first = D(2, 3, 2026);
  Data().StartTransaction();
  for (int i = 0; i < 800; ++i) {
    const tObDate day = After(first, static_cast<int>(rng() % 10));
    AddBookingBDE(pick(p.mits), pick(bookable), day, static_cast<int>(rng() % 24), static_cast<int>(rng() % 60));
  }
  for (int i = 0; i < 200; ++i) AddStdNachweis(pick(p.mits), pick(bookable), After(first, static_cast<int>(rng() % 10)));
  for (int i = 0; i < 400; ++i) {
    AddBookingRess(pick(p.ress), pick(bookable), After(first, static_cast<int>(rng() % 10)), static_cast<int>(rng() % 24),
                   static_cast<int>(rng() % 60), chance(70) ? 'A' : 'E', static_cast<double>(rng() % 60));
  }
  for (int i = 0; i < 300; ++i) {
    const TDateTime von = first.GetDateTime() + static_cast<double>(rng() % (10 * 24 * 60)) / (24 * 60);
    const TDateTime bis = von + static_cast<double>(rng() % (30 * 60)) / (24 * 60);
    AddResult(pick(bookable), chance(60) ? pick(p.mits) : 0, chance(50) ? pick(p.ress) : 0, von, bis, chance(20));
  }
  Data().Commit();

  p.nodes.push_back(9999);  // never was
  p.ranges = {Range(first, first), Range(After(first, 2), After(first, 4)), Range(After(first, -3), After(first, 12)),
              Range(After(first, 9), After(first, 9))};
  ExpectFillersAlike(p);
}

KALVEX_INSTANTIATE_DB_TEST(SelectionSetsTest);

}  // namespace
}  // namespace kalvex::testing
