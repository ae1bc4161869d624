// Storage the layer fills again in place, on both engines: a one-row
// result's values, a bounded read's row, and the text and parameters a
// query takes over from the one that ended before it on the thread. None
// of what was there before may show; and column and parameter names keep
// ignoring ASCII case only.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/bounded_read.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

TEST(ColumnNames, MatchIgnoringTheCaseOfAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"RecNo", "recno", true},
      {"RECNO", "RecNo", true},
      {"Wert", "Wert", true},
      {"Wert", "Wer", false},
      {"", "", true},
      {"Wert_1", "wert_1", true},
      // Bytes that differ in the case bit but are no letters.
      {"a@", "a`", false},
      {"x[", "x{", false},
      {"1", "\x11", false},
      // UTF-8: the second bytes of "Ä" and "ä" differ in the same bit.
      {"\xC3\x84", "\xC3\xA4", false},
      {"Gr\xC3\xB6\xC3\x9F" "e", "GR\xC3\xB6\xC3\x9F" "E", true},
      // Longer names, compared a word at a time while equal.
      {"Kostenstelle", "Kostenstelle", true},
      {"Kostenstelle", "KostenSTELLE", true},
      {"Kostenstelle", "Kostenstellf", false},
      {"abcdEFGHi", "abcdefghI", true},
      {"abcd@", "abcd`", false},
      {"Abcdefgh", "Xbcdefgh", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameColumnName(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameColumnName(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  const std::vector<std::string> names = {"Name", "WERT", "wert", "Datum"};
  EXPECT_EQ(ColumnIndex(names, "Wert"), 1) << "the first of equal names";
  EXPECT_EQ(ColumnIndex(names, "datum"), 3);
  EXPECT_EQ(ColumnIndex(names, "Dat"), -1);
}

class ReusedStorage : public kalvex::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;  // no PostgreSQL cluster
    Data().ExecSQL("CREATE TABLE misch (RecNo INTEGER PRIMARY KEY, Name VARCHAR(80), Zahl INTEGER, "
                   "Datum TIMESTAMP(3))");
    Query ins(Data());
    ins.SetSQL("INSERT INTO misch (RecNo, Name, Zahl, Datum) VALUES (:r, :n, :z, :d)");
    for (const Row& row : kRows) {
      ins.SetParam("r", row.recNo).SetParam("n", row.name).SetParam("z", row.zahl).SetParam("d", row.datum);
      ins.ExecSQL();
    }
  }

  struct Row {
    int recNo;
    Value name;
    Value zahl;
    Value datum;
  };
  // Long and short texts, empty ones and NULLs after one another.
  inline static const Row kRows[] = {
      {1, Value("ein recht langer Name, der in keinen kurzen Text passt"), Value(1), Value::DateTime(45000.5)},
      {2, Value(), Value(), Value()},
      {3, Value("kurz"), Value(3), Value::DateTime(45001.25)},
      {4, Value(""), Value(-4), Value()},
      {5, Value("noch ein Name mit mehr als sechzehn Zeichen"), Value(), Value::DateTime(45002)},
  };

  static void ExpectRow(const Query& q, const Row& row) {
    ASSERT_EQ(q.RecordCount(), 1u) << row.recNo;
    EXPECT_EQ(q.FieldByName("Name"), row.name) << row.recNo;
    EXPECT_EQ(q.FieldByName("Zahl"), row.zahl) << row.recNo;
    EXPECT_EQ(q.FieldByName("Datum"), row.datum) << row.recNo;
  }
};

