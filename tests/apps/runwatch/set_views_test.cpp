// The three pages read in sets answer as the pages that first landed, row
// by row (per_row_views.h): the same rows in the same order with the same
// values in every table of the job data, and the same order selection, on
// both engines, for a user who sees everybody and for one who sees one
// department. The plant is the tests' small one grown by a generated part:
// employees in every presence state, employed or not in the range, absent
// for reasons that are gone or numbered 0, at work on orders; resources
// with weekday and date windows and bookings of every kind; order trees
// with closed, deleted and level-less nodes and bookings on all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "apps/runwatch/engine_binding.h"
#include "apps/runwatch/job_views.h"
#include "model/tree/selection.h"
#include "platform/datetime.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/apps/runwatch/per_row_views.h"
#include "tests/apps/runwatch/runwatch_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {
namespace {

using namespace runwatch;
using plant::AddDays;
using plant::DateOf;

// The ties hold references into the row, so a key is only good while its row lives; the comparison
// below uses it within one expression. A field left out here is not compared, and floating-point
// fields must match exactly.
auto Key(const JMProjRow& r) {
  return std::tie(r.RecNo, r.Nummer, r.Bezeichnung, r.EbeneID, r.OwnerID, r.OPos, r.Sollzeit, r.IstZeit,
                  r.ZeitProzent, r.SollQty, r.IstQty, r.FertigProzent, r.SollKosten, r.IstKosten, r.KostenProzent,
                  r.TagIndex, r.Kurz, r.ebNr);
}
auto Key(const JMMitRow& r) { return std::tie(r.RecNo, r.PersNr, r.Nachname, r.Vorname, r.Order, r.Status, r.StatusText); }
auto Key(const JMRessRow& r) { return std::tie(r.RecNo, r.Nummer, r.Bezeichnung, r.Order, r.Status, r.StatusText); }
auto Key(const JMErgRow& r) {
  return std::tie(r.RecNo, r.ProjID, r.MitID, r.RessID, r.Nummer, r.Bezeichnung, r.Von, r.Bis, r.Modus, r.Dauer,
                  r.Provisory, r.Satz_Mit, r.Satz_Gem, r.Faktor_Zeit, r.Faktor_Wert, r.Qty_Good, r.Qty_Bad,
                  r.Qty_Redo, r.CalcTime);
}

// The sizes are asserted first because the loop indexes both vectors by the length of one. The
// assertion leaves only this function, so the caller goes on to its next table.
template <class Row>
void ExpectRowsAlike(const std::vector<Row>& sets, const std::vector<Row>& perRow, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(sets.size(), perRow.size());
  for (std::size_t i = 0; i < sets.size(); ++i) EXPECT_TRUE(Key(sets[i]) == Key(perRow[i])) << "row " << i;
}

// Copies the order selection as pairs of RecNo and iSortOrder, in the order the table yields them.
// The copy matters: each fill of the order page writes to the same table, so a result to be
// compared later has to be taken out first.
std::vector<std::pair<std::int32_t, std::int32_t>> ProjSel() {
  std::vector<std::pair<std::int32_t, std::int32_t>> rows;
  db::MemTable& t = ProjSelTable();
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    rows.emplace_back(VarAsIntDef(t.FieldByName("RecNo"), 0), VarAsIntDef(t.FieldByName("iSortOrder"), 0));
  }
  return rows;
}

void RunSql(db::Database& db, const std::string& sql) {
  db::Query q(db);
  q.SetSQL(sql);
  q.ExecSQL();
}

class SetViewsTest : public RunwatchTest {
 protected:
  void SetUp() override {
    RunwatchTest::SetUp();
    if (IsSkipped()) return;
    WriteJMIni("RunCalc=0\nRunShow=1\nStartPage=1\nShowRange=3\nCalcRange=2\n");
    GrowPlant(Own("kalvex_data"));
    // The viewer sees the resources of group 1.
    db::Query user(Own("kalvex_sys"));
    user.SetSQL("SELECT RecNo FROM tbl_sys_user WHERE UserName = 'leser'");
    user.Open();
    Insert(Own("kalvex_sys"), "tbl_sys_user_rgrp", {{"UserID", user.AsInt("RecNo")}, {"GrpID", 1}});
  }

