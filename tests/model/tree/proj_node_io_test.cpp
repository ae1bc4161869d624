// Reading an order node and writing it back through the prepared UPDATE, on
// both engines.
#include <map>
#include <memory>
#include <set>

#include "model/settings/benutzer.h"
#include "model/tree/proj_node_io.h"
#include "model/tree/selection.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "tests/model/tree/tree_test_db.h"

namespace kalvex::testing {
namespace {

// Takes order nodes through ReadProject, changes them in memory and stores them with the prepared
// UPDATE, then compares the raw rows. A write runs in three steps: PrepareProjUpdate fills the
// query, ExecProjUpdate runs it for a node and may be repeated, and FreeProjUpdate releases it.
// ExecProjUpdate does more than copy fields: it stamps the change, stores material cost as 0 and
// fills in a missing owner in the node passed to it. The last test ties these stamps to the
// selection of changed projects.
class ProjNodeIoTest : public TreeDbTest {
 protected:
  // Every column of the row by lower-case name.
  std::map<std::string, Value> Row(std::int32_t recNo) {
    db::Query q(Data());
    q.SetSQL("SELECT * FROM tbl_proj_level WHERE RecNo = :p0");
    q.SetParam("p0", recNo);
    q.Open();
    std::map<std::string, Value> row;
    // PostgreSQL folds unquoted names to lower case, so one spelling has to serve as the key on
    // both engines.
    for (int i = 0; i < q.FieldCount(); ++i) row[db::AsciiLower(q.FieldName(i))] = q.Field(i);
    return row;
  }

