// The loaders and look-ups of the order, employee and resource lists over
// the selection tables, on both engines.
#include <gtest/gtest.h>

#include <vector>

#include "engine/production/mit_liste.h"
#include "engine/production/proj_liste.h"
#include "engine/production/ress_liste.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

class EvaluationListsTest : public ProductionDbTest {
 protected:
  std::vector<std::pair<std::int32_t, std::int32_t>> ProjSel() {
    db::Query q(Data());
    q.SetSQL("SELECT RecNo, iSortOrder FROM ##projsel ORDER BY iSortOrder");
    q.Open();
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    for (; !q.Eof(); q.Next()) rows.emplace_back(q.AsInt("RecNo"), q.AsInt("iSortOrder"));
    return rows;
  }
};

TEST_P(EvaluationListsTest, OrdersOfTheSelectionWithTheirPlannedValues) {
  const std::int32_t p1 = Order("P1", {{"MehrMasch", true}, {"a_Soll_Qty", 100.0}, {"h_Soll_Mit", 6.0}, {"h_Soll_Ress", 1.5}});
  const std::int32_t p2 = Order("P2", {{"AutoContinue", true}, {"a_Soll_Qty", 50.0}, {"h_Soll_Mit", 2.0}});
  const std::int32_t p3 = Order("P3", {{"h_Soll_Mit", 9.0}});

  tAA_Proj_Liste list(100, 50);
  list.LoadFromSelection();  // an empty selection gives no orders
  EXPECT_EQ(list.Count(), 0);

  Select("##projsel", {p2, p1});
  list.LoadFromSelection();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.IsProjMehrMasch(p1));
  EXPECT_FALSE(list.IsProjMehrMasch(p2));
  EXPECT_TRUE(list.FindProj(p2)->AutoContinue);
  EXPECT_TRUE(list.IsProjSelected(p1));
  EXPECT_EQ(list.GetProjSollQty(p1), 100.0);
  EXPECT_EQ(list.GetProjSollMit(p1), 6.0);
  EXPECT_EQ(list.GetProjSollRess(p1), 1.5);
  EXPECT_EQ(list.GetProjSollMit(p2), 2.0);
  // Orders not in the list answer False and 0.
  EXPECT_FALSE(list.IsProjMehrMasch(p3));
  EXPECT_FALSE(list.IsProjSelected(p3));
  EXPECT_EQ(list.GetProjSollQty(p3), 0.0);
  EXPECT_EQ(list.GetProjSollMit(p3), 0.0);
  EXPECT_EQ(list.GetProjSollRess(p3), 0.0);

  // Added orders are seen but not selected and bring no planned hours; an
  // order already in the list keeps its entry.
  Select("##projsel", {p3});
  list.AddFromSelection();
  ASSERT_EQ(list.Count(), 3);
  EXPECT_FALSE(list.IsProjSelected(p3));
  EXPECT_EQ(list.GetProjSollMit(p3), 0.0);
  EXPECT_TRUE(list.IsProjSelected(p1));
  EXPECT_EQ(list.GetProjSollMit(p1), 6.0);

  // Writing back restores the first selection: only Selected orders, each
  // with its list index.
  EXPECT_TRUE(list.WriteSelection());
  EXPECT_EQ(ProjSel(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{p1, 0}, {p2, 1}}));

  // A fresh load replaces the list.
  list.LoadFromSelection();
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.IsProjSelected(p1));
}

TEST_P(EvaluationListsTest, WritingAnEmptyListEmptiesTheSelection) {
  Select("##projsel", {Order("P1")});
  tAA_Proj_Liste list(100, 50);
  EXPECT_FALSE(list.WriteSelection());
  EXPECT_TRUE(ProjSel().empty());
}

TEST_P(EvaluationListsTest, ALostOrderTableLeavesTheListAsFarAsFilled) {
  const std::int32_t p1 = Order("P1");
  Select("##projsel", {p1});
  tAA_Proj_Liste list(100, 50);
  list.LoadFromSelection();
  Exec("DROP TABLE tbl_proj_level");
  list.AddFromSelection();  // the error is swallowed
  EXPECT_EQ(list.Count(), 1);
  list.LoadFromSelection();
  EXPECT_EQ(list.Count(), 0);
}

TEST_P(EvaluationListsTest, EmployeesInSelectionOrderWithTheirRates) {
  const std::int32_t a = Insert("tbl_mit", {{"PersNr", "123456789012345"},
                                            {"Nachname", "Müller-Lüdenscheidt-Überlingen-Großkopf"},
                                            {"Vorname", "Anna"},
                                            {"BDEStundensatz_Intern", 30.0},
                                            {"BDEGemeinkosten_Intern", 6.0}});
  const std::int32_t b = Insert("tbl_mit", {{"PersNr", "7"}, {"Nachname", "Berg"}});
  Select("##mitsel", {b, 999, a});  // 999: no such employee

  tAA_Mit_Liste list(100, 50);
  list.LoadFromSelection();
  ASSERT_EQ(list.Count(), 2);
  const tAA_Mit_Eintrag* e = list.FindMit(a);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->SortKey, IdKey(a));
  EXPECT_EQ(e->PersNr, "123456789012345");
  EXPECT_EQ(e->Nachname, "Müller-Lüdenscheidt-Überlingen");  // 30 characters, not bytes
  EXPECT_EQ(e->Vorname, "Anna");
  EXPECT_EQ(e->Satz_Mit, 30.0);
  EXPECT_EQ(e->Satz_Gem, 6.0);
  EXPECT_EQ(list.FindMit(999), nullptr);

  MitSelTable().Empty();
  list.LoadFromSelection();
  EXPECT_EQ(list.Count(), 0);
}

TEST_P(EvaluationListsTest, ResourcesWithRatesAndMultiJob) {
  const std::int32_t r1 = Insert("tbl_stamm_ress", {{"Nummer", "R1"},
                                                    {"Bezeichnung", "Fräse"},
                                                    {"Kurz", "FR"},
                                                    {"Stundensatz_Intern", 50.0},
                                                    {"Gemeinkosten_Intern", 10.0},
                                                    {"MultiJob", true},
                                                    {"CheckPlausible", true},
                                                    {"PlausibleLimit", 8},
                                                    {"NeedsOperator", true}});
  const std::int32_t r2 = Insert("tbl_stamm_ress", {{"Nummer", "R2"}});
  Select("##resssel", {r2, r1, 77});

  tAA_Ress_Liste list(10, 10);
  list.LoadFromSelection();
  ASSERT_EQ(list.Count(), 2);
  const tAA_Ress_Eintrag* e = list.FindRess(r1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Nummer, "R1");
  EXPECT_EQ(e->Bezeichnung, "Fräse");
  EXPECT_EQ(e->Kurz, "FR");
  EXPECT_EQ(e->Satz_Mit, 50.0);
  EXPECT_EQ(e->Satz_Gem, 10.0);
  EXPECT_TRUE(e->CheckPlausible);
  EXPECT_EQ(e->PlausibleLimit, 8);
  EXPECT_TRUE(e->NeedsOperator);
  EXPECT_TRUE(list.IsRessMultiJob(r1));
  EXPECT_FALSE(list.IsRessMultiJob(r2));
  EXPECT_FALSE(list.IsRessMultiJob(77));
}

KALVEX_INSTANTIATE_DB_TEST(EvaluationListsTest);

}  // namespace
}  // namespace kalvex::testing
