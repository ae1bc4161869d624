// The loaders and look-ups of the order, employee and resource lists over
// the selection tables, on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/production/mit_liste.h"
#include "engine/production/proj_liste.h"
#include "engine/production/ress_liste.h"
#include "model/master/mitarbeiter.h"
#include "model/master/mitarbeiter_table.h"
#include "model/tree/ressource.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/utf8.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

// Checks how the order, employee and resource lists fill themselves from the selection tables. The
// cases insert master rows, write their keys into a selection table, call LoadFromSelection and
// look at the entries that result. The order cases also add to a loaded list and write it back,
// which ProjSel then reads from the table. The last case loads random data and compares the lists,
// entry by entry, with a reference built from one read per key. What a load gives depends on the
// selection written last, so the order of steps inside a case matters.
class EvaluationListsTest : public ProductionDbTest {
 protected:
  // Returns pairs of key and sort number. Sorting by iSortOrder makes the result comparable with a
  // fixed list, whatever order the engine would return the rows in.
  std::vector<std::pair<std::int32_t, std::int32_t>> ProjSel() {
    db::Query q(Data());
    q.SetSQL("SELECT RecNo, iSortOrder FROM ##projsel ORDER BY iSortOrder");
    q.Open();
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    for (; !q.Eof(); q.Next()) rows.emplace_back(q.AsInt("RecNo"), q.AsInt("iSortOrder"));
    return rows;
  }
};

// Takes one list through load, add, write-back and reload. The steps share the list and the
// ##projsel rows, so moving one changes what the later ones see.
TEST_P(EvaluationListsTest, OrdersOfTheSelectionWithTheirPlannedValues) {
  const std::int32_t p1 = Order("P1", {{"MehrMasch", true}, {"a_Soll_Qty", 100.0}, {"h_Soll_Mit", 6.0}, {"h_Soll_Ress", 1.5}});
  const std::int32_t p2 = Order("P2", {{"AutoContinue", true}, {"a_Soll_Qty", 50.0}, {"h_Soll_Mit", 2.0}});
  const std::int32_t p3 = Order("P3", {{"h_Soll_Mit", 9.0}});

  tAA_Proj_Liste list(100, 50);
  list.LoadFromSelection();  // an empty selection gives no orders
  EXPECT_EQ(list.Count(), 0);

  // Selected in the order p2, p1 on purpose: the write-back further down expects p1 at index 0,
  // which shows that the list follows its own order and not that of the selection.
  Select("##projsel", {p2, p1});
  list.LoadFromSelection();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.IsProjMehrMasch(p1));
  // P2 was inserted without MehrMasch, so an unset column reads as false here.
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
  // The row of P3 plans 9 hours. The 0 therefore comes from the way the order was added and not
  // from an empty column.
  EXPECT_EQ(list.GetProjSollMit(p3), 0.0);
  // P1 is no longer in ##projsel at this point; adding must not drop or reset what the first load
  // brought in.
  EXPECT_TRUE(list.IsProjSelected(p1));
  EXPECT_EQ(list.GetProjSollMit(p1), 6.0);

  // Writing back restores the first selection: only Selected orders, each
  // with its list index.
  EXPECT_TRUE(list.WriteSelection());
  // ##projsel held only p3 before the call. The write replaces that row, leaves out p3 because it
  // is not Selected, and numbers the other two from 0.
  EXPECT_EQ(ProjSel(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{p1, 0}, {p2, 1}}));

  // A fresh load replaces the list.
  list.LoadFromSelection();
  // The count falls from 3 to 2 because the load starts from an empty list and the selection now
  // holds only p1 and p2.
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.IsProjSelected(p1));
}

// The list is never loaded, so it is empty although the selection holds an order. The result false
// does not mean that nothing happened: the old selection is gone afterwards.
TEST_P(EvaluationListsTest, WritingAnEmptyListEmptiesTheSelection) {
  Select("##projsel", {Order("P1")});
  tAA_Proj_Liste list(100, 50);
  EXPECT_FALSE(list.WriteSelection());
  EXPECT_TRUE(ProjSel().empty());
}