  // A node with every column the UPDATE writes set to a value of its own.
  std::int32_t FullNode(std::int32_t level, std::int32_t owner) {
    const std::int64_t kst = Insert("tbl_stamm_kst", {{"Nummer", "KST-4"}, {"Bezeichnung", "Fräserei"}});
    const std::int32_t node = AddNode("4711", level, owner, 3, 5);
    // The 345 milliseconds are there to show that the stamp is not cut to whole seconds on its way
    // through the node.
    const TDateTime lager = EncodeDate(2026, 3, 4) + EncodeTime(10, 11, 12, 345);
    // Planned and actual times are crossed, :p4 and :p6, so that a mix-up of begin and end shows.
    // Material costs are 0 because the write stores 0 for them, and another value would break the
    // round trip. A column added to the UPDATE needs a value here too.
    Exec(
        "UPDATE tbl_proj_level SET Bez2 = 'zwei', ForeignKey = 'F-1', LeiterID = 17, KostenstelleID = :p0,"
        " Beschreibung = :p1, Sammelauftrag = :p2, Soll_BeginnDatum = :p3, Soll_BeginnZeit = :p4,"
        " Soll_FertigDatum = :p5, Soll_FertigZeit = :p6, Ist_BeginnDatum = :p3, Ist_BeginnZeit = :p6,"
        " Ist_FertigDatum = :p5, Ist_FertigZeit = :p4, Erf_Tiefe = 3, Erf_Stueck = :p2, GenMissing = :p2,"
        " MehrMasch = :p2, AutoContinue = :p2, RecalcedFlag = :p7,"
        " h_Soll_Mit = 1.25, h_Ist_Mit = 2.5, h_Soll_Mit_Ruest = 0.5, h_Ist_Mit_Ruest = 0.75,"
        " h_Soll_Ress = 3, h_Ist_Ress = 4, h_Soll_Ress_Ruest = 0.25, h_Ist_Ress_Ruest = 1.5,"
        " h_Soll_Warte = 6, h_Ist_Warte = 7, c_Soll_Satz_Mit = 30, c_Ist_Satz_Mit = 31.5,"
        " c_Soll_Satz_Ress = 40, c_Ist_Satz_Ress = 41, c_Soll_Kost_Mat = 0, c_Ist_Kost_Mat = 0,"
        " a_Soll_Qty = 10, a_Ist_Qty_Good = 8, a_Ist_Qty_Bad = 1, a_Ist_Qty_ReDo = 2,"
        " a_Rep_Qty_Good = 7, a_Rep_Qty_Bad = 0.5, a_Rep_Qty_ReDo = 1,"
        " Soll_MehrMaschFak = 1.5, Ist_MehrMaschFak = 2.5, ManualChanged = :p7, IsPermanent = :p2,"
        " DataBackEnd = :p2, DataBackTemp = :p2, Imported = :p2, HostPosNr = 'P1', HostArtikelNr = 'ART-9',"
        " HostSchrittNr = 'S2', HostPlanNr = 'PL3', HostSubPosNr = 'SP4', HostSequence = 'SEQ5',"
        " HostTemplKey = 'TK6', LagerEntValid = :p2, LagerEntDatum = :p8, LagerZugValid = :p2,"
        " LagerZugDatum = :p8 WHERE RecNo = :p9",
        {kst, "Zeile 1\r\nZeile 2 – Größe ä\n\n  Ende\r\n", true, Value::Date(EncodeDate(2026, 2, 1)),
         Value::Time(EncodeTime(7, 30, 0, 0)), Value::Date(EncodeDate(2026, 2, 27)),
         Value::Time(EncodeTime(16, 45, 15, 0)), false, Value::DateTime(lager), node});
    return node;
  }
};

TEST_P(ProjNodeIoTest, ReadWriteRoundTripKeepsEveryColumn) {
  const std::int32_t level = AddLevel(1);
  const std::int32_t root = AddRoot();
  const std::int32_t recNo = FullNode(level, root);
  const auto before = Row(recNo);
  // The write takes the user for LastChangeByID from this global, checked as 42 below.
  CurrentBenutzer.UserID = 42;

  tProject_BDE node;
  ASSERT_TRUE(ReadProject(node, recNo));
  // The row holds only KostenstelleID; the reader looks up the number that belongs to it.
  EXPECT_EQ(node.Kostenstelle, "KST-4");
  EXPECT_EQ(node.Soll_MehrMaschFak, 1.5);
  EXPECT_EQ(node.Ist.StdRessRuest, 1.5);
  EXPECT_FALSE(node.RecalcedFlag);
  // Set-up hours count in: 1.25 + 0.5 for employees and 3 + 0.25 for resources give 52.5 + 130 =
  // 182.5. The 6 waiting hours cost nothing here.
  EXPECT_DOUBLE_EQ(node.Soll.KostGesamt, 1.75 * 30 + 3.25 * 40);  // derived on reading
  // 2.5 + 0.75 employee hours and 4 + 1.5 resource hours are 8.75, divided by the 8 good pieces
  // alone.
  EXPECT_DOUBLE_EQ(node.Ist.StdProStk, (3.25 + 5.5) / 8);

  std::unique_ptr<db::Query> upd;
  ASSERT_TRUE(PrepareProjUpdate(upd));
  EXPECT_EQ(upd->Timeout(), 300000);
  ASSERT_TRUE(ExecProjUpdate(upd.get(), node, recNo));
  ASSERT_TRUE(FreeProjUpdate(upd));

  const auto after = Row(recNo);
  // The columns a write may change by itself. The rest must match, including columns the node does
  // not carry.
  const std::set<std::string> changing = {"changedflag", "lastchangebyid", "lastchangetime", "recalctime",
                                          "lockhelper"};
  for (const auto& [column, value] : before) {
    if (changing.count(column)) continue;
    EXPECT_EQ(after.at(column), value) << column << ": " << value.AsString() << " became "
                                       << after.at(column).AsString();
  }
  EXPECT_TRUE(after.at("changedflag").AsBool());
  EXPECT_EQ(after.at("lastchangebyid").AsInt64(), 42);
  // Mixed line ends, umlauts and the trailing break have to come back unchanged, neither trimmed
  // nor converted.
  EXPECT_EQ(after.at("beschreibung").AsString(), "Zeile 1\r\nZeile 2 – Größe ä\n\n  Ende\r\n");
}

TEST_P(ProjNodeIoTest, WrittenNodeStoresNoMaterialCostAndHangsBelowTheRoot) {
  const std::int32_t level = AddLevel(1);
  const std::int32_t root = AddRoot();
  const std::int32_t recNo = AddNode("A", level, root);
  tProject_BDE node;
  ASSERT_TRUE(ReadProject(node, recNo));
  node.Soll.KostMat = 150;
  node.Ist.KostMat = 150;
  node.CalcKosten();
  // An owner of 0 asks for the root. The call puts the root's RecNo into the node as well as into
  // the row.
  node.OwnerID = 0;
  std::unique_ptr<db::Query> upd;
  ASSERT_TRUE(PrepareProjUpdate(upd));
  ASSERT_TRUE(ExecProjUpdate(upd.get(), node, recNo));
  EXPECT_EQ(node.OwnerID, root);
  const auto row = Row(recNo);
  EXPECT_EQ(row.at("c_soll_kost_mat").AsDouble(), 0);
  EXPECT_EQ(row.at("c_ist_kost_mat").AsDouble(), 0);
  EXPECT_EQ(row.at("ownerid").AsInt64(), root);
  EXPECT_EQ(BoundsOf(recNo), std::make_pair(std::int64_t{2}, std::int64_t{3}));  // not renumbered

  EXPECT_FALSE(ExecProjUpdate(upd.get(), node, 0));
  EXPECT_FALSE(ExecProjUpdate(nullptr, node, recNo));
  // The node's own row stays, so the refusal below can only come from the missing root.
  Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {root});
  node.OwnerID = 0;
  EXPECT_FALSE(ExecProjUpdate(upd.get(), node, recNo));  // no root to hang it on
  EXPECT_FALSE(ReadProject(node, 9999));
}

TEST_P(ProjNodeIoTest, RecalculatedNodeCountsAsChangedOnlyAfterABooking) {
  const std::int32_t level = AddLevel(1);
  const std::int32_t root = AddRoot();
  const std::int32_t recNo = AddNode("A", level, root);
  // Fills the selection anew on each call, so the answer reflects the tables at that moment.
  auto changed = [&] {
    SelectChangedProjects(true);
    for (const auto& [rec, sort] : ProjSel()) {
      if (rec == recNo) return true;
    }
    return false;
  };
  EXPECT_TRUE(changed());  // new, never recalculated

  // Written inside a transaction that started earlier: the stamp of the
  // write must still be the one RecalcTime gets.
  Data().StartTransaction();
  // In PostgreSQL now() stands still from the start of the transaction, so this pause sets it
  // apart from the real time of the write. Two stamps from different clocks would leave the node
  // looking changed.
  Tick();
  tProject_BDE node;
  ASSERT_TRUE(ReadProject(node, recNo));
  node.CalcKosten();
  std::unique_ptr<db::Query> upd;
  ASSERT_TRUE(PrepareProjUpdate(upd));
  ASSERT_TRUE(ExecProjUpdate(upd.get(), node, recNo));
  Data().Commit();
  EXPECT_FALSE(changed());
  // The node has left the selection although this flag is false.
  EXPECT_FALSE(Scalar("SELECT RecalcedFlag FROM tbl_proj_level WHERE RecNo = :p0", {recNo}).AsBool());

  // The booking needs a stamp later than RecalcTime; without the pause both could fall on the same
  // instant.
  Tick();
  AddBookingBDE(1, recNo, D(2, 3, 2026), 8);
  EXPECT_TRUE(changed());
}

KALVEX_INSTANTIATE_DB_TEST(ProjNodeIoTest);

}  // namespace
}  // namespace kalvex::testing
