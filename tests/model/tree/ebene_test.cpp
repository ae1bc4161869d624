// Levels of the order tree on both engines: counts and positions, the insert
// and the reset to the two default levels.
#include "model/tree/ebene.h"
#include "model/lookups/ebene_io.h"
#include "platform/db/query.h"
#include "tests/model/tree/tree_test_db.h"

namespace kalvex::testing {
namespace {

// Checks the level functions by seeding tbl_stamm_ebene through AddLevel, calling them, and then
// comparing what the getters and plain SQL return. Positions count from 1 in ascending order of
// Nummer, and 0 stands for no such level. The later tests cover InitDefaultEbenen, which either
// swaps the whole table for levels 1 and 2 or answers false and leaves the existing rows alone.
// Its result alone does not prove the latter, so those tests also look at counts, record numbers
// and names.
class EbeneTest : public TreeDbTest {};

TEST_P(EbeneTest, EmptyTableAnswersZero) {
  EXPECT_EQ(GetMinEbeneNummer(), 0);
  EXPECT_EQ(GetMaxEbeneNummer(), 0);
  EXPECT_EQ(GetEbenenCount(), 0);
  EXPECT_EQ(GetEbeneNummerByIndex(1), 0);
  // Preset to 7 because a call that answers false without clearing its outputs would leave a sum
  // of 21.
  std::int32_t r1 = 7, r2 = 7, r3 = 7;
  EXPECT_FALSE(GetErfEbenen(r1, r2, r3));
  EXPECT_EQ(r1 + r2 + r3, 0);
}

TEST_P(EbeneTest, NumbersByPosition) {
  // Inserted out of order, so position 3 yields 5 only if the positions follow Nummer and not the
  // order of insertion.
  for (int n : {5, 1, 2}) AddLevel(n);
  EXPECT_EQ(GetMinEbeneNummer(), 1);
  EXPECT_EQ(GetMaxEbeneNummer(), 5);
  EXPECT_EQ(GetEbenenCount(), 3);
  // Index 0, indexes past the third level and the largest unsigned value all answer 0; none wraps
  // round to a real level.
  const struct {
    std::uint32_t index;
    std::int32_t nummer;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 0}, {11, 0}, {static_cast<std::uint32_t>(-1), 0}};
  for (const auto& c : cases) EXPECT_EQ(GetEbeneNummerByIndex(c.index), c.nummer) << "index " << c.index;
}

TEST_P(EbeneTest, InsertWritesEveryField) {
  tEbene_BDE e;
  e.Nummer = 3;
  e.Bezeichnung = "Schritt";
  e.Bez_Plural = "Schritte";
  e.Kurz = "St";
  e.GenStamm = true;
  e.ErfEbene = 3;
  e.UseTemplates = true;
  e.ImportForceBC = true;
  ASSERT_TRUE(InsertEbene(e));
  EXPECT_FALSE(InsertEbene(e));  // the number is unique: refused, no exception

  const std::int32_t recNo = GetEbeneRecNoByNummer(3);
  ASSERT_NE(recNo, 0);
  db::Query q(Data());
  q.SetSQL("SELECT * FROM tbl_stamm_ebene WHERE RecNo = :p0");
  q.SetParam("p0", recNo);
  q.Open();
  EXPECT_EQ(q.AsString("Bez_Plural"), "Schritte");
  EXPECT_EQ(q.AsString("Kurz"), "St");
  EXPECT_TRUE(q.AsBool("GenStamm"));
  EXPECT_EQ(q.AsInt("ErfEbene"), 3);
  EXPECT_TRUE(q.AsBool("UseTemplates"));
  EXPECT_TRUE(q.AsBool("ImportForceBC"));
}

TEST_P(EbeneTest, InitDefaultEbenenOnEmptyAndFilledTables) {
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "empty");
    // The second pass must not start with the two default levels that the first pass left behind.
    Exec("DELETE FROM tbl_stamm_ebene");
    if (filled) {
      for (int n : {1, 2, 3}) AddLevel(n);
    }
    ASSERT_TRUE(InitDefaultEbenen());
    EXPECT_EQ(GetEbenenCount(), 2);
    std::string bez, plural, kurz;
    ASSERT_TRUE(GetEbeneTexte(1, bez, plural, kurz));
    // AddLevel names its rows in the manner of "Ebene 1", so these texts show that levels 1 and 2
    // were replaced and not just kept.
    EXPECT_EQ(bez + "|" + plural + "|" + kurz, "Projekt|Projekte|Prj");
    ASSERT_TRUE(GetEbeneTexte(2, bez, plural, kurz));
    EXPECT_EQ(bez + "|" + plural + "|" + kurz, "Arbeitsvorgang|Arbeitsvorgänge|AV");
    std::int32_t r1 = 0, r2 = 0, r3 = 0;
    ASSERT_TRUE(GetErfEbenen(r1, r2, r3));
    // The three outputs are record numbers, not level numbers. With two levels the third stays 0.
    EXPECT_EQ(r1, GetEbeneRecNoByNummer(1));
    EXPECT_EQ(r2, GetEbeneRecNoByNummer(2));
    EXPECT_EQ(r3, 0);
    EXPECT_TRUE(Scalar("SELECT GenStamm FROM tbl_stamm_ebene WHERE Nummer = 1").AsBool());
    EXPECT_TRUE(Scalar("SELECT UseTemplates FROM tbl_stamm_ebene WHERE Nummer = 2").AsBool());
  }
}

