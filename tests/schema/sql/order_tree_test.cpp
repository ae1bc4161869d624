// The order tree's triggers and functions, case by case, on both engines.
#include <functional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/utf8.h"
#include "tests/schema/sql/production_fixture.h"

namespace kalvex::testing {
namespace {

// Exercises the database side of the order tree: numbering, cascades, name functions, change
// stamps and status changes. The cases live in one table and run one after the other on the same
// database. Before each of them Reset empties the tables and creates the levels anew. The cases
// act through plain SQL and the fixture's helpers and then read the outcome back with BoundsOf,
// LastChangeOf, Scalar or Field.
class OrderTreeTest : public ProductionDbTest {
 protected:
  // Each case starts on empty production tables with levels 1..12.
  void Reset() {
    // Bookings, hour records and reports go first, then the orders, then the levels, so dependent
    // rows are gone before what they refer to.
    for (const char* table : {"tbl_zeit_bde", "tbl_zeit_ress", "tbl_stdnachweis", "tbl_to_report", "tbl_proj_level",
                              "tbl_stamm_ebene"}) {
      Exec(std::string("DELETE FROM ") + table);
    }
    level_.clear();
    // Index 0 holds a 0, so Level(n) can count from 1.
    level_.push_back(0);
    for (int n = 1; n <= 12; ++n) level_.push_back(AddLevel(n * 10));
  }
  // Answers the key of the nth level, not its number, which is n * 10. at() throws on an index
  // outside the list.
  std::int64_t Level(int n) const { return level_.at(n); }

  // Takes a Value rather than an integer so that a case can pass NULL.
  Value Expanded(const Value& recNo) { return Scalar("SELECT GetProjExpandedBez1(:p0)", {recNo}); }
  std::int64_t Count(const std::string& sql, const std::vector<Value>& params = {}) {
    return Scalar(sql, params).AsInt64();
  }
  // The column name is put into the text because SQL parameters can stand for values only, not for
  // names.
  Value Field(std::int64_t recNo, const std::string& field) {
    return Scalar("SELECT " + field + " FROM tbl_proj_level WHERE RecNo = :p0", {Value(recNo)});
  }

