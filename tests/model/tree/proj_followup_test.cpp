// The order follow-up of the server's production bookings, on a tree of a
// top order T, a middle order M and two lowest siblings L1 (OPos 1) and L2
// (OPos 2), and the booking writers around it.
#include <gtest/gtest.h>

#include <string>

#include "model/settings/settings_bde.h"
#include "model/tree/bde_booking_writer.h"
#include "model/tree/proj_followup.h"
#include "model/tree/proj_status_io.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "tests/model/tree/tree_test_db.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

// Books start, finish and end entries on a small order tree and checks what the follow-up makes of
// them: node status, actual periods, stock flags and the event rows in tbl_to_report. Most tests
// set GlobalSettings_BDE first, since it decides which booking completes an order, then go through
// Book and read the nodes afresh. Tests that need the duplicate flag or expect an exception call
// InsertZeitbuchungBDE directly. The booking and its follow-up have to succeed or vanish together,
// also inside a transaction of the caller.
class FollowUpTest : public testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (IsSkipped()) return;
    // The index equals the level number; slot 0 stays unused.
    for (int i = 1; i <= 3; ++i) level[i] = AddLevel(i);
    root = AddRoot();
    top = AddNode("T", level[1], root, 1);
    mid = AddNode("M", level[2], top, 1);
    low1 = AddNode("L1", level[3], mid, 1);
    low2 = AddNode("L2", level[3], mid, 2);
    // Only the nodes that exist now get the plan quantity 10; a node added by a test later does
    // not.
    Exec("UPDATE tbl_proj_level SET a_Soll_Qty = 10");
  }

  // Bookings differ only in order, kind, hour and quantities. The same order, kind and hour twice
  // is therefore a duplicate, and a test that books repeatedly has to move the hour on.
  tZeitbuchung_BDE Booking(std::int32_t projID, char art, int hour, double good = 0, double bad = 0) {
    tZeitbuchung_BDE b;
    b.MitID = 7;
    b.AusweisNr = 4711;
    b.Datum = D(12, 3, 2024);
    b.Zeit = T(hour, 0);
    b.Art = static_cast<std::uint8_t>(art);
    b.Herkunft = 14;
    b.ProjID = projID;
    b.EbeneID = level[3];
    b.QtyGood = good;
    b.QtyBad = bad;
    return b;
  }

  bool Book(std::int32_t projID, char art, int hour, double good = 0, double bad = 0) {
    bool duplicate = false;
    return InsertZeitbuchungBDE(Booking(projID, art, hour, good, bad), 7, kBookingModeServer, nullptr, duplicate);
  }

  // Reads from the database at each call, so a node held from before a booking does not show its
  // effects.
  tProject_BDE Node(std::int32_t recNo) {
    tProject_BDE node;
    EXPECT_TRUE(ReadProjectBDE(node, recNo));
    return node;
  }
  std::int32_t Status(std::int32_t recNo) { return Node(recNo).Status; }
  std::int64_t Count(const std::string& table, const std::string& where = "1 = 1") {
    return VarAsInt64(Scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where));
  }

  std::int32_t level[4] = {};
  std::int32_t root = 0, top = 0, mid = 0, low1 = 0, low2 = 0;
};

