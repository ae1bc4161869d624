// The selection tables and the operations that fill them, on both engines;
// each operation runs twice on one session (no temporary table may linger).
#include <algorithm>
#include <functional>
#include <memory>

#include "model/tree/mit_selection.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/selection.h"
#include "platform/datetime.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/model/tree/tree_test_db.h"
#include "tests/support/reused_place.h"

namespace kalvex::testing {
namespace {

using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;
using Ids = std::vector<std::int32_t>;

// Checks how project, employee and resource selections are filled, kept free of duplicates,
// numbered and emptied: a test books or inserts rows on a standard tree, runs a selection call and
// reads the table back as pairs of RecNo and sort number. Selections outlive the call that fills
// them, so a test passes the flag that empties first, empties the table itself, or builds on what
// the previous call left. Test bodies mostly loop over two rounds, so data changed inside a round
// has to be put back before it ends.
class SelectionTest : public TreeDbTest {
 protected:
  // A query on the values in the given order.
  std::unique_ptr<db::Query> Values(const Ids& values) {
    // The index goes along as o because UNION ALL alone promises no row order. {17, 5} becomes
    // SELECT 0 AS o, 17 AS v UNION ALL SELECT 1 AS o, 5, where the first branch names the columns.
    // The list needs at least one value: an empty one would leave empty parentheses, which is not
    // valid SQL.
    std::string sql = "SELECT v FROM (";
    for (std::size_t i = 0; i < values.size(); ++i) {
      sql += (i ? " UNION ALL SELECT " : "SELECT ") + std::to_string(i) + " AS o, " + std::to_string(values[i]) +
             (i ? "" : " AS v");
    }
    sql += ") s ORDER BY o";
    auto q = std::make_unique<db::Query>(Data());
    q->SetSQL(sql);
    q->Open();
    return q;
  }
  // An ID of 0 means that the result has no employee or no resource; the tests by kind depend on
  // this.
  void AddResult(std::int32_t projID, std::int32_t mitID, std::int32_t ressID, TDateTime von, TDateTime bis,
                 bool provisory = false) {
    Insert("tbl_erg_bde", {{"ProjID", projID},
                           {"MitID", mitID},
                           {"RessID", ressID},
                           {"Von", Value::DateTime(von)},
                           {"Bis", Value::DateTime(bis)},
                           {"Provisory", provisory}});
  }
  // Day comes before month, and the year is fixed. A TDateTime counts days, so the time is added
  // as a fraction: At(4, 5, 2) is 4 May 2026 plus 2/24.
  static TDateTime At(int day, int month, int hour, int minute = 0) {
    return EncodeDate(2026, month, day) + EncodeTime(hour, minute, 0, 0);
  }
  static tObDateRange Range(const tObDate& from, const tObDate& to) {
    tObDateRange r;
    r.From = from;
    r.To = to;
    return r;
  }
};

// A RecNo already selected is refused and uses up no number: 17, 5, 17 gives 1 and 2, and the
// later 5, 9 gives 9 the number 3.
TEST_P(SelectionTest, AppendKeepsFirstSortNumbers) {
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "inside a transaction" : "alone");
    db::MemTable& sel = ProjSelTable();
    sel.Open();
    sel.Empty();
    if (inTransaction) Data().StartTransaction();
    auto source = Values({17, 5, 17});
    EXPECT_TRUE(AddToSelection(sel, source, "v", true));
    EXPECT_FALSE(source);  // freed
    EXPECT_EQ(ProjSel(), (Rows{{17, 1}, {5, 2}}));
    auto more = Values({5, 9});
    AddToSelection(sel, *more, "v");
    EXPECT_EQ(ProjSel(), (Rows{{17, 1}, {5, 2}, {9, 3}}));
    // Removing 9 frees sort number 3, which the next row takes. The value 2 is chosen because it
    // equals the sort number of 5, yet must still be accepted.
    Exec("DELETE FROM ##projsel WHERE RecNo = 9");
    AddToSelection(sel, *Values({2}), "v");  // looks at RecNo, not at the sort number
    EXPECT_EQ(ProjSel(), (Rows{{17, 1}, {5, 2}, {2, 3}}));
    if (inTransaction) Data().Commit();  // the refused rows did not spoil it
  }
}