// Shows the two outcomes of a failed read. Adding keeps the entry that was there, while loading
// has already emptied the list when the read fails. A caller cannot tell the second outcome from
// an empty selection by Count alone.
TEST_P(EvaluationListsTest, ALostOrderTableLeavesTheListAsFarAsFilled) {
  const std::int32_t p1 = Order("P1");
  Select("##projsel", {p1});
  tAA_Proj_Liste list(100, 50);
  list.LoadFromSelection();
  // Only the order table goes; ##projsel still holds p1, so the zero at the end cannot come from
  // an empty selection.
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
  // The unknown key stands between two real ones, so a load that stopped at the first missing
  // employee would lose a and fail the count.
  Select("##mitsel", {b, 999, a});  // 999: no such employee

  tAA_Mit_Liste list(100, 50);
  list.LoadFromSelection();
  ASSERT_EQ(list.Count(), 2);
  const tAA_Mit_Eintrag* e = list.FindMit(a);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->SortKey, IdKey(a));
  // Exactly 15 characters, the length to which MitPerRow cuts the number, so nothing is lost here.
  EXPECT_EQ(e->PersNr, "123456789012345");
  // The cut falls just before "-Großkopf": 7 + 13 + 10 characters make 30. In UTF-8 the kept part
  // takes 33 bytes because of its three umlauts, so a cut by bytes would end too early.
  EXPECT_EQ(e->Nachname, "Müller-Lüdenscheidt-Überlingen");  // 30 characters, not bytes
  EXPECT_EQ(e->Vorname, "Anna");
  EXPECT_EQ(e->Satz_Mit, 30.0);
  EXPECT_EQ(e->Satz_Gem, 6.0);
  EXPECT_EQ(list.FindMit(999), nullptr);

  // The list still holds two entries here. Loading from an empty selection must clear them rather
  // than return early and leave them standing.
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
  // 77 is no resource. It gets no entry, and the look-up at the end of this case must answer false
  // for it instead of failing.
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
  // R2 is in the list with MultiJob unset, whereas 77 has no entry at all; both answer false, by
  // different ways.
  EXPECT_FALSE(list.IsRessMultiJob(r2));
  EXPECT_FALSE(list.IsRessMultiJob(77));
}

// The landed loads, one whole employee or resource read per selection row:
// the reference of the joined reads.
std::vector<tAA_Mit_Eintrag> MitPerRow(const std::vector<std::int32_t>& ids) {
  std::vector<tAA_Mit_Eintrag> out;
  for (const std::int32_t mitID : ids) {
    tMitarbeiter m;
    // A key without a row is skipped, which is what the list must do with the 0 and the unknown
    // keys of the selection.
    if (!ReadMitarbeiter(m, mitID)) continue;
    tAA_Mit_Eintrag e;
    e.MitID = mitID;
    e.SortKey = IdKey(mitID);
    // The limits count characters: 15 for the number and 30 for each name. They have to match
    // those of the list, or the comparison fails on long names.
    e.PersNr = utf8::Left(m.PersNr, 15);
    e.Nachname = utf8::Left(m.Nachname, 30);
    e.Vorname = utf8::Left(m.Vorname, 30);
    e.Satz_Mit = m.BDEStundensatz_Intern;
    e.Satz_Gem = m.BDEGemeinkosten_Intern;
    out.push_back(e);
  }
  // The caller compares by index, so the reference needs the order of the list, which is by
  // SortKey and not by selection.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.SortKey < b.SortKey; });
  return out;
}

// The counterpart for resources, with the same skipping and sorting. Its text limits are 20, 60
// and 10 characters.
std::vector<tAA_Ress_Eintrag> RessPerRow(const std::vector<std::int32_t>& ids) {
  std::vector<tAA_Ress_Eintrag> out;
  for (const std::int32_t ressID : ids) {
    tRessource r;
    if (!ReadRessource(r, ressID)) continue;
    tAA_Ress_Eintrag e;
    e.RessID = ressID;
    e.SortKey = IdKey(ressID);
    e.Nummer = utf8::Left(r.Nummer, 20);
    e.Bezeichnung = utf8::Left(r.Bezeichnung, 60);
    e.Kurz = utf8::Left(r.Kurz, 10);
    e.Satz_Mit = r.Stundensatz_Intern;
    e.Satz_Gem = r.Gemeinkosten_Intern;
    e.MultiJob = r.MultiJob;
    e.CheckPlausible = r.CheckPlausible;
    e.PlausibleLimit = r.PlausibleLimit;
    e.NeedsOperator = r.NeedsOperator;
    out.push_back(e);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.SortKey < b.SortKey; });
  return out;
}

// Replaces the contents of a selection table and numbers the rows from 1 in the order given.
void Fill(db::MemTable& table, const std::vector<std::int32_t>& ids) {
  table.Open();
  table.Empty();
  std::int32_t next = 1;
  for (const std::int32_t id : ids) {
    // The number advances only when the row was taken, so a refused row leaves no gap in the sort
    // order.
    if (table.Append({Value(id), Value(next)})) ++next;
  }
}