TEST_P(FollowUpTest, StartOnALowestOrderClimbsWithA) {
  GlobalSettings_BDE.ExportAtBegin = true;
  ASSERT_TRUE(Book(low1, 'A', 8));
  const tProject_BDE l1 = Node(low1);
  // The kind 'A' lifts L1 from 0 to 2, and M and T follow. The sibling L2 is not on the path
  // upwards and stays at 0.
  EXPECT_EQ(l1.Status, 2);
  EXPECT_TRUE(l1.LagerEntValid);
  const tProject_BDE m = Node(mid);
  EXPECT_EQ(m.Status, 2);
  EXPECT_TRUE(m.LagerEntValid);
  // The stock date of M is the date and time of the booking, not the time of the write.
  EXPECT_EQ(m.LagerEntDatum, ComposeDateTime(D(12, 3, 2024).GetDateTime(), T(8, 0).GetDateTime()));
  EXPECT_EQ(Status(top), 2);
  EXPECT_EQ(Status(low2), 0);
  // A fresh order's actual period starts and ends at its first booking.
  EXPECT_EQ(l1.IstZeitraum.BeginnDatum, D(12, 3, 2024));
  EXPECT_EQ(l1.IstZeitraum.FertigZeit, T(8, 0));
  EXPECT_EQ(m.IstZeitraum.BeginnZeit, T(8, 0));
  // One "booked" event for the order, one stock event with its plan quantity.
  EXPECT_EQ(Count("tbl_to_report", "KindOfReport = 1 AND ProjID = " + std::to_string(low1)), 1);
  // The booking carried no quantity, so the 10 can only come from the plan set in SetUp.
  EXPECT_EQ(VarAsInt(Scalar("SELECT ReportValue1 FROM tbl_to_report WHERE KindOfReport = 2")), 10);
  // Two rows in total: the climb through M and T adds no further events, although M has its stock
  // flag set too.
  EXPECT_EQ(Count("tbl_to_report"), 2);

  // A later booking widens the end only.
  ASSERT_TRUE(Book(low1, 'R', 10));
  EXPECT_EQ(Node(low1).IstZeitraum.BeginnZeit, T(8, 0));
  EXPECT_EQ(Node(low1).IstZeitraum.FertigZeit, T(10, 0));
}

TEST_P(FollowUpTest, FinishOnStatusOneWithTooLittleQuantityGoesBackToStarted) {
  GlobalSettings_BDE.Fertigbuchung = true;
  GlobalSettings_BDE.FertigMode = 1;
  GlobalSettings_BDE.FertigQtyModeFertig = 2;
  Exec("UPDATE tbl_proj_level SET Status = 1 WHERE RecNo = :p0", {low1});
  // 3 good and 1 bad pieces make 4 of the planned 10. The booking is stored, but instead of
  // completing, L1 moves from 1 to 2 and takes M along.
  ASSERT_TRUE(Book(low1, 'F', 9, 3, 1));
  EXPECT_EQ(Status(low1), 2);
  EXPECT_EQ(Status(mid), 2);
}

TEST_P(FollowUpTest, CompletionKindsFollowTheSettings) {
  struct Case {
    const char* what;
    bool fertigbuchung;
    int mode;
    char art;
    int expected;
  };
  // Mode 1 completes with 'F' and mode 2 with 'E'. The other kind is booked as well but leaves the
  // status at 3.
  const Case cases[] = {
      {"F without Fertigbuchung", false, 2, 'F', 3},
      {"E with Fertigbuchung in mode 1", true, 1, 'E', 3},
      {"E in mode 2", false, 2, 'E', 4},
      {"F in mode 1", true, 1, 'F', 4},
  };
  // The hour moves on with each case, otherwise the second 'E' would repeat the first and be
  // refused as a duplicate.
  int hour = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back to 3 each time, because the third case leaves the order at 4.
    Exec("UPDATE tbl_proj_level SET Status = 3 WHERE RecNo = :p0", {low2});
    GlobalSettings_BDE.Fertigbuchung = c.fertigbuchung;
    GlobalSettings_BDE.FertigMode = c.mode;
    ASSERT_TRUE(Book(low2, c.art, hour++));
    EXPECT_EQ(Status(low2), c.expected);
  }
}

TEST_P(FollowUpTest, TopTakesEndOnlyWhenAllChildrenHaveIt) {
  GlobalSettings_BDE.FertigMode = 2;
  GlobalSettings_BDE.ExportAtEnd = true;
  // M2 starts with status 4, so M with its 0 is the only child that holds T back.
  const std::int32_t mid2 = AddNode("M2", level[2], top, 2, 4);
  ASSERT_TRUE(Book(top, 'E', 8, 5));
  // The booking is accepted, yet T is not even raised to started while a child is open.
  EXPECT_EQ(Status(top), 0);
  EXPECT_FALSE(Node(top).LagerZugValid);
  Exec("UPDATE tbl_proj_level SET Status = 4 WHERE RecNo = :p0", {mid});
  ASSERT_TRUE(Book(top, 'E', 9, 5));
  EXPECT_EQ(Status(top), 4);
  EXPECT_TRUE(Node(top).LagerZugValid);
  // The event carries the 5 good pieces of the completing booking. Both bookings together would
  // give 10, and so would the plan.
  EXPECT_EQ(VarAsInt(Scalar("SELECT ReportValue1 FROM tbl_to_report WHERE KindOfReport = 2")), 5);
  EXPECT_EQ(Status(mid2), 4);
}