TEST_P(SelectionTest, SubtreeOfAMissingNode) {
  const StandardTree s = BuildStandardTree();
  for (int round = 0; round < 2; ++round) {
    // The flag decides whether the old selection is emptied before the search. A missing root
    // therefore leaves three rows with false and none with true, though both calls return 0.
    EXPECT_EQ(SelectProjSubtree(s.n, true), 3u);
    EXPECT_EQ(ProjSel(), (Rows{{s.n, 1}, {s.n1, 2}, {s.n2, 3}}));
    EXPECT_EQ(SelectProjSubtree(9999, false), 0u);
    EXPECT_EQ(ProjSel().size(), 3u);  // left as it was
    EXPECT_EQ(SelectProjSubtree(9999, true), 0u);
    EXPECT_TRUE(ProjSel().empty());  // emptied first
    EXPECT_EQ(SelectProjSubtree(0, false), 0u);
  }
}

TEST_P(SelectionTest, EmployeesAndResourcesOfProjects) {
  const StandardTree s = BuildStandardTree();
  AddBookingBDE(30, s.n1, D(2, 3, 2026), 8);
  // Employee 10 is booked on two projects of N's subtree and must come out once. Employee 99 and
  // resource 5 are booked under B and must stay out.
  AddBookingBDE(10, s.n, D(2, 3, 2026), 9);
  AddBookingBDE(10, s.n2, D(2, 3, 2026), 9);
  AddStdNachweis(20, s.n2, D(3, 3, 2026));
  AddBookingBDE(99, s.b, D(2, 3, 2026), 8);
  AddBookingRess(7, s.n1, D(2, 3, 2026), 8, 0, 'A');
  AddBookingRess(5, s.b1, D(2, 3, 2026), 8, 0, 'A');
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // With true the project selection is first rebuilt from the given root, here N's subtree; the
    // resource call below passes false and works on that same selection.
    EXPECT_TRUE(SelectMitOfProjects(s.n, true));
    EXPECT_EQ(SelRecNos("##mitsel"), (Ids{10, 20, 30}));
    EXPECT_TRUE(SelectRessOfProjects(s.n, false));  // on the selection as it is
    EXPECT_EQ(SelRecNos("##resssel"), (Ids{7}));

    EXPECT_TRUE(SelectRessOfProjects(s.b, true));
    EXPECT_EQ(SelRecNos("##resssel"), (Ids{5}));
    EXPECT_EQ(ProjSel().size(), 2u);  // the project selection is B's subtree now

    EXPECT_FALSE(SelectMitOfProjects(9999, true));  // no subtree
    EXPECT_TRUE(SelRecNos("##mitsel").empty());
    EXPECT_FALSE(SelectRessOfProjects(9999, true));
    EXPECT_TRUE(SelRecNos("##resssel").empty());
    // The failed calls above emptied the project selection, so it is filled again before a call
    // with false. Moving resource 7 to B then leaves T's subtree without a resource booking.
    SelectProjSubtree(s.t, true);
    Exec("UPDATE tbl_zeit_ress SET ProjID = :p0 WHERE RessID = 7", {s.b});
    EXPECT_FALSE(SelectRessOfProjects(s.t, false));  // no resource booked on T's subtree
    // Puts the booking back on N1, or the next round would not find resource 7 under N.
    Exec("UPDATE tbl_zeit_ress SET ProjID = :p0 WHERE RessID = 7", {s.n1});
  }
}

TEST_P(SelectionTest, ProjectsOfSelectedEmployeesAndResourcesInRange) {
  const StandardTree s = BuildStandardTree();
  AddBookingBDE(10, s.n1, D(2, 3, 2026), 8);
  AddBookingBDE(10, s.b, D(4, 3, 2026), 8);  // outside
  AddStdNachweis(10, s.b1, D(3, 3, 2026));
  AddBookingBDE(11, s.x, D(2, 3, 2026), 8);  // not selected
  AddBookingRess(7, s.n2, D(3, 3, 2026), 23, 30, 'A');
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SelectProjSubtree(s.n1, true);
    // Employee 10 is still selected from the previous round, and the next check needs an empty
    // table.
    MitSelTable().Empty();
    EXPECT_FALSE(SelectProjOfMitInRange(Range(D(2, 3, 2026), D(3, 3, 2026))));  // no employees selected
    MitSelTable().Append({Value(10), Value(1)});
    EXPECT_TRUE(SelectProjOfMitInRange(Range(D(2, 3, 2026), D(3, 3, 2026))));
    // N1 was selected beforehand and keeps number 1, so the employee's bookings add just B1. The
    // booking on B is a day too late.
    EXPECT_EQ(ProjSel(), (Rows{{s.n1, 1}, {s.b1, 2}}));
    RessSelTable().Empty();
    RessSelTable().Append({Value(7), Value(1)});
    // The range is a single day, and the booking at 23:30 still counts: the end date covers its
    // whole day.
    EXPECT_TRUE(SelectProjOfRessInRange(Range(D(3, 3, 2026), D(3, 3, 2026))));
    EXPECT_EQ(ProjSel(), (Rows{{s.n1, 1}, {s.b1, 2}, {s.n2, 3}}));
    EXPECT_FALSE(SelectProjOfRessInRange(Range(D(3, 3, 2026), D(3, 3, 2026))));  // nothing new
  }
}

