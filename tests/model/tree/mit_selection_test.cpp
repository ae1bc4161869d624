// The employee selection of a request: one employee, or a supervisor's team
// with the teams of absent supervisors whose deputy the caller is.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model/tree/mit_selection.h"
#include "model/tree/selection.h"
#include "platform/datetime.h"
#include "tests/model/tree/tree_test_db.h"
#include "tests/support/german_names.h"

namespace kalvex {
namespace {

class MitSelectionTest : public testing::TreeDbTest {
 protected:
  std::int32_t Mit(const char* nachname, std::int32_t vorgesetzter, std::int32_t vertreter = 0) {
    return static_cast<std::int32_t>(
        Insert("tbl_mit", {{"Nachname", nachname}, {"Vorgesetzter", vorgesetzter}, {"Vertreter", vertreter}}));
  }
  std::vector<std::int32_t> Selected() { return SelRecNos("##mitsel"); }
};

TEST_P(MitSelectionTest, OneEmployeeReplacesTheLast) {
  ASSERT_TRUE(AddMitToSelection(5));
  ASSERT_TRUE(AddMitToSelection(9));
  EXPECT_EQ(Selected(), std::vector<std::int32_t>{9});
  EXPECT_EQ(GetMitSelCount(), 1);
}

TEST_P(MitSelectionTest, TeamThenDeputiesOfAbsentSupervisors) {
  const std::int32_t caller = Mit("Chef", 0);
  const std::int32_t away = Mit("Abwesend", 0, caller);
  const std::int32_t present = Mit("Anwesend", 0, caller);
  const std::int32_t zeller = Mit("Zeller", caller);
  const std::int32_t adam = Mit("Adam", caller);
  const std::int32_t berg = Mit("Berg", away);
  const std::int32_t amann = Mit("Amann", away);
  Mit("Fremd", present);
  const std::int32_t both = Mit("Doppel", caller);
  EXPECT_TRUE(SelectMitOfVorgesetzter(caller, true));
  // Without an absence only the own team, by Nachname.
  EXPECT_EQ(Selected(), (std::vector<std::int32_t>{adam, both, zeller}));

  const std::int32_t reason = static_cast<std::int32_t>(Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Art", 0}}));
  Insert("tbl_abwesenheit", {{"MitID", away},
                             {"Von", Value::Date(Today() - 1)},
                             {"Bis", Value::Date(Today() + 1)},
                             {"Art", reason}});
  EXPECT_TRUE(SelectMitOfVorgesetzter(caller, true));
  EXPECT_EQ(Selected(), (std::vector<std::int32_t>{adam, both, zeller, amann, berg}));
  // The test for one employee answers as the selection does.
  for (std::int32_t mitID = caller; mitID <= both; ++mitID) {
    const std::vector<std::int32_t> team = Selected();
    EXPECT_EQ(IsMitOfVorgesetzter(caller, mitID), std::find(team.begin(), team.end(), mitID) != team.end())
        << mitID;
  }
  EXPECT_FALSE(IsMitOfVorgesetzter(present, berg));
  EXPECT_TRUE(SelectMitOfVorgesetzter(caller, false));
  EXPECT_EQ(Selected(), (std::vector<std::int32_t>{adam, both, zeller}));
  EXPECT_TRUE(SelectMitOfVorgesetzter(adam, true));
  EXPECT_TRUE(Selected().empty());
}

// A team in German order of the surnames, the same on both engines (the
// reports group their employees in this order); equal surnames by RecNo.
TEST_P(MitSelectionTest, TeamInGermanOrder) {
  const std::int32_t caller = Mit("Chef", 0);
  std::map<std::string, std::int32_t> recNoOf;
  for (const std::string& name : testing::NamesToInsert()) recNoOf[name] = Mit(name.c_str(), caller);
  const std::int32_t twin = Mit("Abel", caller);
  std::vector<std::int32_t> expected;
  for (const std::string& name : testing::kNamesInGermanOrder) {
    expected.push_back(recNoOf[name]);
    if (name == "Abel") expected.push_back(twin);
  }
  EXPECT_TRUE(SelectMitOfVorgesetzter(caller, false));
  EXPECT_EQ(Selected(), expected);
}

KALVEX_INSTANTIATE_DB_TEST(MitSelectionTest);

}  // namespace
}  // namespace kalvex