  // Grows the plant from a generator with a fixed seed, so each run and each engine gets the same
  // draws and a failure can be repeated. One draw more or fewer shifts every draw after it. The
  // draws within a braced row are taken from left to right, as the language guarantees for braces,
  // so the rows do not depend on the compiler.
  void GrowPlant(db::Database& db) {
    std::mt19937 rng(41);
    // Draws 0 to 99 and compares: chance(30) holds for 0 to 29.
    auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // Gives 0 to n - 1, so some(4) is 0, 1, 2 or 3; n must not be 0.
    auto some = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const TDateTime now = Now();
    db.StartTransaction();
    // Reasons: one numbered 0 (passed over) and one whose RecNo is never a row.
    Insert(db, "tbl_stamm_fehlgr", {{"RecNo", 13}, {"Nummer", 0}, {"Bezeichnung", "Ohne Nummer"}, {"Art", 2}});
    Insert(db, "tbl_stamm_fehlgr", {{"RecNo", 14}, {"Nummer", 4}, {"Bezeichnung", "Dienstreise"}, {"Art", 2}});

    // Order trees below the root through the triggers.
    std::vector<std::int32_t> nodes = {plant_.root, plant_.a, plant_.a1, plant_.a11, plant_.b, plant_.b1, plant_.z};
    std::vector<std::int32_t> leaves;
    for (int t = 0; t < 6; ++t) {
      auto order = [&](const std::string& nummer, std::int32_t level, std::int32_t owner, int opos) {
        return Insert(db, "tbl_proj_level", {{"Nummer", nummer},
                                             {"ForeignKey", nummer},
                                             {"Bezeichnung", "Auftrag " + nummer},
                                             {"EbeneID", level},
                                             {"OwnerID", owner},
                                             {"OPos", opos},
                                             {"Status", chance(15) ? 8 : 1},
                                             {"h_Soll_Mit", chance(80) ? 2.0 + some(10) : 0.0},
                                             {"h_Ist_Mit", static_cast<double>(some(8))},
                                             {"c_Soll_Satz_Mit", 40.0},
                                             {"c_Ist_Satz_Mit", 45.0},
                                             {"a_Soll_Qty", static_cast<double>(some(100))},
                                             {"a_Ist_Qty_Good", static_cast<double>(some(120))}});
      };
      const std::string top = "G-" + std::to_string(t);
      const std::int32_t topNode = order(top, plant_.level[1], plant_.root, 10 + t);
      nodes.push_back(topNode);
      // The bound is drawn anew at each check. Step 1 always comes, step 2 needs a draw of 1 or 2,
      // step 3 a draw of 2, and a fourth is impossible, so a top order gets one to three steps.
      for (int g = 1; g <= 1 + some(3); ++g) {
        const std::int32_t step = order(top + "-" + std::to_string(g), plant_.level[2], topNode, g);
        nodes.push_back(step);
        // Drawn anew at each check as well: leaf 1 needs a draw of 1 to 3, leaf 3 a draw of 3, and
        // a draw of 0 at once leaves the step without leaves.
        for (int s = 1; s <= some(4); ++s) {
          const std::int32_t leaf = order(top + "-" + std::to_string(g) + "-" + std::to_string(s), plant_.level[3], step, s);
          nodes.push_back(leaf);
          leaves.push_back(leaf);
        }
      }
    }
    nodes.push_back(99999);  // never was
    auto node = [&]() { return nodes[rng() % nodes.size()]; };

    // Employees 500 on: departments 1 and 2, some without production data,
    // employed in the range or not, in every presence state.
    const char* names[] = {"Adler", "Bach", "Ernst", "Fuchs", "Graf", "Haas", "Jung", "Kühn", "Lorenz", "Maier"};
    for (int i = 0; i < 120; ++i) {
      const std::int32_t id = 500 + i;
      // i = 13 gives Fuchs13: the number keeps the surnames distinct, so an order by name has no
      // ties among these employees.
      Insert(db, "tbl_mit", {{"RecNo", id},
                             {"PersNr", std::to_string(5000 + i)},
                             {"Nachname", std::string(names[i % 10]) + std::to_string(i)},
                             {"Vorname", "V" + std::to_string(i)},
                             {"Abteilung", chance(70) ? 1 : 2},
                             {"BDEPermitGlobal", chance(85)}});
      // Draws 0 to 3 are the special cases, 4 gets no period at all, and 5 to 9 fall to the last
      // branch, an open period since 300 days ago.
      const int employment = some(10);
      // With open set, Austritt is null and to is ignored, so period(1, 0, true) does not end
      // before it starts.
      auto period = [&](int from, int to, bool open) {
        Insert(db, "tbl_mit_bzeiten", {{"MitID", id},
                                       {"Eintritt", DateOf(AddDays(today_, from))},
                                       {"Austritt", open ? Value::Null() : DateOf(AddDays(today_, to))}});
      };
      if (employment == 0) period(-400, -5, false);       // left before the range
      else if (employment == 1) period(-400, -1, false);  // left in the range
      else if (employment == 2) period(1, 0, true);       // starts tomorrow
      else if (employment == 3) { period(-400, -100, false); period(-1, 0, true); }
      else if (employment != 4) period(-300, 0, true);    // 4: never employed
      // art is an int, so the letters arrive as their character codes, 'K' as 75 and 'G' as 71,
      // next to the plain numbers 3 and 15.
      auto clock = [&](int hour, int minute, int art) {
        Insert(db, "tbl_zeit_pze",
               {{"MitID", id}, {"Datum", DateOf(today_)}, {"Zeit", TimeValue(hour, minute)}, {"Art", art}});
      };
      switch (some(6)) {
        case 0: clock(6, 0, 'K'); break;
        case 1: clock(6, 0, 'K'); clock(6, 30, 'G'); break;
        case 2: clock(6, 0, 'K'); clock(6, 30, 3); break;
        case 3: clock(6, 0, 'K'); clock(6, 30, 15); break;  // decides nothing
        case 4: clock(6, 0, 'K'); clock(6, 0, 'G'); break;  // the same second
        default: break;
      }
      if (chance(30)) {
        const std::int32_t reasons[] = {11, 12, 13, 14, 77};
        // Von is at most two days back and Bis is never before today, so each of these absences
        // covers today.
        Insert(db, "tbl_abwesenheit", {{"MitID", id},
                                       {"Von", DateOf(AddDays(today_, -some(3)))},
                                       {"Bis", DateOf(AddDays(today_, chance(20) ? 3000 : some(5)))},
                                       {"Art", reasons[some(5)]}});
      }
      if (chance(40)) {
        const std::int32_t on = node();
        // Von and Bis count in days, so some(5) / 24.0 is 0 to 4 hours and 0.01 is 14.4 minutes.
        // Draws of 2 and 0 give a row from 2 h 14.4 min ago to 14.4 min ahead; whatever the draws,
        // now lies inside.
        Insert(db, "tbl_erg_bde", {{"ProjID", on},
                                   {"MitID", id},
                                   {"RessID", 0},
                                   {"Von", Value::DateTime(now - some(5) / 24.0 - 0.01)},
                                   {"Bis", Value::DateTime(now + some(5) / 24.0 + 0.01)},
                                   {"Modus", some(3)},
                                   {"Dauer", 1.0},
                                   {"Provisory", chance(50)}});
      }
      if (chance(30)) {
        Insert(db, "tbl_zeit_bde", {{"MitID", id},
                                    {"Datum", DateOf(AddDays(today_, -some(4)))},
                                    {"Zeit", TimeValue(7, some(60))},
                                    {"Art", 'A'},
                                    {"ProjID", node()}});
      }
    }
    // Resources 20 on, with weekday and date windows and today's bookings.
    for (int i = 0; i < 40; ++i) {
      const std::int32_t id = 20 + i;
      // The names count down from 100 while RecNo counts up, so rows sorted by Bezeichnung do not
      // come out in RecNo order. AvailTo falls between five days ago and four days ahead, so some
      // windows are over before today.
      Insert(db, "tbl_stamm_ress", {{"RecNo", id},
                                    {"Nummer", "R-" + std::to_string(id)},
                                    {"Bezeichnung", "Maschine " + std::to_string(100 - i)},
                                    {"AvailRestrDays", chance(30)},
                                    {"AvailMo", chance(50)},
                                    {"AvailDi", chance(50)},
                                    {"AvailMi", chance(50)},
                                    {"AvailDo", chance(50)},
                                    {"AvailFr", chance(50)},
                                    {"AvailSa", chance(50)},
                                    {"AvailSo", chance(50)},
                                    {"AvailRestrDate", chance(20)},
                                    {"AvailFrom", DateOf(AddDays(today_, -some(10)))},
                                    {"AvailTo", DateOf(AddDays(today_, some(10) - 5))}});
      if (chance(40)) Insert(db, "tbl_ress_grp", {{"RessID", id}, {"GrpID", 1 + some(2)}});
      // Drawn once, unlike the bounds of the order trees: zero to three bookings.
      for (int b = some(4); b > 0; --b) {
        const char kinds[] = {'A', 'E', 'F', 'H', 'X'};
        Insert(db, "tbl_zeit_ress", {{"RessID", id},
                                     {"Datum", DateOf(AddDays(today_, -some(3)))},
                                     {"Zeit", TimeValue(6 + some(3), 0)},
                                     {"Art", kinds[some(5)]},
                                     {"ProjID", node()}});
      }
      if (chance(50)) {
        // Bis is at the latest now - 0.9, so these rows lie in the past, unlike those of the
        // employees, which span the present.
        Insert(db, "tbl_erg_bde", {{"ProjID", node()},
                                   {"MitID", 0},
                                   {"RessID", id},
                                   {"Von", Value::DateTime(now - 1 - some(3))},
                                   {"Bis", Value::DateTime(now - 1 - some(3) + 0.1)},
                                   {"Modus", some(3)},
                                   {"Dauer", 2.4}});
      }
    }
    for (int i = 0; i < 40; ++i) {
      Insert(db, "tbl_stdnachweis", {{"MitID", 500 + some(120)}, {"Datum", DateOf(AddDays(today_, -some(4)))}, {"ProjID", node()}});
    }
    db.Commit();
    // Deleted leaves keep their bookings; a level-less inner node.
    for (int d = 0; d < 3 && !leaves.empty(); ++d) {
      // The bookings were inserted before this, so they now point to a RecNo that is gone. The
      // same leaf can be drawn twice; the second delete then finds nothing.
      RunSql(db, "DELETE FROM tbl_proj_level WHERE RecNo = " + std::to_string(leaves[rng() % leaves.size()]));
    }
    // The list begins with the seven orders of the small plant, then comes G-0 at index 7, so
    // index 8 is always G-0-1, as each top order has at least one step.
    RunSql(db, "UPDATE tbl_proj_level SET EbeneID = 999 WHERE RecNo = " + std::to_string(nodes[8]));
  }