TEST_P(SelectionTest, ExpandAddsEachTopOrderOnce) {
  const StandardTree s = BuildStandardTree();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ProjSelTable().Empty();
    EXPECT_FALSE(ExpandProjSelection());  // nothing selected
    // N1 and X both lie under T, B1 under B. T's subtree must appear once although two selected
    // rows lead to it, and T comes before B because N1 was selected first.
    for (std::int32_t recNo : {s.n1, s.b1, s.x}) {
      const std::int32_t next = static_cast<std::int32_t>(ProjSel().size()) + 1;
      ProjSelTable().Append({Value(recNo), Value(next)});
    }
    // The old numbers 1 to 3 are replaced: the expanded selection is numbered afresh from 1, so X
    // moves from 3 to 2.
    ASSERT_TRUE(ExpandProjSelection());
    EXPECT_EQ(ProjSel(), (Rows{{s.t, 1}, {s.x, 2}, {s.n, 3}, {s.n1, 4}, {s.n2, 5}, {s.b, 6}, {s.b1, 7}}));
  }
}

TEST_P(SelectionTest, BookedInRangeUpToTheLastMillisecond) {
  const StandardTree s = BuildStandardTree();
  const tObDate to = D(3, 3, 2026);
  AddBookingBDE(10, s.n1, to, 23, 30);
  // Half a second before midnight on the last day, to catch an end limit rounded to whole minutes
  // or seconds.
  AddBookingRess(7, s.n2, to, 23, 59, 'A', 59.5);
  AddBookingBDE(10, s.b, D(4, 3, 2026), 0, 0);  // next day
  AddBookingBDE(10, s.b1, D(1, 3, 2026), 23, 59);  // the day before
  AddStdNachweis(10, s.x, D(2, 3, 2026));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(SelectProjBookedInRange(true, D(2, 3, 2026), to), 3u);
    EXPECT_EQ(ProjSel(), (Rows{{s.x, 1}, {s.n1, 2}, {s.n2, 3}}));
  }
}

TEST_P(SelectionTest, ResultsByKindAcrossMidnight) {
  // The results are placed around the single day 4 May. Overlapping that day is enough; a result
  // need not start or end within it.
  const StandardTree s = BuildStandardTree();
  AddResult(s.n, 10, 0, At(3, 5, 22), At(4, 5, 2));  // across midnight into the range
  AddResult(s.n1, 0, 7, At(4, 5, 8), At(4, 5, 9));
  AddResult(s.n2, 0, 0, At(4, 5, 8), At(4, 5, 9));  // neither employee nor resource
  AddResult(s.b, 10, 0, At(5, 5, 0), At(5, 5, 1));   // after
  // Seconds are added as a fraction of a day, 86400 to the day, so the start is 23:59:59.9, just
  // inside the range.
  AddResult(s.b1, 10, 0, At(4, 5, 23, 59) + 59.9 / 86400, At(5, 5, 1));
  AddResult(s.x, 10, 0, At(1, 5, 8), At(9, 5, 8));  // around the range
  struct Case {
    int kind;
    Ids rows;
  };
  // Kind 1 takes results with an employee, 2 those with a resource, 0 those with either, and 5
  // also takes N2, which has neither.
  for (const Case& c : {Case{1, {s.x, s.n, s.b1}}, Case{2, {s.n1}}, Case{0, {s.x, s.n, s.n1, s.b1}},
                        Case{5, {s.x, s.n, s.n1, s.n2, s.b1}}}) {
    SCOPED_TRACE(c.kind);
    for (int round = 0; round < 2; ++round) {
      ProjSelTable().Empty();
      SelectProjWithResults(c.kind, false, D(4, 5, 2026), D(4, 5, 2026));
      Ids ids;
      for (const auto& [recNo, sort] : ProjSel()) ids.push_back(recNo);
      // Both lists are sorted because the check is about which projects are found, not their sort
      // numbers.
      std::sort(ids.begin(), ids.end());
      Ids want = c.rows;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(ids, want);
    }
  }
  ProjSelTable().Empty();
  // Kind 2 finds N1 alone; the flag true then brings in the whole top order: T, X, N, N1 and N2.
  SelectProjWithResults(2, true, D(4, 5, 2026), D(4, 5, 2026));
  EXPECT_EQ(ProjSel().size(), 5u);  // widened to T's subtree
}

