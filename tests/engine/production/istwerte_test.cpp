// The roll-up of stored result rows into the order tree: a parent T with the
// operations O1 and O2 (level 2), the rates and factors of the rows, the
// quantity taken from the last child, LowestOnly, FillSetupTime and a
// closed node that is not written but still counts in its parent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/settings/settings_bde.h"
#include "engine/production/auftrag_istwerte.h"
#include "model/tree/proj_node_io.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

class IstwerteTest : public ProductionDbTest {
 protected:
  void SetUp() override {
    ProductionDbTest::SetUp();
    if (IsSkipped()) return;
    mit = Insert("tbl_mit", {{"Nachname", "M1"}, {"PersNr", "1"}});
    ress = Insert("tbl_stamm_ress", {{"Nummer", "R1"}});
    t = Order("T");
    level2 = Insert("tbl_stamm_ebene", {{"Nummer", 2}, {"Bezeichnung", "Arbeitsgang"}});
    o1 = Child(t, "O1", 1, {{"a_Soll_Qty", 100.0}});
    o2 = Child(t, "O2", 2, {{"a_Soll_Qty", 50.0}});
    // O1: 2 h with both factors 0, 10 pieces; 1 h set-up at value 150 %;
    // 1 h at a negative value: only the overhead rate.
    Row(o1, mit, 0, 2.0, 0, 0, 0, 30, 6, 10);
    Row(o1, mit, 0, 1.0, 1, 1, 150, 30, 6);
    Row(o1, mit, 0, 1.0, 0, 1, -1, 30, 6);
    // O2: a machine row of the resource with 20 pieces counts them; an
    // employee's machine row with 7 pieces does not.
    Row(o2, 0, ress, 3.0, 0, 1, 100, 50, 10, 20, 'M');
    Row(o2, mit, 0, 0.0, 0, 1, 100, 30, 6, 7, 'M');
    Row(t, mit, 0, 1.0, 0, 1, 100, 30, 6);
  }

  std::int32_t Child(std::int32_t owner, const std::string& nummer, std::int32_t opos, Columns columns = {}) {
    columns.emplace_back("Nummer", nummer);
    columns.emplace_back("Bezeichnung", "Arbeitsgang " + nummer);
    columns.emplace_back("EbeneID", level2);
    columns.emplace_back("OwnerID", owner);
    columns.emplace_back("OPos", opos);
    return Insert("tbl_proj_level", columns);
  }

  void Row(std::int32_t projID, std::int32_t mitID, std::int32_t ressID, double dauer, int modus, double faktorZeit,
           double faktorWert, double satz, double gem, double qty = 0, int vonArt = 'A') {
    Insert("tbl_erg_bde", {{"ProjID", projID},
                           {"MitID", mitID},
                           {"RessID", ressID},
                           {"Von", DateTimeValue(11, 6, 2024, 8)},
                           {"Bis", DateTimeValue(11, 6, 2024, 10)},
                           {"VonArt", vonArt},
                           {"Modus", modus},
                           {"Dauer", dauer},
                           {"Satz_Mit", satz},
                           {"Satz_Gem", gem},
                           {"Faktor_Zeit", faktorZeit},
                           {"Faktor_Wert", faktorWert},
                           {"Qty_Good", qty}});
  }

  tProject_BDE Node(std::int32_t recNo) {
    tProject_BDE node;
    EXPECT_TRUE(ReadProject(node, recNo));
    return node;
  }

  std::int32_t mit = 0, ress = 0, t = 0, level2 = 0, o1 = 0, o2 = 0;
};