// Fields asked for by name in any order, again and again on every row,
// name their own columns; of two columns of the same name (case ignored)
// the first is always the answer.
TEST_P(ReusedStorage, FieldsAskedInAnyOrderNameTheirColumns) {
  struct Case {
    const char* sql;
    std::vector<const char*> asks;  // per row, in this order
  };
  const Case cases[] = {
      {"SELECT RecNo, Name, Zahl, Datum FROM misch ORDER BY RecNo",
       {"Datum", "RecNo", "Zahl", "Name", "name", "Fehlt", "Zahl", "RecNo", "Name", "Zahl", "Datum"}},
      {"SELECT RecNo, Name, Zahl, RecNo * 10 AS zahl FROM misch ORDER BY RecNo",
       {"Zahl", "zahl", "RecNo", "Name", "ZAHL", "Fehlt", "zahl", "Name", "Zahl"}},
  };
  for (const Case& c : cases) {
    for (int run = 0; run < 2; ++run) {
      Query q(Data());
      q.SetSQL(c.sql);
      q.Open();
      for (const Row& row : kRows) {
        ASSERT_FALSE(q.Eof());
        for (const char* ask : c.asks) {
          const std::string name = ask;
          const Value* field = q.FindField(name);
          if (name == "Fehlt") {
            EXPECT_EQ(field, nullptr);
            continue;
          }
          ASSERT_NE(field, nullptr) << name;
          const Value& expected = name == "RecNo" ? Value(row.recNo)
                                  : name == "Name" || name == "name" ? row.name
                                  : name == "Datum" ? row.datum
                                                    : row.zahl;
          EXPECT_EQ(*field, expected) << c.sql << ": " << name << " in row " << row.recNo;
          EXPECT_EQ(q.FieldByName(name), expected) << c.sql << ": " << name << " in row " << row.recNo;
        }
        q.Next();
      }
      EXPECT_TRUE(q.Eof());
    }
  }
}

// Each read by key shows its own row, through one query run again and
// again and through a query built for every read, in both directions.
TEST_P(ReusedStorage, AReadByKeyShowsNothingOfTheRowBefore) {
  const char* sql = "SELECT Name, Zahl, Datum FROM misch WHERE RecNo = :r";
  Query again(Data());
  again.SetSQL(sql);
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 5; ++k) {
      const Row& row = kRows[pass == 0 ? k : 4 - k];
      again.SetParam("r", row.recNo);
      again.Open();
      ExpectRow(again, row);

      Query fresh(Data());
      fresh.SetSQL(sql);
      fresh.SetParam("r", row.recNo);
      fresh.Open();
      ExpectRow(fresh, row);
    }
  }
  // Fewer columns, then more, in the values the last row left.
  again.SetSQL("SELECT Zahl FROM misch WHERE RecNo = :r");
  again.Open();
  ASSERT_EQ(again.FieldCount(), 1);
  ASSERT_EQ(again.Result().rows.at(0).size(), 1u);
  EXPECT_EQ(again.Field(0), Value(1));
  again.SetSQL("SELECT RecNo, Name, Zahl, Datum FROM misch WHERE RecNo = :r");
  again.SetParam("r", 2);
  again.Open();
  ASSERT_EQ(again.Result().rows.at(0).size(), 4u);
  EXPECT_EQ(again.Field(0), Value(2));
  ExpectRow(again, kRows[1]);
  // Rows handed over keep their values when the query reads again.
  ResultSet taken = again.TakeResult();
  again.SetParam("r", 1);
  again.Open();
  EXPECT_EQ(taken.rows.at(0).at(1), kRows[1].name);
  ExpectRow(again, kRows[0]);
}

// A bounded read's sink gets each row's own values, also when it takes the
// row, or a value of it, over.
TEST_P(ReusedStorage, ASinkSeesEachRowsOwnValues) {
  std::vector<std::vector<Value>> seen;
  const RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>& row) {
    if (seen.size() % 2 == 0) {
      seen.push_back(std::move(row));
    } else {
      seen.emplace_back();
      for (Value& v : row) seen.back().push_back(std::move(v));
    }
  };
  Query q(Data());
  {
    const BoundedReadScope bounded(sink);
    q.SetSQL("SELECT RecNo, Name, Zahl, Datum FROM misch ORDER BY RecNo");
    q.Open();
  }
  ASSERT_EQ(seen.size(), 5u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const std::vector<Value> want = {Value(kRows[i].recNo), kRows[i].name, kRows[i].zahl, kRows[i].datum};
    EXPECT_EQ(seen[i], want) << i;
  }
}