TEST_P(EbeneTest, InitDefaultEbenenRefusedWhileLevelsAreUsed) {
  struct Case {
    const char* name;
    bool template_;
  };
  for (const Case& c : {Case{"a node", false}, Case{"a template", true}}) {
    SCOPED_TRACE(c.name);
    // A node left from the first case could get the second one refused for the wrong reason, so
    // the users of the levels go first, then the levels.
    Exec("DELETE FROM tbl_proj_template");
    Exec("DELETE FROM tbl_proj_level");
    Exec("DELETE FROM tbl_stamm_ebene");
    for (int n : {1, 2, 3}) AddLevel(n);
    const std::int32_t level3 = GetEbeneRecNoByNummer(3);
    if (c.template_) {
      Insert("tbl_proj_template", {{"Nummer", "V1"}, {"Bezeichnung", "Vorlage"}, {"EbeneID", level3}});
    } else {
      const std::int32_t root = AddRoot();
      AddNode("A", level3, root);
    }
    EXPECT_FALSE(InitDefaultEbenen());
    EXPECT_EQ(GetEbenenCount(), 3);
    // The same RecNo as before means level 3 was kept, not deleted and inserted again.
    EXPECT_EQ(GetEbeneRecNoByNummer(3), level3);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tbl_proj_level WHERE EbeneID = :p0", {level3}).AsInt64() +
                  Scalar("SELECT COUNT(*) FROM tbl_proj_template WHERE EbeneID = :p0", {level3}).AsInt64(),
              1);
  }
}

TEST_P(EbeneTest, FailedResetLeavesTheLevels) {
  // The levels must exist before the trigger does, since it would refuse AddLevel(2) as well.
  for (int n : {1, 2, 7}) AddLevel(n);
  // The second default level is refused, after the delete and the first insert.
  if (IsPg()) {
    Data().ExecRaw(
        "CREATE FUNCTION kx_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.Nummer = 2 THEN RAISE EXCEPTION 'nein'; END IF; RETURN NEW; END $$");
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE INSERT ON tbl_stamm_ebene FOR EACH ROW EXECUTE FUNCTION "
        "kx_test_refuse()");
  } else {
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE INSERT ON tbl_stamm_ebene WHEN NEW.Nummer = 2 "
        "BEGIN SELECT RAISE(ABORT, 'nein'); END");
  }
  // Alone the reset is a transaction of its own; inside the caller's (the
  // start-up's seeding lock) a savepoint, which must undo the reset's half
  // and leave the caller's transaction, with its earlier work, usable.
  for (const bool enclosed : {false, true}) {
    SCOPED_TRACE(enclosed ? "inside the caller's transaction" : "alone");
    if (enclosed) {
      Data().StartTransaction();
      AddLevel(8);
    }
    EXPECT_FALSE(InitDefaultEbenen());
    // The enclosed pass counts 1, 2, 7 and the uncommitted 8. It runs second because its commit
    // leaves 8 and 9 in the table.
    EXPECT_EQ(GetEbenenCount(), enclosed ? 4 : 3);
    EXPECT_EQ(GetEbeneNummerByIndex(3), 7);
    EXPECT_EQ(Scalar("SELECT Bezeichnung FROM tbl_stamm_ebene WHERE Nummer = 1").AsString(), "Ebene 1");
    if (enclosed) {
      ASSERT_TRUE(Data().InTransaction());
      // PostgreSQL refuses further statements after an error until a rollback, so this insert
      // works only if the savepoint was rolled back.
      AddLevel(9);
      Data().Commit();
      EXPECT_EQ(GetEbenenCount(), 5);
      EXPECT_EQ(GetEbeneNummerByIndex(5), 9);
    }
    EXPECT_FALSE(Data().InTransaction());
  }
}

KALVEX_INSTANTIATE_DB_TEST(EbeneTest);

}  // namespace
}  // namespace kalvex::testing