  // Fills each page once in sets and once row by row, into two separate JobMonData with the same
  // engine. Erg is used by all three pages, so it is compared right after each page, before the
  // next one is filled.
  void ExpectPagesAlike() {
    EngineEvaluation engine;
    JobMonData sets, perRow;
    JobContext setC{sets, &engine, {}};
    JobContext rowC{perRow, &engine, {}};

    EXPECT_TRUE(FillProjekteView(setC, false));
    const auto setSel = ProjSel();
    EXPECT_TRUE(PerRowProjekteView(rowC));
    EXPECT_EQ(setSel, ProjSel());
    // Two empty pages would agree as well; the minimum sizes make sure that there was something to
    // compare.
    EXPECT_GT(setSel.size(), 10u);
    for (int level = 0; level < 3; ++level) ExpectRowsAlike(sets.Proj[level], perRow.Proj[level], "orders");
    ExpectRowsAlike(sets.Erg, perRow.Erg, "results of the orders");

    EXPECT_TRUE(FillMitarbeiterView(setC, false));
    EXPECT_TRUE(PerRowMitarbeiterView(rowC));
    ExpectRowsAlike(sets.Mit, perRow.Mit, "employees");
    ExpectRowsAlike(sets.Erg, perRow.Erg, "results of the employees");
    EXPECT_GT(sets.Mit.size(), 30u);
    // Makes sure that the plant reached the case of an employee at work on an order.
    EXPECT_TRUE(std::any_of(sets.Mit.begin(), sets.Mit.end(), [](const JMMitRow& r) { return r.Status == kStatusAnwesendAuftrag; }));

    EXPECT_TRUE(FillRessourcenView(setC, false));
    EXPECT_TRUE(PerRowRessourcenView(rowC));
    ExpectRowsAlike(sets.Ress, perRow.Ress, "resources");
    ExpectRowsAlike(sets.Erg, perRow.Erg, "results of the resources");
  }
};