// The text's storage and the parameters' entries are taken over from the
// query that ended before; the new query starts without its text, its
// parameters and their values.
TEST_P(ReusedStorage, ANewQueryHasNoTextOrParameterOfTheOneBefore) {
  {
    Query before(Data());
    before.SetSQL("SELECT Name, Zahl, Datum FROM misch WHERE RecNo = :r AND Zahl IS NOT NULL ORDER BY RecNo");
    before.SetParam("r", 3).SetParam("einRechtLangerParameterName", Value("ein langer Wert, der Speicher braucht"));
    before.Open();
  }
  Query q(Data());
  EXPECT_TRUE(q.SQL().empty());
  EXPECT_TRUE(q.Params().empty());
  EXPECT_TRUE(q.ParamByName("r").IsNull());
  EXPECT_TRUE(q.ParamByName("einRechtLangerParameterName").IsNull());
  q.ClearParams();
  q.Add("SELECT Name FROM misch");
  q.Add("WHERE RecNo = :r");
  EXPECT_EQ(q.SQL(), "SELECT Name FROM misch\nWHERE RecNo = :r\n");
  EXPECT_THROW(q.Open(), DbError) << ":r has no value";
  q.SetParam("R", 1);
  q.Open();
  EXPECT_EQ(q.FieldByName("Name"), kRows[0].name);
  EXPECT_EQ(q.Params().size(), 1u);
  EXPECT_EQ(q.Params().begin()->first, "r");
}

// Parameters set in any order and case, and one named twice in the text,
// each take their own value, run after run.
TEST_P(ReusedStorage, ParametersSetInAnyOrderAndCaseKeepTheirValues) {
  Query q(Data());
  q.SetSQL("SELECT RecNo FROM misch WHERE RecNo BETWEEN :von AND :bis AND RecNo <> :von + 1 ORDER BY RecNo");
  auto keys = [&] {
    q.Open();
    std::vector<int> found;
    for (; !q.Eof(); q.Next()) found.push_back(q.AsInt("RecNo"));
    return found;
  };
  q.SetParam("BIS", 4).SetParam("Von", 1);
  EXPECT_EQ(keys(), (std::vector<int>{1, 3, 4}));
  q.SetParam("von", 2);
  EXPECT_EQ(keys(), (std::vector<int>{2, 4}));
  q.SetParam("bis", 5).SetParam("VON", 3).SetParam("Bis", 3);
  EXPECT_EQ(keys(), (std::vector<int>{3}));
  q.ParamByName("vON") = 1;
  q.ParamByName("bIS") = 5;
  EXPECT_EQ(keys(), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(q.Params().size(), 2u);
}

// Parameters list in the order they were first set, and a parameter's value
// stays where it is while more are added; ClearParams forgets them all.
TEST_P(ReusedStorage, ParametersListInTheOrderFirstSetAndStayPut) {
  Query q(Data());
  q.SetSQL("SELECT RecNo FROM misch WHERE RecNo IN (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10) "
           "ORDER BY RecNo");
  Value& first = q.ParamByName("P9");
  const Value* firstPlace = &first;
  for (int i = 10; i >= 1; --i) q.SetParam("p" + std::to_string(i), 0);
  first = 5;
  EXPECT_EQ(&q.ParamByName("p9"), firstPlace);
  q.SetParam("P2", 2);
  std::vector<std::string> names;
  for (const auto& [name, value] : q.Params()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"p9", "p10", "p8", "p7", "p6", "p5", "p4", "p3", "p2", "p1"}));
  const auto found = q.Params().find("p9");
  ASSERT_NE(found, q.Params().end());
  EXPECT_EQ(found->second, Value(5));
  EXPECT_EQ(q.Params().find("P9"), q.Params().end()) << "the names are kept in lower case";
  q.Open();
  std::vector<int> keys;
  for (; !q.Eof(); q.Next()) keys.push_back(q.AsInt("RecNo"));
  EXPECT_EQ(keys, (std::vector<int>{2, 5}));

  q.ClearParams();
  EXPECT_TRUE(q.Params().empty());
  EXPECT_THROW(q.Open(), DbError) << "no parameter has a value";
  q.SetParam("p1", 1).SetParam("p2", 1).SetParam("p3", 1).SetParam("p4", 1).SetParam("p5", 1);
  q.SetParam("p6", 3).SetParam("p7", 3).SetParam("p8", 3).SetParam("p9", 3).SetParam("p10", 3);
  EXPECT_TRUE(q.ParamByName("p9") == Value(3));
  q.Open();
  keys.clear();
  for (; !q.Eof(); q.Next()) keys.push_back(q.AsInt("RecNo"));
  EXPECT_EQ(keys, (std::vector<int>{1, 3}));
}