TEST_P(FollowUpTest, OneLevelTreeIsTopAndLowest) {
  Exec("DELETE FROM tbl_stamm_ebene WHERE Nummer > 1");
  const std::int32_t single = AddNode("S", level[1], root, 3);
  ASSERT_TRUE(Book(single, 'A', 8));
  EXPECT_EQ(Status(single), 2);
}

TEST_P(FollowUpTest, CompletionQuantityRules) {
  GlobalSettings_BDE.FertigMode = 0;
  tZeitbuchung_BDE b = Booking(low1, 'H', 8, 6, 2);
  bool duplicate = false;
  ASSERT_TRUE(InsertZeitbuchungBDE(b, 7, kBookingModeServer, nullptr, duplicate));
  const tProject_BDE node = Node(low1);  // plan quantity 10
  struct Case {
    int rule;
    double plan;
    bool expected;
  };
  // The booked quantities are 6 good and 2 bad. Rules 0 and 1 accept them against a plan of 10.
  // Rule 2 compares good plus bad, so 8 fails against 10 and passes against 8. Rule 3 compares the
  // good pieces alone, so 6 fails against 8 and passes against 6. Rule 4 refuses even with a plan
  // of 0.
  const Case cases[] = {{0, 10, true}, {1, 10, true}, {2, 10, false}, {2, 8, true},
                        {3, 8, false}, {3, 6, true},  {4, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    GlobalSettings_BDE.FertigQtyModeEnde = c.rule;
    // The plan changes in a copy only; the stored node keeps its 10 for the next case.
    tProject_BDE n = node;
    n.Soll.Menge = c.plan;
    EXPECT_EQ(CheckFertigQtyMode(n, low1, 'E', nullptr), c.expected);
    EXPECT_FALSE(CheckFertigQtyMode(n, low1, 'F', nullptr));  // mode 0 completes with "E" only
  }
  // With both flags set the bad pieces count too, 6 + 2; with both clear only the 6 good ones do.
  EXPECT_DOUBLE_EQ(SumProjQuantities(low1, true, true), 8);
  EXPECT_DOUBLE_EQ(SumProjQuantities(low1, false, false), 6);
}

TEST_P(FollowUpTest, SecondBookingIsADuplicateAndChangesNothing) {
  ASSERT_TRUE(Book(low1, 'A', 8));
  // The first booking already wrote a period and events, so the second is measured against this
  // state and not against an empty one.
  const tProject_BDE before = Node(low1);
  const std::int64_t events = Count("tbl_to_report");
  bool duplicate = false;
  EXPECT_FALSE(InsertZeitbuchungBDE(Booking(low1, 'A', 8), 7, kBookingModeServer, nullptr, duplicate));
  // The result is false for other refusals too; this flag is what tells the caller that the
  // booking exists already.
  EXPECT_TRUE(duplicate);
  EXPECT_EQ(Count("tbl_zeit_bde"), 1);
  EXPECT_EQ(Count("tbl_to_report"), events);
  EXPECT_EQ(Node(low1).IstZeitraum, before.IstZeitraum);
  // The stored booking carries the server's stamps.
  EXPECT_EQ(VarAsInt(Scalar("SELECT Art FROM tbl_zeit_bde")), 'A');
  EXPECT_EQ(VarAsInt(Scalar("SELECT Changed_By FROM tbl_zeit_bde")), 0);
  EXPECT_EQ(VarAsInt(Scalar("SELECT Org_Art FROM tbl_zeit_bde")), 'A');
}

// The trigger refuses updates of tbl_proj_level but not the insert of the booking. The failure
// thus comes after the booking row was written, and that row has to be taken back.
TEST_P(FollowUpTest, FailedFollowUpLeavesNoBooking) {
  if (IsPg()) {
    Data().ExecRaw(
        "CREATE FUNCTION kx_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; "
        "END $$");
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE UPDATE ON tbl_proj_level FOR EACH ROW EXECUTE FUNCTION "
        "kx_test_refuse()");
  } else {
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE UPDATE ON tbl_proj_level BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  bool duplicate = false;
  // Unlike a duplicate, which is answered with false, a failed follow-up reaches the caller as an
  // exception.
  EXPECT_THROW(InsertZeitbuchungBDE(Booking(low1, 'A', 8), 7, kBookingModeServer, nullptr, duplicate), db::DbError);
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(Count("tbl_zeit_bde"), 0);
  EXPECT_EQ(Count("tbl_to_report"), 0);
  EXPECT_FALSE(Data().InTransaction());
}

TEST_P(FollowUpTest, InsideACallersTransactionOnlyTheBookingRollsBack) {
  Data().StartTransaction();
  Exec("UPDATE tbl_proj_level SET Bez2 = 'kept' WHERE RecNo = :p0", {top});
  ASSERT_TRUE(Book(low1, 'A', 8));
  bool duplicate = false;
  EXPECT_FALSE(InsertZeitbuchungBDE(Booking(low1, 'A', 8), 7, kBookingModeServer, nullptr, duplicate));
  EXPECT_TRUE(duplicate);
  // Had the refused duplicate rolled back the caller's transaction, the text 'kept' and the first
  // booking would both be missing after this commit.
  Data().Commit();
  EXPECT_EQ(Scalar("SELECT Bez2 FROM tbl_proj_level WHERE RecNo = :p0", {top}).AsString(), "kept");
  EXPECT_EQ(Count("tbl_zeit_bde"), 1);
}

TEST_P(FollowUpTest, NodeWriteLeavesTheBlocksAsTheyWere) {
  // The follow-up reads the node; a roll-up writes the blocks; the
  // follow-up then writes its copy. The roll-up's values stay.
  tProject_BDE stale = Node(low1);
  Exec("UPDATE tbl_proj_level SET h_Ist_Mit = 5.5, a_Ist_Qty_Good = 3 WHERE RecNo = :p0", {low1});
  stale.Status = 2;
  stale.IstZeitraum.FertigDatum = D(12, 3, 2024);
  // This write stores status and period but leaves out the hours and quantities, where the copy
  // still holds the values from before the roll-up.
  ASSERT_TRUE(UpdateProjectBDE(stale, low1));
  const tProject_BDE node = Node(low1);
  EXPECT_DOUBLE_EQ(node.Ist.StdMit, 5.5);
  EXPECT_DOUBLE_EQ(node.Ist.Menge, 3);
  EXPECT_EQ(node.Status, 2);
  EXPECT_EQ(node.IstZeitraum.FertigDatum, D(12, 3, 2024));
}

TEST_P(FollowUpTest, ResourceBookingRunsTheSameFollowUp) {
  tRessBuchung_BDE r;
  r.Datum = D(12, 3, 2024);
  r.Zeit = T(7, 30);
  r.Art = 'A';
  r.ProjID = low2;
  bool duplicate = false;
  ASSERT_TRUE(InsertRessBuchung(r, 3, kBookingModeServer, nullptr, duplicate));
  EXPECT_EQ(Status(low2), 2);
  // The same booking with 0 in place of 3 is refused with false, not with an exception.
  EXPECT_FALSE(InsertRessBuchung(r, 0, kBookingModeServer, nullptr, duplicate));
}

TEST_P(FollowUpTest, ChildrenTestsAndSmallLookups) {
  EXPECT_FALSE(ChildrenHaveStatus(low1, 0));  // no children
  EXPECT_TRUE(ChildrenHaveStatus(top, 5));    // one child: the caller itself
  EXPECT_TRUE(ChildrenHaveStatus(mid, 0));
  Exec("UPDATE tbl_proj_level SET Status = 4 WHERE RecNo = :p0", {low1});
  // L1 has 4 but L2 is still at 0, and one differing child is enough for false.
  EXPECT_FALSE(ChildrenHaveStatus(mid, 4));
  EXPECT_TRUE(ChildrenMinMaxStatusIs(low1, 0));  // no children reads as 0
  EXPECT_EQ(GetMinProjOPos(mid), 1);
  // A parent without children answers 0, which here means no position.
  EXPECT_EQ(GetMinProjOPos(0), 0);
  EXPECT_EQ(GetProjEbeneID(low2), level[3]);
  EXPECT_NE(GetProjLevelLastChange(), 0);
}

KALVEX_INSTANTIATE_DB_TEST(FollowUpTest);

}  // namespace
}  // namespace kalvex