// A refresh keeps the order selection when it holds the page's rows
// already; every change between two refreshes is still seen: trees added
// and removed, a tree grown in front of others (every later number moves),
// a tree coming back at another place.
TEST_P(SetViewsTest, OrderRefreshSeesEachChangeSinceTheLast) {
  LogIn("chef");
  Show();
  db::Database& data = Own("kalvex_data");
  EngineEvaluation engine;
  JobMonData sets, perRow;
  JobContext setC{sets, &engine, {}};
  JobContext rowC{perRow, &engine, {}};
  std::vector<std::pair<std::int32_t, std::int32_t>> before;
  // Compares a refresh with the row walk and then with the refresh before it. On the first call
  // before is empty, so changed is not looked at. A failed assertion leaves only the lambda, and
  // before then keeps the older selection.
  auto refresh = [&](const char* what, bool changed) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(FillProjekteView(setC, false));
    const auto selected = ProjSel();
    ASSERT_TRUE(PerRowProjekteView(rowC));
    EXPECT_EQ(selected, ProjSel());
    for (int level = 0; level < 3; ++level) ExpectRowsAlike(sets.Proj[level], perRow.Proj[level], "orders");
    ExpectRowsAlike(sets.Erg, perRow.Erg, "results of the orders");
    if (!before.empty()) {
      EXPECT_EQ(changed, selected != before);
    }
    before = selected;
  };
  auto book = [&](std::int32_t node) {
    Insert(data, "tbl_zeit_bde",
           {{"MitID", 500}, {"Datum", DateOf(today_)}, {"Zeit", TimeValue(8, 0)}, {"Art", 'A'}, {"ProjID", node}});
  };
  auto addNode = [&](const std::string& nummer, std::int32_t level, std::int32_t owner) {
    return Insert(data, "tbl_proj_level", {{"Nummer", nummer},
                                           {"Bezeichnung", "Auftrag " + nummer},
                                           {"EbeneID", level},
                                           {"OwnerID", owner},
                                           {"OPos", 50},
                                           {"h_Soll_Mit", 3.0}});
  };
  refresh("first", true);
  refresh("nothing changed", false);

  const std::int32_t top = addNode("N-1", plant_.level[1], plant_.root);
  // Only the lower order is booked, and the selection still has to change.
  book(addNode("N-1-1", plant_.level[2], top));
  refresh("a tree added", true);
  refresh("nothing changed again", false);

  // The first tree of the selection grows: every number after it moves.
  const std::int32_t first = before.front().first;
  // If the first tree held numbers 1 to 4, the new node makes it 1 to 5 and the next tree starts
  // at 6 instead of 5.
  addNode("N-2", plant_.level[2], first);
  refresh("a node added to the first tree", true);

  // The first tree's bookings go: it leaves the selection; booked again on
  // its top order, it comes back where its top order's RecNo puts it.
  const auto bounds = [&] {
    // Read after the last insert, since a new node moves the bounds. With bounds 4 and 9 the
    // BETWEEN below picks the order itself and its two descendants.
    db::Query q(data);
    q.SetSQL("SELECT Set_LFT, Set_RGT FROM tbl_proj_level WHERE RecNo = " + std::to_string(first));
    q.Open();
    return std::make_pair(q.AsInt("Set_LFT"), q.AsInt("Set_RGT"));
  }();
  const std::string inTree = " WHERE ProjID IN (SELECT RecNo FROM tbl_proj_level WHERE Set_LFT BETWEEN " +
                             std::to_string(bounds.first) + " AND " + std::to_string(bounds.second) + ")";
  // tbl_erg_bde is left alone: its result rows must not keep the tree in the selection.
  for (const char* table : {"tbl_zeit_bde", "tbl_stdnachweis", "tbl_zeit_ress"}) {
    RunSql(data, std::string("DELETE FROM ") + table + inTree);
  }
  refresh("a tree's bookings removed", true);
  EXPECT_TRUE(std::none_of(before.begin(), before.end(), [&](const auto& row) { return row.first == first; }));
  book(first);
  refresh("the tree booked again", true);
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const auto& row) { return row.first == first; }));
}