// A copy runs on parameters of its own, and a query moved from starts
// afresh, also while many queries are open at once.
TEST_P(ReusedStorage, CopiesAndMovedQueriesRunOnTheirOwnParameters) {
  const char* sql = "SELECT Name, Zahl, Datum FROM misch WHERE RecNo = :r";
  Query original(Data());
  original.SetSQL(sql);
  original.SetParam("r", 1);
  original.Open();
  ExpectRow(original, kRows[0]);
  {
    Query copy(original);
    ExpectRow(copy, kRows[0]);
    copy.SetParam("r", 3);
    copy.Open();
    ExpectRow(copy, kRows[2]);
    ExpectRow(original, kRows[0]);
    Query assigned(Data());
    assigned = copy;
    assigned.SetParam("R", 5);
    assigned.Open();
    ExpectRow(assigned, kRows[4]);
  }
  original.Open();
  ExpectRow(original, kRows[0]);

  Query moved(std::move(original));
  ExpectRow(moved, kRows[0]);
  EXPECT_FALSE(original.Active());  // NOLINT(bugprone-use-after-move): moved from on purpose
  EXPECT_TRUE(original.SQL().empty());
  EXPECT_TRUE(original.Params().empty());
  EXPECT_TRUE(original.Eof());
  original.SetSQL(sql);
  EXPECT_THROW(original.Open(), DbError) << ":r went with the move";
  original.SetParam("r", 4);
  original.Open();
  ExpectRow(original, kRows[3]);
  moved = std::move(original);
  ExpectRow(moved, kRows[3]);

  // More queries open at once than the thread keeps for later ones.
  std::vector<Query> open;
  for (int i = 0; i < 20; ++i) {
    Query& q = open.emplace_back(Data());
    q.SetSQL(sql);
    q.SetParam("r", i % 5 + 1);
    q.Open();
  }
  for (int i = 0; i < 20; ++i) ExpectRow(open[static_cast<std::size_t>(i)], kRows[i % 5]);
  open.clear();
  Query after(Data());
  EXPECT_TRUE(after.SQL().empty());
  EXPECT_TRUE(after.Params().empty());
  EXPECT_EQ(after.RecordCount(), 0u);
}