TEST_P(EvaluationListsTest, GeneratedListsAsTheRowByRowLoads) {
  // The fixed seed gives the same data on every run of a build, so a failure can be repeated.
  std::mt19937 rng(40);
  // rng() % 100 lies between 0 and 99, so chance(70) is true for 0 to 69.
  auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  std::vector<std::int32_t> mits, ress;
  Data().StartTransaction();
  for (int i = 0; i < 300; ++i) {
    // The surname has 3 to 42 characters, on both sides of the limit of 30. With 29 letters, the
    // cut keeps the ß and drops the ä, which tests the cut next to two-byte characters.
    Columns row = {{"PersNr", std::to_string(rng() % 1000000000000000ULL)},
                   {"Nachname", std::string(1 + rng() % 40, static_cast<char>('a' + i % 26)) + "ßä"}};
    // About a fifth of the rows lack a first name and about a third lack a rate, so the joined
    // read must treat unset columns as the read of a whole employee does.
    if (chance(80)) row.push_back({"Vorname", "Vorname " + std::to_string(i)});
    if (chance(70)) row.push_back({"BDEStundensatz_Intern", static_cast<double>(rng() % 9000) / 100});
    if (chance(70)) row.push_back({"BDEGemeinkosten_Intern", static_cast<double>(rng() % 900) / 100});
    mits.push_back(Insert("tbl_mit", row));
  }
  for (int i = 0; i < 60; ++i) {
    // The texts stay within 20, 60 and 10 characters, and Kurz may be empty. This part compares
    // values and flags; it does not test the cutting.
    ress.push_back(Insert("tbl_stamm_ress", {{"Nummer", "R-" + std::to_string(i) + std::string(rng() % 15, 'x')},
                                             {"Bezeichnung", std::string(1 + rng() % 60, 'B')},
                                             {"Kurz", std::string(rng() % 11, 'k')},
                                             {"Stundensatz_Intern", static_cast<double>(rng() % 9000) / 100},
                                             {"Gemeinkosten_Intern", static_cast<double>(rng() % 900) / 100},
                                             {"MultiJob", chance(50)},
                                             {"CheckPlausible", chance(50)},
                                             {"PlausibleLimit", static_cast<std::int32_t>(rng() % 24)},
                                             {"NeedsOperator", chance(50)}}));
  }
  Data().Commit();
  // A random part of each, with keys that are no row and a 0.
  std::shuffle(mits.begin(), mits.end(), rng);
  // Shuffling separates selection order from key order, so a list that kept the order of its
  // selection would fail the comparison by index.
  std::shuffle(ress.begin(), ress.end(), rng);
  mits.resize(200);
  ress.resize(45);
  // Three keys without a row go into each selection, making 203 and 48 keys, while the lists
  // should end with 200 and 45 entries.
  for (std::int32_t gone : {0, 99999, 88888}) {
    mits.insert(mits.begin() + rng() % mits.size(), gone);
    ress.insert(ress.begin() + rng() % ress.size(), gone);
  }
  Fill(MitSelTable(), mits);
  Fill(RessSelTable(), ress);

  tAA_Mit_Liste mitList(100, 50);
  mitList.LoadFromSelection();
  const std::vector<tAA_Mit_Eintrag> mitExpected = MitPerRow(mits);
  // ASSERT and not EXPECT, because the loop indexes the reference with the positions of the list.
  ASSERT_EQ(mitList.Count(), static_cast<std::int32_t>(mitExpected.size()));
  for (std::int32_t i = 0; i < mitList.Count(); ++i) {
    const tAA_Mit_Eintrag& got = *mitList.At(i);
    const tAA_Mit_Eintrag& want = mitExpected[static_cast<std::size_t>(i)];
    // std::tie compares all fields at once. The rates are compared exactly, since both sides take
    // them from the same stored column without calculating.
    EXPECT_EQ(std::tie(got.SortKey, got.MitID, got.PersNr, got.Nachname, got.Vorname, got.Satz_Mit, got.Satz_Gem),
              std::tie(want.SortKey, want.MitID, want.PersNr, want.Nachname, want.Vorname, want.Satz_Mit, want.Satz_Gem));
  }

  tAA_Ress_Liste ressList(10, 10);
  ressList.LoadFromSelection();
  const std::vector<tAA_Ress_Eintrag> ressExpected = RessPerRow(ress);
  ASSERT_EQ(ressList.Count(), static_cast<std::int32_t>(ressExpected.size()));
  for (std::int32_t i = 0; i < ressList.Count(); ++i) {
    const tAA_Ress_Eintrag& got = *ressList.At(i);
    const tAA_Ress_Eintrag& want = ressExpected[static_cast<std::size_t>(i)];
    EXPECT_EQ(std::tie(got.SortKey, got.RessID, got.Nummer, got.Bezeichnung, got.Kurz, got.Satz_Mit, got.Satz_Gem,
                       got.MultiJob, got.CheckPlausible, got.PlausibleLimit, got.NeedsOperator),
              std::tie(want.SortKey, want.RessID, want.Nummer, want.Bezeichnung, want.Kurz, want.Satz_Mit, want.Satz_Gem,
                       want.MultiJob, want.CheckPlausible, want.PlausibleLimit, want.NeedsOperator));
  }
}

// TEST_P bodies run only for an instantiated suite; without this line none of the cases above
// would execute.
KALVEX_INSTANTIATE_DB_TEST(EvaluationListsTest);

}  // namespace
}  // namespace kalvex::testing