TEST_P(IstwerteTest, RowsRollUpIntoOperationsAndTheirParent) {
  Select("##projsel", {t, o1, o2});
  ASSERT_TRUE(CalcAuftragIstwerte(0, false, nullptr, nullptr));

  const tProject_BDE n1 = Node(o1);
  EXPECT_DOUBLE_EQ(n1.Ist.StdMit, 3);
  EXPECT_DOUBLE_EQ(n1.Ist.StdMitRuest, 1);
  EXPECT_DOUBLE_EQ(n1.Ist.KostMit, 129);
  EXPECT_DOUBLE_EQ(n1.Ist.SatzMit, 32.25);
  EXPECT_DOUBLE_EQ(n1.Ist.Menge, 10);

  const tProject_BDE n2 = Node(o2);
  EXPECT_DOUBLE_EQ(n2.Ist.StdRess, 3);
  EXPECT_DOUBLE_EQ(n2.Ist.KostRess, 180);
  EXPECT_DOUBLE_EQ(n2.Ist.Menge, 20);
  EXPECT_DOUBLE_EQ(n2.Ist.StdMit, 0);

  const tProject_BDE top = Node(t);
  EXPECT_DOUBLE_EQ(top.Soll.Menge, 50);  // the last child's, not the sum
  EXPECT_DOUBLE_EQ(top.Ist.Menge, 20);
  EXPECT_DOUBLE_EQ(top.Ist.StdMit, 4);
  EXPECT_DOUBLE_EQ(top.Ist.SatzMit, 33);

  // Written nodes count as recalculated; no material cost is carried.
  SelectChangedProjects(true);
  db::Query changed(Data());
  changed.Add("SELECT RecNo FROM ##projsel");
  changed.Open();
  for (; !changed.Eof(); changed.Next()) {
    EXPECT_NE(changed.AsInt("RecNo"), t);
    EXPECT_NE(changed.AsInt("RecNo"), o1);
    EXPECT_NE(changed.AsInt("RecNo"), o2);
  }
  db::Query q(Data());
  q.Add("SELECT COUNT(*) AS n FROM tbl_proj_level WHERE c_Soll_Kost_Mat <> 0 OR c_Ist_Kost_Mat <> 0");
  q.Open();
  EXPECT_EQ(q.AsInt("n"), 0);
}

TEST_P(IstwerteTest, LowestOnlyGivesUpperNodesOnlyTheirChildrensSums) {
  GlobalSettings_BDE.LowestOnly = true;
  Select("##projsel", {t, o1, o2});
  ASSERT_TRUE(CalcAuftragIstwerte(0, false, nullptr, nullptr));
  const tProject_BDE top = Node(t);
  EXPECT_DOUBLE_EQ(top.Ist.StdMit, 3);
  EXPECT_DOUBLE_EQ(top.Ist.SatzMit, 32.25);
}

TEST_P(IstwerteTest, FillSetupTimeTakesThePlannedSetUpFromTheProcessing) {
  GlobalSettings_BDE.FillSetupTime = true;
  const std::int32_t o3 = Order("O3", {{"h_Soll_Mit_Ruest", 0.5}});
  Row(o3, mit, 0, 2.0, 0, 1, 100, 30, 6);
  Select("##projsel", {o3});
  ASSERT_TRUE(CalcAuftragIstwerte(0, false, nullptr, nullptr));
  const tProject_BDE n3 = Node(o3);
  EXPECT_DOUBLE_EQ(n3.Ist.StdMitRuest, 0.5);
  EXPECT_DOUBLE_EQ(n3.Ist.StdMit, 1.5);
}

TEST_P(IstwerteTest, AClosedNodeIsNotWrittenButCountsInItsParent) {
  const std::int32_t t2 = Order("T2");
  const std::int32_t o4 = Child(t2, "O4", 1, {{"Status", 8}, {"h_Ist_Mit", 2.0}, {"c_Ist_Satz_Mit", 10.0}});
  Row(o4, mit, 0, 5.0, 0, 1, 100, 30, 6);
  const tProject_BDE before = Node(o4);
  ASSERT_TRUE(CalcAuftragIstwerte(t2, true, nullptr, nullptr));
  EXPECT_EQ(Node(o4), before);
  EXPECT_DOUBLE_EQ(Node(t2).Ist.StdMit, 2);
  EXPECT_DOUBLE_EQ(Node(t2).Ist.KostMit, 20);
}