  std::vector<std::int64_t> level_;
};

// Spares the extra parentheses that Bounds{l, r} would need inside an EXPECT macro, where its
// comma would split the arguments.
Bounds B(std::int64_t l, std::int64_t r) { return Bounds{l, r}; }

TEST_P(OrderTreeTest, EdgeCases) {
  struct Case {
    const char* name;
    // Each case is a function of its own, so a failing ASSERT ends just that case and the loop
    // moves on to the next.
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"three children below a leaf parent", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         const auto b = AddNode("B", Level(1), root);
         const auto b1 = AddNode("B1", Level(2), b);
         // Starting point: root 1..8, A 2..3, B 4..7 and B1 5..6.
         ASSERT_EQ(BoundsOf(a), B(2, 3));
         const auto c1 = AddNode("C1", Level(2), a);
         const auto c2 = AddNode("C2", Level(2), a);
         const auto c3 = AddNode("C3", Level(2), a);
         // Each new child is placed behind its siblings, so C1, C2 and C3 take 3..4, 5..6 and 7..8
         // in the order they were written.
         EXPECT_EQ(BoundsOf(c1), B(3, 4));
         EXPECT_EQ(BoundsOf(c2), B(5, 6));
         EXPECT_EQ(BoundsOf(c3), B(7, 8));
         EXPECT_EQ(BoundsOf(a), B(2, 9));
         // Three new nodes take six numbers. What lies to the right of A moves by 6, so B goes
         // from 4..7 to 10..13, while the root only widens to 14.
         EXPECT_EQ(BoundsOf(b), B(4 + 6, 7 + 6));
         EXPECT_EQ(BoundsOf(b1), B(5 + 6, 6 + 6));
         EXPECT_EQ(BoundsOf(root), B(1, 8 + 6));
       }},
      {"a node without owner or level keeps the bounds the writer gave", [&] {
         const auto root = AddRoot();
         Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID, Set_LFT, Set_RGT) "
              "VALUES ('X', 'x', :p0, 0, 40, 41)", {Value(Level(1))});
         // Read directly after its own insert, before the next statement replaces the last key.
         const auto x = Data().LastInsertId();
         Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID, Set_LFT, Set_RGT) "
              "VALUES ('Y', 'y', 0, :p0, 50, 51)", {Value(root)});
         const auto y = Data().LastInsertId();
         // X has no owner and Y has no level. Either is enough to leave a row out of the
         // numbering, so the given bounds stay and the root does not widen.
         EXPECT_EQ(BoundsOf(x), B(40, 41));
         EXPECT_EQ(BoundsOf(y), B(50, 51));
         EXPECT_EQ(BoundsOf(root), B(1, 2));
       }},
      {"a node below a missing parent stays unnumbered and moves nothing", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         const auto orphan = AddNode("O", Level(2), 999999);
         // The default Bounds stands for a node without numbers, and the neighbours show that no
         // room was made for it.
         EXPECT_EQ(BoundsOf(orphan), Bounds{});
         EXPECT_EQ(BoundsOf(a), B(2, 3));
         EXPECT_EQ(BoundsOf(root), B(1, 4));
       }},
      {"deleting a node with two leaf children closes a gap of 6", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         const auto a1 = AddNode("A1", Level(2), a);
         const auto a2 = AddNode("A2", Level(2), a);
         const auto b = AddNode("B", Level(1), root);
         AddBooking(a1, 1);
         AddBooking(a2, 2);
         const auto kept = AddBooking(b, 3);
         // Before the delete: A 2..7 with A1 3..4 and A2 5..6, B 8..9, root 1..10.
         ASSERT_EQ(BoundsOf(b), B(8, 9));
         Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {Value(a)});
         EXPECT_EQ(Count("SELECT COUNT(*) FROM tbl_proj_level WHERE RecNo IN (:p0, :p1, :p2)",
                         {Value(a), Value(a1), Value(a2)}), 0);
         // The bookings of A1 and A2 went with their nodes, two steps below the deleted row; only
         // the one on B remains.
         EXPECT_EQ(Count("SELECT COUNT(*) FROM tbl_zeit_bde"), 1);
         EXPECT_EQ(Count("SELECT COUNT(*) FROM tbl_zeit_bde WHERE RecNo = :p0", {Value(kept)}), 1);
         // The removed range 2..7 is 7 - 2 + 1 = 6 wide, so B moves from 8..9 to 2..3 and the root
         // ends at 4 instead of 10.
         EXPECT_EQ(BoundsOf(b), B(2, 3));
         EXPECT_EQ(BoundsOf(root), B(1, 4));
       }},
      {"deleting a leaf closes a gap of 2; the root and level-less rows renumber nothing", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         const auto b = AddNode("B", Level(1), root);
         Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {Value(a)});
         // A held 2..3, a gap of 2, so B drops from 4..5 to 2..3.
         EXPECT_EQ(BoundsOf(b), B(2, 3));
         EXPECT_EQ(BoundsOf(root), B(1, 4));
         // The row without a level carries the same bounds as B. If its delete closed a gap, B or
         // the root would change.
         Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, Set_LFT, Set_RGT) "
              "VALUES ('Z', 'z', 0, 2, 3)");
         Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {Value(Data().LastInsertId())});
         EXPECT_EQ(BoundsOf(b), B(2, 3));
         // Deleting the root leaves B in place with its bounds: neither the cascade nor the
         // renumbering applies here.
         Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {Value(root)});
         EXPECT_EQ(BoundsOf(b), B(2, 3));
       }},
      {"deleting a level deletes its nodes and their subtrees in one statement", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         const auto a1 = AddNode("A1", Level(2), a);
         AddNode("A11", Level(3), a1);
         const auto b = AddNode("B", Level(1), root);
         AddNode("B1", Level(2), b);
         const auto c = AddNode("C", Level(1), root);
         // Two nodes sit on this level, A1 below A and B1 below B. A11 is on level 3 and goes only
         // because its parent does.
         Exec("DELETE FROM tbl_stamm_ebene WHERE RecNo = :p0", {Value(Level(2))});
         // Left are the root, A, B and C. Two gaps were closed within one statement, 4 wide below
         // A and 2 wide below B, so the root shrinks from 1..14 to 1..8.
         EXPECT_EQ(Count("SELECT COUNT(*) FROM tbl_proj_level"), 4);
         EXPECT_EQ(BoundsOf(a), B(2, 3));
         EXPECT_EQ(BoundsOf(b), B(4, 5));
         EXPECT_EQ(BoundsOf(c), B(6, 7));
         EXPECT_EQ(BoundsOf(root), B(1, 8));
       }},
      {"expanded names", [&] {
         const auto root = AddRoot();
         const auto top = AddNode("T", Level(1), root, "Auftrag");
         const auto mid = AddNode("M", Level(2), top, "Baugruppe");
         const auto leaf = AddNode("L", Level(3), mid, "Fräsen");
         EXPECT_EQ(Expanded(Value(top)), Value("Auftrag"));
         EXPECT_EQ(Expanded(Value(leaf)), Value("Auftrag // Baugruppe // Fräsen"));
         // The root's own name is never part of the result, so the root and the key 0 yield an
         // empty text. An unknown key or NULL yields NULL instead.
         EXPECT_EQ(Expanded(Value(root)), Value(""));
         EXPECT_EQ(Expanded(Value(0)), Value(""));
         EXPECT_TRUE(Expanded(Value(999999)).IsNull());
         EXPECT_TRUE(Expanded(Value()).IsNull());
         EXPECT_EQ(Scalar("SELECT GetProjBez1(:p0)", {Value(mid)}), Value("Baugruppe"));
         EXPECT_EQ(Scalar("SELECT GetProjOwnerID(:p0)", {Value(mid)}).AsInt64(), top);
         // Twelve levels deep: only the lowest ten names.
         std::int64_t owner = root;
         std::string all;
         std::vector<std::string> names;
         for (int n = 1; n <= 12; ++n) {
           names.push_back("N" + std::to_string(n));
           owner = AddNode("D" + std::to_string(n), Level(n), owner, names.back());
         }
         std::string lowest10;
         // Indices 2 to 11 are the names N3 to N12, so the two nodes nearest the root are the ones
         // dropped.
         for (int n = 2; n < 12; ++n) lowest10 += (lowest10.empty() ? "" : " // ") + names[n];
         EXPECT_EQ(Expanded(Value(owner)), Value(lowest10));
         // Long names are cut to 255 characters, counted as characters.
         const std::string long60(59, 'x');
         std::int64_t longOwner = root;
         // Each name has 60 characters. Six of them with five separators of four characters make
         // 380, well past the limit of 255.
         for (int n = 1; n <= 6; ++n) longOwner = AddNode("Q" + std::to_string(n), Level(n), longOwner, "Ä" + long60);
         const std::string cut = Expanded(Value(longOwner)).AsString();
         // Counted in characters: each 'Ä' takes two bytes, so the text is longer than 255 bytes.
         EXPECT_EQ(utf8::Length(cut), 255u);
         // The cut falls at the end, so the topmost name still opens the text. 'Ä' is two bytes in
         // UTF-8, hence the length of 2.
         EXPECT_EQ(cut.substr(0, 2), "Ä");
         // Without a root row every name is empty.
         Exec("DELETE FROM tbl_proj_level WHERE RecNo = :p0", {Value(root)});
         // The leaf itself still exists, as deleting the root takes no subtree along; only its
         // expanded name becomes empty.
         EXPECT_EQ(Expanded(Value(leaf)), Value(""));
         EXPECT_TRUE(Scalar("SELECT GetActRootRecNo()").IsNull());
       }},
      {"a cycle in the owner chain stops at ten names", [&] {
         // A root row must exist, because without one each expanded name would be empty and the
         // circle would not be tested.
         AddRoot();
         const auto p = AddNode("P", Level(1), 999998, "P");
         const auto q = AddNode("Q", Level(2), p, "Q");
         // Closes the circle: P now belongs to Q, which belongs to P. P had to be written first
         // under an owner that does not exist.
         Exec("UPDATE tbl_proj_level SET OwnerID = :p0 WHERE RecNo = :p1", {Value(q), Value(p)});
         // Each return to the node itself starts the name anew; ten steps end on P.
         EXPECT_EQ(Expanded(Value(q)), Value("P // Q"));
       }},
      {"two roots: the smaller RecNo", [&] {
         const auto first = AddRoot("erste");
         Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, Set_LFT, Set_RGT) "
              "VALUES ('00', 'zweite', 0, 1, 2)");
         EXPECT_EQ(Scalar("SELECT GetActRootRecNo()").AsInt64(), first);
       }},
      {"moving a booking stamps both orders; ProjID 0 stamps nothing", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         const auto b = AddNode("B", Level(1), root);
         const auto booking = AddBooking(a);
         const double a0 = LastChangeOf(a), b0 = LastChangeOf(b), r0 = LastChangeOf(root);
         // Tick separates the stamps in time; the strict comparisons below need a later value.
         Tick();
         Exec("UPDATE tbl_zeit_bde SET ProjID = :p0 WHERE RecNo = :p1", {Value(b), Value(booking)});
         const double a1 = LastChangeOf(a), b1 = LastChangeOf(b);
         // The move changes one booking but concerns two orders, the one it leaves and the one it
         // joins.
         EXPECT_GT(a1, a0);
         EXPECT_GT(b1, b0);
         Tick();
         // Neither booking belongs to an order, so the stamps must stay exactly equal.
         AddBooking(0, 5);
         Exec("INSERT INTO tbl_zeit_ress (RessID, Datum, Zeit, Art, ProjID) VALUES (1, :p0, :p1, 65, 0)",
              {Value::Date(EncodeDate(2026, 3, 2)), Value::Time(EncodeTime(9, 0, 0, 0))});
         EXPECT_EQ(LastChangeOf(a), a1);
         EXPECT_EQ(LastChangeOf(b), b1);
         // The root has kept its stamp since the start, so changes to bookings do not travel up
         // the tree.
         EXPECT_EQ(LastChangeOf(root), r0);
         // Resource bookings and hour records stamp alike; a delete stamps the old order.
         Tick();
         Exec("INSERT INTO tbl_stdnachweis (MitID, Datum, ProjID, Stunden) VALUES (1, :p0, :p1, 2.5)",
              {Value::Date(EncodeDate(2026, 3, 2)), Value(a)});
         const double a2 = LastChangeOf(a);
         EXPECT_GT(a2, a1);
         Tick();
         Exec("INSERT INTO tbl_zeit_ress (RessID, Datum, Zeit, Art, ProjID) VALUES (1, :p0, :p1, 65, :p2)",
              {Value::Date(EncodeDate(2026, 3, 2)), Value::Time(EncodeTime(10, 0, 0, 0)), Value(a)});
         const double a3 = LastChangeOf(a);
         EXPECT_GT(a3, a2);
         Tick();
         // The booking has belonged to B since the move, so its delete stamps B and leaves A
         // alone.
         Exec("DELETE FROM tbl_zeit_bde WHERE RecNo = :p0", {Value(booking)});
         EXPECT_GT(LastChangeOf(b), b1);
         EXPECT_EQ(LastChangeOf(a), a3);
       }},
      {"RecalcedFlag becomes a RecalcTime equal to the LastChangeTime", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         // The two defaults differ by one second: RecalcTime starts at midnight, StateChangeTime
         // at 00:00:01 of the same day.
         EXPECT_EQ(Field(a, "RecalcTime").AsDateTime(), EncodeDate(1990, 1, 1));
         EXPECT_EQ(Field(a, "StateChangeTime").AsDateTime(),
                   ComposeDateTime(EncodeDate(1990, 1, 1), EncodeTime(0, 0, 1, 0)));
         Tick();
         Exec("UPDATE tbl_proj_level SET RecalcedFlag = :p0, h_Ist_Mit = 2 WHERE RecNo = :p1", {Value(true), Value(a)});
         // The flag is a signal to the database, not a stored state: it is read back as false as
         // soon as it has done its work.
         EXPECT_FALSE(VarAsBool(Field(a, "RecalcedFlag")));
         // Any date well past the 1990 default would do here; the exact value is pinned by the
         // next check.
         EXPECT_GT(Field(a, "RecalcTime").AsDateTime(), EncodeDate(2000, 1, 1));
         EXPECT_EQ(Field(a, "RecalcTime").AsDateTime(), LastChangeOf(a));
         // An insert that brings the flag must behave like the update.
         Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID, RecalcedFlag) "
              "VALUES ('B', 'b', :p0, :p1, :p2)", {Value(Level(1)), Value(root), Value(true)});
         const auto b = Data().LastInsertId();
         EXPECT_FALSE(VarAsBool(Field(b, "RecalcedFlag")));
         EXPECT_EQ(Field(b, "RecalcTime").AsDateTime(), LastChangeOf(b));
         // A false flag leaves RecalcTime alone.
         const double recalc = Field(a, "RecalcTime").AsDateTime();
         Tick();
         Exec("UPDATE tbl_proj_level SET RecalcedFlag = :p0, h_Ist_Mit = 3 WHERE RecNo = :p1", {Value(false), Value(a)});
         EXPECT_EQ(Field(a, "RecalcTime").AsDateTime(), recalc);
         // LastChangeTime moved on, which proves that the update took place and RecalcTime was
         // left out of it.
         EXPECT_GT(LastChangeOf(a), recalc);
       }},
      {"a manual status change travels down and stops at a child with that status", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         const auto a1 = AddNode("A1", Level(2), a);
         const auto a11 = AddNode("A11", Level(3), a1);
         const auto a111 = AddNode("A111", Level(4), a11);
         const auto a2 = AddNode("A2", Level(2), a);
         const auto a21 = AddNode("A21", Level(3), a2);
         // Gives A2 the target status in advance, so the change coming down from A meets a child
         // that already has it.
         Exec("UPDATE tbl_proj_level SET Status = 5 WHERE RecNo = :p0", {Value(a2)});
         const double a2Stamp = Field(a2, "StateChangeTime").AsDateTime();
         Tick();
         Exec("UPDATE tbl_proj_level SET Status = 5, ManualChanged = :p0, LastChangeByID = 77 WHERE RecNo = :p1",
              {Value(true), Value(a)});
         // The whole branch takes over status and LastChangeByID, gets a new stamp and ends with
         // the flag cleared, down to the fourth level.
         for (auto node : {a, a1, a11, a111}) {
           SCOPED_TRACE(node);
           EXPECT_EQ(Field(node, "Status").AsInt64(), 5);
           EXPECT_FALSE(VarAsBool(Field(node, "ManualChanged")));
           EXPECT_GT(Field(node, "StateChangeTime").AsDateTime(), a2Stamp);
           EXPECT_EQ(Field(node, "LastChangeByID").AsInt64(), 77);
         }
         // The change reached A2 and set the flag, but the status stayed the same. The flag is
         // cleared only when the status really changes, so it remains set and nothing is passed
         // on.
         EXPECT_TRUE(VarAsBool(Field(a2, "ManualChanged")));
         EXPECT_EQ(Field(a2, "StateChangeTime").AsDateTime(), a2Stamp);
         // A21 would have received the 5 through A2, which stopped the change, so it keeps its
         // initial 0.
         EXPECT_EQ(Field(a21, "Status").AsInt64(), 0);
         // An update that keeps the status touches neither stamp nor flag.
         const double aStamp = Field(a, "StateChangeTime").AsDateTime();
         Tick();
         // Repeats the status A already has. The flag therefore stays set on A, and the last check
         // shows that A1 was not reached.
         Exec("UPDATE tbl_proj_level SET Status = 5, ManualChanged = :p0 WHERE RecNo = :p1", {Value(true), Value(a)});
         EXPECT_EQ(Field(a, "StateChangeTime").AsDateTime(), aStamp);
         EXPECT_TRUE(VarAsBool(Field(a, "ManualChanged")));
         EXPECT_FALSE(VarAsBool(Field(a1, "ManualChanged")));
       }},
      {"ReportTime is stamped when Reported becomes true", [&] {
         const auto root = AddRoot();
         const auto a = AddNode("A", Level(1), root);
         Exec("INSERT INTO tbl_to_report (ProjID, KindOfReport) VALUES (:p0, 1)", {Value(a)});
         const auto r = Data().LastInsertId();
         // Queries anew on each call, so the comparisons below see the stored value and not an
         // earlier copy.
         auto reportTime = [&] { return Scalar("SELECT ReportTime FROM tbl_to_report WHERE RecNo = :p0", {Value(r)}); };
         EXPECT_EQ(Scalar("SELECT ReportValue1 FROM tbl_to_report WHERE RecNo = :p0", {Value(r)}).AsDouble(), 0.0);
         EXPECT_FALSE(VarAsBool(Scalar("SELECT Reported FROM tbl_to_report WHERE RecNo = :p0", {Value(r)})));
         EXPECT_FALSE(Scalar("SELECT CreationTime FROM tbl_to_report WHERE RecNo = :p0", {Value(r)}).IsNull());
         EXPECT_TRUE(reportTime().IsNull());
         Exec("UPDATE tbl_to_report SET Reported = :p0 WHERE RecNo = :p1", {Value(true), Value(r)});
         const Value first = reportTime();
         ASSERT_FALSE(first.IsNull());
         Tick();
         // Reported was already true, so the second write is no change to true and the first time
         // must stay.
         Exec("UPDATE tbl_to_report SET Reported = :p0, ReportValue2 = 4 WHERE RecNo = :p1", {Value(true), Value(r)});
         EXPECT_EQ(reportTime(), first);
         // Withdrawing the report does not clear the time either.
         Exec("UPDATE tbl_to_report SET Reported = :p0 WHERE RecNo = :p1", {Value(false), Value(r)});
         EXPECT_EQ(reportTime(), first);
       }},
  };
  for (const Case& c : cases) {
    // Names the case in each failure message, which is needed because they share a single test.
    SCOPED_TRACE(c.name);
    // The cases reuse one database, so leftovers of the last one would shift the bounds expected
    // by the next.
    Reset();
    c.run();
  }
}

KALVEX_INSTANTIATE_DB_TEST(OrderTreeTest);

}  // namespace
}  // namespace kalvex::testing