// A query built again takes the statements of the one before only for the
// same text: another text, an empty one or one built line by line runs as
// itself.
TEST_P(ReusedStorage, AQueryBuiltAgainRunsItsOwnText) {
  const char* sql = "SELECT Name FROM misch WHERE RecNo = :r";
  auto runOnce = [&](const std::function<void(Query&)>& build) {
    Query q(Data());
    build(q);
    q.SetParam("r", 3);
    q.Open();
    return q.RecordCount() == 1 ? q.Field(0) : Value("keine Zeile");
  };
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(runOnce([&](Query& q) { q.SetSQL(sql); }), kRows[2].name);
    EXPECT_EQ(runOnce([&](Query& q) { q.SetSQL(sql); }), kRows[2].name);
    EXPECT_EQ(runOnce([&](Query& q) {
                q.SetSQL(sql);
                q.SetSQL("SELECT Zahl FROM misch WHERE RecNo = :r");
              }),
              kRows[2].zahl);
    EXPECT_EQ(runOnce([&](Query& q) {
                q.Add("SELECT Name FROM misch");
                q.Add("WHERE RecNo = :r");
              }),
              kRows[2].name);
    EXPECT_EQ(runOnce([&](Query& q) { q.SetSQL("SELECT Name FROM misch WHERE RecNo = :r + 1"); }),
              kRows[3].name);
    EXPECT_THROW(runOnce([&](Query& q) {
                   q.SetSQL(sql);
                   q.SetSQL("");
                 }),
                 DbError)
        << "no text";
    EXPECT_THROW(runOnce([&](Query& q) {
                   q.SetSQL(sql);
                   q.ClearSQL();
                 }),
                 DbError)
        << "no text";
    // Right after a query of the same text: none given is none.
    EXPECT_EQ(runOnce([&](Query& q) { q.SetSQL(sql); }), kRows[2].name);
    EXPECT_THROW(runOnce([](Query& q) { EXPECT_TRUE(q.SQL().empty()); }), DbError) << "no text";
  }
}

// A statement run again takes its column names back from the result
// instead of copying them; names a caller changed in a result it took or
// handed in, another statement's names and a table made anew with other
// columns never come back in their place.
TEST_P(ReusedStorage, ColumnNamesAreAlwaysTheStatementsOwn) {
  auto names = [](const Query& q) {
    std::vector<std::string> all;
    for (int i = 0; i < q.FieldCount(); ++i) all.push_back(q.FieldName(i));
    return all;
  };
  // PostgreSQL folds unquoted names to lower case.
  auto same = [](const std::vector<std::string>& got, const std::vector<std::string>& want) {
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (!SameColumnName(got[i], want[i])) return false;
    }
    return true;
  };
  const std::vector<std::string> nameZahl = {"Name", "Zahl"};
  const char* sql = "SELECT Name, Zahl FROM misch WHERE RecNo = :r";
  Query q(Data());
  q.SetSQL(sql);
  q.SetParam("r", 3);
  q.Open();
  EXPECT_TRUE(same(names(q), nameZahl));
  q.Open();
  EXPECT_TRUE(same(names(q), nameZahl));

  // Taken and changed by the caller, then handed back.
  ResultSet taken = q.TakeResult();
  taken.names = {"Eins", "Zwei"};
  q.Open();
  EXPECT_TRUE(same(names(q), nameZahl));
  q.OpenOn(std::move(taken));
  EXPECT_EQ(names(q), (std::vector<std::string>{"Eins", "Zwei"}));
  q.Open();
  EXPECT_TRUE(same(names(q), nameZahl));

  // Another statement with as many columns, in turns.
  for (int pass = 0; pass < 2; ++pass) {
    q.SetSQL("SELECT Zahl AS Menge, Name AS Titel FROM misch WHERE RecNo = :r");
    q.Open();
    EXPECT_TRUE(same(names(q), (std::vector<std::string>{"Menge", "Titel"})));
    q.SetSQL(sql);
    q.Open();
    EXPECT_TRUE(same(names(q), nameZahl));
  }

  // The same text on a table made anew with other columns.
  Data().ExecSQL("CREATE TABLE neu (RecNo INTEGER, Alt VARCHAR(10))");
  Query star(Data());
  star.SetSQL("SELECT * FROM neu");
  star.Open();
  const std::vector<std::string> before = names(star);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_TRUE(SameColumnName(before[1], "Alt")) << before[1];
  Data().ExecSQL("DROP TABLE neu");
  Data().ExecSQL("CREATE TABLE neu (RecNo INTEGER, Neu1 VARCHAR(10))");
  star.Open();
  const std::vector<std::string> after = names(star);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(SameColumnName(after[1], "Neu1")) << after[1];
}

KALVEX_INSTANTIATE_DB_TEST(ReusedStorage);

}  // namespace
}  // namespace kalvex::db