TEST_P(SelectionTest, RecalcSetLeavesClosedOrdersOutUntilExpanded) {
  const StandardTree s = BuildStandardTree();
  Exec("UPDATE tbl_proj_level SET Status = 8 WHERE RecNo IN (:p0, :p1)", {s.n1, s.n2});
  Exec("UPDATE tbl_proj_level SET RecalcedFlag = :p0", {true});  // all recalculated now
  // Confirms a clean start, so that the changes counted below come from the rows inserted next.
  ASSERT_EQ(SelectChangedProjects(true), 0u);
  Tick();
  AddResult(s.n1, 10, 0, At(2, 3, 8), At(2, 3, 9), true);
  AddResult(s.b1, 10, 0, At(2, 3, 8), At(2, 3, 9), true);
  AddResult(s.b, 10, 0, At(2, 3, 8), At(2, 3, 9), false);
  AddBookingBDE(10, s.n2, D(2, 3, 2026), 8);  // closed: stamped, but never taken
  AddBookingBDE(10, s.x, D(2, 3, 2026), 8);
  const tObDateRange range = Range(D(2, 3, 2026), D(2, 3, 2026));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(SelectProvisoryProjects(true), 1u);
    EXPECT_EQ(SelectChangedProjects(false), 1u);
    // X is booked in the range but already selected through its change. The call still returns 1,
    // so the result counts projects found, not rows added, and the selection stays at two rows.
    EXPECT_EQ(SelectProjBookedInRange(false, range.From, range.To), 1u);
    EXPECT_EQ(ProjSel(), (Rows{{s.b1, 1}, {s.x, 2}}));

    SelectProjectsForRecalc(&range, false);
    EXPECT_EQ(ProjSel(), (Rows{{s.b1, 1}, {s.x, 2}}));
    // Expansion takes whole top orders, so the closed N1 and N2 come in after all. B's subtree
    // leads because B1 was selected before X.
    SelectProjectsForRecalc(nullptr, true);
    EXPECT_EQ(ProjSel(), (Rows{{s.b, 1}, {s.b1, 2}, {s.t, 3}, {s.x, 4}, {s.n, 5}, {s.n1, 6}, {s.n2, 7}}));
  }
}

TEST_P(SelectionTest, SelectedChildrenAndLevels) {
  const StandardTree s = BuildStandardTree();
  SelectProjSubtree(s.t, true);
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<db::Query> q;
    // ASSERT guards the access to q below: when nothing is found, the call leaves q null, as the
    // check for B shows.
    ASSERT_EQ(OpenSelChildProjects(q, s.n), 2u);
    EXPECT_EQ(q->AsInt("RecNo"), s.n2);  // position 1 first
    EXPECT_EQ(OpenSelChildProjects(q, s.b), 0u);
    EXPECT_FALSE(q);
    ASSERT_TRUE(OpenSelProjectsOfLevel(q, 4, false));
    EXPECT_EQ(q->RecordCount(), 2u);
    Exec("UPDATE tbl_proj_level SET Status = 8 WHERE RecNo = :p0", {s.n1});
    // The flag true leaves out closed projects, so closing N1 brings level 4 from two rows down to
    // one.
    ASSERT_TRUE(OpenSelProjectsOfLevel(q, 4, true));
    EXPECT_EQ(q->RecordCount(), 1u);
    ASSERT_TRUE(OpenSelProjectsOfLevel(q, 1, false));
    EXPECT_EQ(q->AsInt("RecNo"), s.t);  // B is not selected
    EXPECT_FALSE(OpenSelProjectsOfLevel(q, 5, false));
    EXPECT_FALSE(q);
    Exec("UPDATE tbl_proj_level SET Status = 0 WHERE RecNo = :p0", {s.n1});
  }
}