TEST_P(IstwerteTest, TheRollUpLeavesTheFollowUpsColumnsAlone) {
  // Status, actual period and stock marks belong to the booking follow-up.
  db::Query u(Data());
  u.Add("UPDATE tbl_proj_level SET Status = :s, LagerEntValid = :l, Ist_BeginnDatum = :d WHERE RecNo = :r");
  u.ParamByName("s") = 3;
  u.ParamByName("l") = true;
  u.ParamByName("d") = DateValue(11, 6, 2024);
  u.ParamByName("r") = o1;
  u.ExecSQL();
  Select("##projsel", {t, o1, o2});
  ASSERT_TRUE(CalcAuftragIstwerte(0, false, nullptr, nullptr));
  const tProject_BDE n1 = Node(o1);
  EXPECT_EQ(n1.Status, 3);
  EXPECT_TRUE(n1.LagerEntValid);
  EXPECT_EQ(n1.IstZeitraum.BeginnDatum, tObDate(11, 6, 2024));
  EXPECT_DOUBLE_EQ(n1.Ist.StdMit, 3);
}

// The booking follow-up on another session keeps writing status, actual
// period and stock marks of the nodes while the roll-up writes their blocks:
// neither writer puts the other's columns back.
TEST_P(IstwerteTest, TwoWritersOfANodeKeepEachOthersColumns) {
  std::vector<std::int32_t> nodes;
  for (int i = 0; i < 200; ++i) {
    nodes.push_back(Order("N" + std::to_string(i)));
    Row(nodes.back(), mit, 0, 1.0, 0, 1, 100, 30, 6);
  }
  ProjSelTable().Open();
  ProjSelTable().Empty();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ProjSelTable().Append({Value(nodes[i]), Value(static_cast<std::int32_t>(i + 1))});
  }
  auto other = NewSession();
  db::Database& otherData = other->OpenDatabase(Alias("kalvex_data"));
  std::atomic<bool> done{false};
  std::vector<int> last(nodes.size(), -1);
  std::string failure;
  std::thread followUp([&] {
    try {
      db::Query u(otherData);
      u.SetSQL("UPDATE tbl_proj_level SET Status = :s, Ist_FertigDatum = :d, LagerZugValid = :v WHERE RecNo = :r");
      for (int pass = 0; !done || pass < 2; ++pass) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          u.ParamByName("s") = 1 + pass % 7;
          u.ParamByName("d") = DateValue(1 + pass % 28, 6, 2024);
          u.ParamByName("v") = pass % 2 == 1;
          u.ParamByName("r") = nodes[i];
          u.ExecSQL();
          last[i] = pass;
          // Bookings arrive one by one; a writer that never lets go of the
          // embedded engine's single write lock would starve any other.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  const bool rolledUp = CalcAuftragIstwerte(0, false, nullptr, nullptr);
  done = true;
  followUp.join();
  ASSERT_TRUE(rolledUp);
  ASSERT_EQ(failure, "");
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const tProject_BDE node = Node(nodes[i]);
    EXPECT_EQ(node.Status, 1 + last[i] % 7) << i;
    EXPECT_EQ(node.IstZeitraum.FertigDatum, tObDate(1 + last[i] % 28, 6, 2024)) << i;
    EXPECT_EQ(node.LagerZugValid, last[i] % 2 == 1) << i;
    EXPECT_DOUBLE_EQ(node.Ist.StdMit, 1) << i;
  }
}

TEST_P(IstwerteTest, ASubtreeOfAMissingNodeAnswersFalse) {
  EXPECT_FALSE(CalcAuftragIstwerte(999999, true, nullptr, nullptr));
}

KALVEX_INSTANTIATE_DB_TEST(IstwerteTest);

}  // namespace
}  // namespace kalvex::testing
