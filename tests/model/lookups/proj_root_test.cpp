// The root of the order tree: found, and re-created with the top level hung
// under it, on the full production schema of both engines.
#include <gtest/gtest.h>

#include "model/lookups/ebene_io.h"
#include "model/tree/proj_tree_io.h"
#include "platform/db/query.h"
#include "schema/drivers.h"
#include "tests/model/settings/settings_test_db.h"

namespace kalvex::testing {
namespace {

class ProjRootTest : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    if (IsSkipped()) return;
    // The production part alone: its tables with the triggers that keep the
    // order tree numbered.
    schema::CreateOrUpdateTables(schema::BdePart(), Data());
    Exec(Data(),
         "INSERT INTO tbl_stamm_ebene (Nummer, Bezeichnung, ErfEbene) VALUES (1, 'Auftrag', 1), "
         "(2, 'Arbeitsgang', 2)");
    top = GetEbeneRecNoByNummer(1);
    second = GetEbeneRecNoByNummer(2);
  }

  std::int32_t AddNode(const std::string& nummer, std::int32_t owner, std::int32_t level) {
    Exec(Data(),
         "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES (:p1, :p1, :p2, :p3)",
         {Value(nummer), Value(level), Value(owner)});
    return static_cast<std::int32_t>(QueryInt(Data(), "SELECT MAX(RecNo) FROM tbl_proj_level"));
  }

  std::int32_t Column(const char* column, std::int32_t recNo) {
    db::Query q(Data());
    q.Add(std::string("SELECT ") + column + " FROM tbl_proj_level WHERE RecNo = :r");
    q.ParamByName("r") = recNo;
    q.Open();
    return q.AsInt(column);
  }

  std::int32_t top = 0;
  std::int32_t second = 0;
};

TEST_P(ProjRootTest, RebuildOnAnEmptyTree) {
  EXPECT_EQ(GetProjRootRecNo(), 0);
  ASSERT_TRUE(RebuildProjRoot());
  const std::int32_t root = GetProjRootRecNo();
  ASSERT_NE(root, 0);
  EXPECT_EQ(Column("Set_LFT", root), 1);
  EXPECT_EQ(Column("Set_RGT", root), 2);
  EXPECT_EQ(QueryInt(Data(), "SELECT COUNT(*) FROM tbl_proj_level"), 1);
}

TEST_P(ProjRootTest, RebuildKeepsTheOrdersAndHangsTheTopLevelUnderTheNewRoot) {
  ASSERT_TRUE(RebuildProjRoot());
  const std::int32_t oldRoot = GetProjRootRecNo();
  const std::int32_t a = AddNode("A", oldRoot, top);
  AddNode("A1", a, second);
  const std::int32_t b = AddNode("B", oldRoot, top);
  const std::int32_t maxRgt = GetMaxProjRGT();
  ASSERT_GT(maxRgt, 1);

  // The root row loses its name: it no longer counts as the root.
  Exec(Data(), "UPDATE tbl_proj_level SET Bezeichnung = 'kaputt' WHERE RecNo = :p1", {Value(oldRoot)});
  ASSERT_EQ(GetProjRootRecNo(), 0);
  ASSERT_TRUE(RebuildProjRoot());

  const std::int32_t root = GetProjRootRecNo();
  ASSERT_NE(root, 0);
  EXPECT_NE(root, oldRoot);
  EXPECT_EQ(QueryInt(Data(), "SELECT COUNT(*) FROM tbl_proj_level WHERE EbeneID > 0"), 3);
  EXPECT_EQ(Column("OwnerID", a), root);
  EXPECT_EQ(Column("OwnerID", b), root);
  EXPECT_EQ(Column("Set_LFT", root), 1);
  EXPECT_EQ(Column("Set_RGT", root), maxRgt % 2 == 1 ? maxRgt + 1 : 2);
}

KALVEX_INSTANTIATE_DB_TEST(ProjRootTest);

}  // namespace
}  // namespace kalvex::testing