TEST_P(SelectionTest, PrivateSelectionOnAnotherConnection) {
  const StandardTree s = BuildStandardTree();
  auto session = NewSession();
  db::Database other(*session, Alias("kalvex_data"));
  other.Open();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SelectProjSubtree(s.b, true);
    // Given another database, the call fills that connection's own ##projsel. The same table name
    // then holds three rows there and B's two on the main connection.
    ASSERT_EQ(SelectProjSubtree(s.n, true, &other), 3u);
    ASSERT_NE(PrivateProjSel(), nullptr);
    EXPECT_EQ(&PrivateProjSel()->GetDatabase(), &other);
    EXPECT_EQ(ProjSel(), (Rows{{s.b, 1}, {s.b1, 2}}));  // the main connection's is untouched
    db::Query q(other);
    q.SetSQL("SELECT COUNT(*) AS n FROM ##projsel");
    q.Open();
    EXPECT_EQ(q.AsInt("n"), 3);
    // Passing null gives up the private selection. It has to happen while the other database is
    // still open, and it lets the next round begin without one.
    EXPECT_TRUE(OpenProjSelTable(nullptr));
    EXPECT_EQ(PrivateProjSel(), nullptr);
  }
  other.Close();
}

TEST_P(SelectionTest, SelectionTablesOpenAndCloseOnTheirDatabase) {
  // Without a database there is nothing to close.
  EXPECT_FALSE(CloseMitSelTable(nullptr));
  EXPECT_FALSE(CloseRessSelTable(nullptr));
  EXPECT_FALSE(CloseProjSelTable(nullptr));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(OpenMitSelTable());
    ASSERT_TRUE(OpenRessSelTable());
    ASSERT_TRUE(OpenProjSelTable());
    EXPECT_TRUE(MitSelTable().Active());
    EXPECT_TRUE(RessSelTable().Active());
    EXPECT_TRUE(CloseMitSelTable(&Data()));
    EXPECT_TRUE(CloseRessSelTable(&Data()));
    EXPECT_TRUE(CloseProjSelTable(&Data()));
    // The table objects can still be asked after closing and report inactive; the next round opens
    // them again.
    EXPECT_FALSE(MitSelTable().Active());
    EXPECT_FALSE(RessSelTable().Active());
  }
}

// Each kind of selection kept per thread, used on a database and then on a
// new one made at the freed one's address: the second use finds its own
// table, not the first one's kept as if it were there.
TEST_P(SelectionTest, SelectionsOfAFreedDatabaseAreNotThoseOfOneMadeAtItsAddress) {
  const StandardTree s = BuildStandardTree();
  auto session = NewSession();
  struct Kind {
    const char* what;
    std::function<std::int32_t(db::Database&)> use;  // the rows selected
  };
  const Kind kinds[] = {
      {"the thread's main database",
       [](db::Database& db) {
         // Makes db the thread's main database until the lambda returns, so the calls without a
         // database argument work on it.
         db::ThreadMainDatabaseScope scope(db);
         AddMitToSelection(7);
         return GetMitSelCount();
       }},
      {"another database than the thread's main one",
       [](db::Database& db) {
         AddMitToSelection(7, &db);
         return GetMitSelCount(&db);
       }},
      {"a private project selection",
       [&s](db::Database& db) { return static_cast<std::int32_t>(SelectProjSubtree(s.n, true, &db)); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    testing::ReusedDatabasePlace place;
    db::Database& first = place.MakeOpen(*session, Alias("kalvex_data"));
    // Kept as a plain pointer for comparison, since first must not be used once the second
    // database takes its place.
    const db::Database* const address = &first;
    EXPECT_GT(kind.use(first), 0);
    db::Database& second = place.MakeOpen(*session, Alias("kalvex_data"));
    // Without the same address a table remembered by address would not be mistaken for the new
    // database's, and the test would prove nothing.
    ASSERT_EQ(&second, address);
    std::int32_t selected = 0;
    EXPECT_NO_THROW(selected = kind.use(second));
    EXPECT_GT(selected, 0);
  }
}

// TEST_P bodies run only for the parameters supplied by an instantiation.
KALVEX_INSTANTIATE_DB_TEST(SelectionTest);

}  // namespace
}  // namespace kalvex::testing