// A refresh that follows an order page reads its rows before it knows the
// selection still stands; a selection changed under it in any way (not
// through another page) must give the rows of the trees all the same.
TEST_P(SetViewsTest, OrderRefreshReadsAgainWhenTheSelectionChangedUnderIt) {
  LogIn("chef");
  Show();
  EngineEvaluation engine;
  JobMonData first, again;
  JobContext firstC{first, &engine, {}};
  JobContext againC{again, &engine, {}};
  ASSERT_TRUE(FillProjekteView(firstC, false));
  const auto selected = ProjSel();
  // The changes below swap numbers 1 and 2 and remove the last node, which is to be a third one.
  ASSERT_GE(selected.size(), 3u);
  // The changes have to run on the database that holds the selection table, not on the fixture's
  // own connection.
  db::Database& main = ProjSelTable().GetDatabase();
  const std::string last = std::to_string(selected.back().first);
  // The swap goes by way of -1: setting 1 to 2 directly would leave two rows with number 2, and
  // the next update would catch both. The added node gets the number after the last, so the
  // numbering itself stays without a gap.
  const std::vector<std::pair<const char*, std::vector<std::string>>> changes = {
      {"nothing changed", {}},
      {"emptied", {"DELETE FROM ##projsel"}},
      {"two numbers swapped",
       {"UPDATE ##projsel SET iSortOrder = -1 WHERE iSortOrder = 1",
        "UPDATE ##projsel SET iSortOrder = 1 WHERE iSortOrder = 2",
        "UPDATE ##projsel SET iSortOrder = 2 WHERE iSortOrder = -1"}},
      {"a node more", {"INSERT INTO ##projsel (RecNo, iSortOrder) VALUES (987654, " +
                       std::to_string(selected.size() + 1) + ")"}},
      {"the last node gone", {"DELETE FROM ##projsel WHERE RecNo = " + last}},
      {"another page's selection", {"DELETE FROM ##projsel WHERE iSortOrder > 1"}},
  };
  // Each round starts from a right selection, because the fill of the round before has restored
  // it.
  for (const auto& [what, statements] : changes) {
    SCOPED_TRACE(what);
    for (const std::string& sql : statements) RunSql(main, sql);
    ASSERT_TRUE(FillProjekteView(againC, false));
    EXPECT_EQ(ProjSel(), selected);
    for (int level = 0; level < 3; ++level) ExpectRowsAlike(again.Proj[level], first.Proj[level], "orders");
    ExpectRowsAlike(again.Erg, first.Erg, "results of the orders");
  }
}

TEST_P(SetViewsTest, PagesAsTheRowWalkForAUserWhoSeesEverybody) {
  LogIn("chef");
  Show();
  ExpectPagesAlike();
}

// The same minimum sizes have to hold for this user's smaller pages.
TEST_P(SetViewsTest, PagesAsTheRowWalkForAUserOfOneDepartment) {
  LogIn("leser");
  Show();
  ExpectPagesAlike();
}

INSTANTIATE_TEST_SUITE_P(Modes, SetViewsTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
