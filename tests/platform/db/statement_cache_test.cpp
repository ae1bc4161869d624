// The per-connection caches of translated texts and prepared statements, on
// both engines: bounded, shared by queries of the same text without mixing
// their rows, and not fooled by a table made anew.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/db/bounded_read.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/lru_cache.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

TEST(LruCache, ForgetsTheLeastRecentlyUsedFirst) {
  LruCache<int> cache(3);
  EXPECT_FALSE(cache.Insert("a", 1));
  EXPECT_FALSE(cache.Insert("b", 2));
  EXPECT_FALSE(cache.Insert("c", 3));
  ASSERT_NE(cache.Find("a"), nullptr);  // "b" is now the oldest
  const auto evicted = cache.Insert("d", 4);
  ASSERT_TRUE(evicted);
  EXPECT_EQ(evicted->first, "b");
  EXPECT_EQ(evicted->second, 2);
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_EQ(*cache.Find("a"), 1);
  EXPECT_EQ(cache.Size(), 3u);

  cache.EraseIf([](const std::string& key, int&) { return key != "c"; });
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(*cache.Find("c"), 3);
  EXPECT_FALSE(cache.Insert("e", 5));
  EXPECT_FALSE(cache.Insert("f", 6)) << "room again after the erase";

  const auto replaced = cache.Insert("e", 50);
  ASSERT_TRUE(replaced) << "a key added again hands back its old entry";
  EXPECT_EQ(replaced->second, 5);
  EXPECT_EQ(*cache.Find("e"), 50);
  EXPECT_EQ(cache.Size(), 3u);
}

class StatementCache : public kalvex::testing::DbTest {
 protected:
  void MakeNumbers(int count) {
    Data().ExecSQL("CREATE TABLE zahl (RecNo INTEGER PRIMARY KEY, Wert INTEGER)");
    Query ins(Data());
    ins.SetSQL("INSERT INTO zahl (RecNo, Wert) VALUES (:r, :w)");
    Data().StartTransaction();
    for (int i = 1; i <= count; ++i) ins.SetParam("r", i).SetParam("w", i * 10).ExecSQL();
    Data().Commit();
  }

  // The statements this connection keeps prepared on the server (PostgreSQL).
  std::int64_t ServerPrepared() {
    Query q(Data());
    q.SetSQL("SELECT count(*) AS n FROM pg_prepared_statements");
    q.Open();
    return q.AsInt64("n");
  }
};

TEST_P(StatementCache, QueriesOfOneTextShareTheTranslation) {
  const std::string text = "SELECT :a + 1 AS b";
  const auto first = Data().Translate(text);
  EXPECT_EQ(Data().Translate(text).get(), first.get());
  Data().Close();
  Data().Open();
  const auto afterReopen = Data().Translate(text);
  EXPECT_NE(afterReopen.get(), first.get()) << "a new connection starts with an empty cache";
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ(first->front().sql, afterReopen->front().sql) << "the one let go stays valid for its holder";
}

TEST_P(StatementCache, NestedWalksOverTheSameTextKeepTheirOwnRows) {
  MakeNumbers(5);
  const char* text = "SELECT RecNo, Wert FROM zahl WHERE RecNo >= :von ORDER BY RecNo";
  Query outer(Data());
  outer.SetSQL(text);
  outer.SetParam("von", 1);
  outer.Open();
  std::vector<int> seen;
  for (; !outer.Eof(); outer.Next()) {
    Query inner(Data());
    inner.SetSQL(text);
    inner.SetParam("von", outer.AsInt("RecNo") + 3);
    inner.Open();
    int innerRows = 0;
    for (; !inner.Eof(); inner.Next()) ++innerRows;
    seen.push_back(outer.AsInt("Wert") + innerRows);
  }
  // Rows 1..5; from RecNo + 3 on there are 2, 1, 0, 0, 0 rows.
  EXPECT_EQ(seen, (std::vector<int>{12, 21, 30, 40, 50}));
}

// A query takes over the storage of the one that ended before it on the
// thread: nothing of that query's parameters, columns or rows may show.
TEST_P(StatementCache, AQueryBuiltAfterAnotherStartsWithNothingOfIt) {
  MakeNumbers(5);
  const char* many = "SELECT RecNo, Wert FROM zahl WHERE RecNo >= :von ORDER BY RecNo";
  {
    Query before(Data());
    before.SetSQL(many);
    before.SetParam("von", 2);
    before.Open();
    EXPECT_EQ(before.RecordCount(), 4u);
  }
  {
    Query one(Data());
    one.SetSQL("SELECT Wert AS w FROM zahl WHERE RecNo = :r");
    one.SetParam("r", 5);
    one.Open();
    ASSERT_EQ(one.RecordCount(), 1u);
    ASSERT_EQ(one.FieldCount(), 1);
    EXPECT_EQ(one.FieldName(0), "w");
    EXPECT_EQ(one.AsInt("w"), 50);
    EXPECT_EQ(one.FindField("RecNo"), nullptr);
  }
  {
    Query none(Data());
    none.SetSQL("DELETE FROM zahl WHERE RecNo > 100");
    EXPECT_EQ(none.ExecSQL(), 0);
    EXPECT_FALSE(none.Result().hasRows);
    EXPECT_TRUE(none.Result().rows.empty());
  }
  Query unset(Data());
  unset.SetSQL(many);
  EXPECT_THROW(unset.Open(), DbError) << "the parameter set in the query before is not this one's";
  unset.SetParam("von", 4);
  unset.Open();
  std::vector<int> values;
  for (; !unset.Eof(); unset.Next()) values.push_back(unset.AsInt("Wert"));
  EXPECT_EQ(values, (std::vector<int>{40, 50}));
}

// The query after another one of the thread takes over its parameters'
// entries and the places found for them: set in another order, each is
// still bound by its name.
TEST_P(StatementCache, TheNextQuerySettingTheSameParametersInAnotherOrderBindsEachByName) {
  MakeNumbers(5);
  const char* text = "SELECT RecNo FROM zahl WHERE RecNo = :r AND Wert = :w";
  const auto read = [&](const std::vector<std::pair<const char*, int>>& params) {
    Query q(Data());
    q.SetSQL(text);
    for (const auto& [name, value] : params) q.SetParam(name, value);
    q.Open();
    return q.RecordCount() == 1 ? q.AsInt("RecNo") : -static_cast<int>(q.RecordCount());
  };
  EXPECT_EQ(read({{"r", 2}, {"w", 20}}), 2);
  EXPECT_EQ(read({{"w", 30}, {"r", 3}}), 3);
  EXPECT_EQ(read({{"W", 40}, {"R", 4}}), 4);
  EXPECT_EQ(read({{"r", 5}, {"w", 50}}), 5);
}

// A bounded read whose sink runs the same text with other texts bound, and
// more other texts than the cache holds, while the read's statement still
// steps: the read keeps its statement, its bound texts and its rows.
TEST_P(StatementCache, ReadsASinkRunsWhileAReadStepsLeaveThatReadAlone) {
  Data().ExecSQL("CREATE TABLE wort (RecNo INTEGER PRIMARY KEY, Name VARCHAR(40))");
  const std::vector<std::string> names = {"Amsel", "Buche", "Clematis", "Distel", "Eibe", "Farn"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    Query ins(Data());
    ins.SetSQL("INSERT INTO wort (RecNo, Name) VALUES (:r, :n)");
    ins.SetParam("r", static_cast<int>(i + 1)).SetParam("n", names[i]).ExecSQL();
  }
  const char* text = "SELECT RecNo, Name FROM wort WHERE Name >= :von AND Name <= :bis ORDER BY RecNo";
  std::vector<std::string> read;
  std::vector<std::size_t> inner;
  const RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>& row) {
    read.push_back(row[1].AsString());
    // The same text, bound with other texts, while its statement steps.
    Query same(Data());
    same.SetSQL(text);
    same.SetParam("von", row[1].AsString()).SetParam("bis", "Zeder");
    same.Open();
    inner.push_back(same.RecordCount());
    if (read.size() == 2) {
      // More texts than the statement cache holds.
      for (int i = 0; i < 300; ++i) {
        Query other(Data());
        other.SetSQL("SELECT RecNo + " + std::to_string(i) + " AS n FROM wort WHERE RecNo = :r");
        other.SetParam("r", 1);
        other.Open();
        ASSERT_EQ(other.AsInt("n"), 1 + i);
      }
    }
  };
  Query q(Data());
  q.SetSQL(text);
  q.SetParam("von", std::string("Buche")).SetParam("bis", std::string("Eibe"));
  {
    BoundedReadScope bounded(sink);
    q.Open();
  }
  EXPECT_EQ(read, (std::vector<std::string>{"Buche", "Clematis", "Distel", "Eibe"}));
  EXPECT_EQ(inner, (std::vector<std::size_t>{5, 4, 3, 2}));
}

// A table made anew with the same column names but another type: the kept
// statement reads the column by its new type.
TEST_P(StatementCache, AColumnMadeAnewWithAnotherTypeIsReadByIt) {
  Data().ExecSQL("CREATE TABLE tag (RecNo INTEGER PRIMARY KEY, Wert INTEGER)");
  Data().ExecSQL("INSERT INTO tag (RecNo, Wert) VALUES (1, 46000)");
  const char* text = "SELECT Wert FROM tag WHERE RecNo = :r";
  const auto readKind = [&] {
    Query q(Data());
    q.SetSQL(text);
    q.SetParam("r", 1);
    q.Open();
    return q.FieldByName("Wert").Kind();
  };
  EXPECT_EQ(readKind(), ValueKind::Integer);
  Data().ExecSQL("DROP TABLE tag");
  Data().ExecSQL("CREATE TABLE tag (RecNo INTEGER PRIMARY KEY, Wert DATE)");
  Query ins(Data());
  ins.SetSQL("INSERT INTO tag (RecNo, Wert) VALUES (1, :d)");
  ins.SetParam("d", Value::Date(46000)).ExecSQL();
  EXPECT_EQ(readKind(), ValueKind::Date);
}

// Texts run as they are (no translation in between) that differ in one
// constant only: each runs its own statement.
TEST_P(StatementCache, RawTextsThatDifferInAConstantEachRunTheirOwn) {
  MakeNumbers(3);
  for (int i = 1; i <= 3; ++i) Data().ExecRaw("UPDATE zahl SET Wert = Wert + 1 WHERE RecNo = " + std::to_string(i));
  Query q(Data());
  q.SetSQL("SELECT Wert FROM zahl ORDER BY RecNo");
  q.Open();
  std::vector<int> values;
  for (; !q.Eof(); q.Next()) values.push_back(q.AsInt("Wert"));
  EXPECT_EQ(values, (std::vector<int>{11, 21, 31}));
}

TEST_P(StatementCache, MoreTextsThanTheCacheHoldsStillAnswerRight) {
  MakeNumbers(3);
  // Far more distinct texts than either cache keeps (256 each), then the
  // first ones again: the evicted statements are prepared anew.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 400; ++i) {
      Query q(Data());
      q.SetSQL("SELECT Wert + " + std::to_string(i) + " AS w FROM zahl WHERE RecNo = :r");
      q.SetParam("r", 1 + i % 3);
      q.Open();
      ASSERT_EQ(q.AsInt("w"), (1 + i % 3) * 10 + i) << round << " " << i;
    }
  }
  if (IsPg()) {
    EXPECT_LE(ServerPrepared(), 257) << "the evicted ones are deallocated on the server";
  }
}

TEST_P(StatementCache, ScriptsAndDdlRunAsBefore) {
  // The same script twice: it makes, fills, reads and drops its table.
  const char* script =
      "CREATE TABLE roh (RecNo INTEGER PRIMARY KEY, Wert INTEGER);\n"
      "INSERT INTO roh VALUES (1, :w);\n"
      "INSERT INTO roh VALUES (2, :w + 1);\n"
      "SELECT sum(Wert) AS s FROM roh";
  for (int w : {10, 20}) {
    Query q(Data());
    q.SetSQL(script);
    q.SetParam("w", w);
    q.Open();
    EXPECT_EQ(q.AsInt("s"), 2 * w + 1);
    Data().ExecSQL("DROP TABLE roh");
  }
  // A statement-local "#" table lives for its query's run only, each time.
  Query local(Data());
  local.SetSQL("SELECT 7 AS a INTO #tmp; SELECT a * 2 AS b FROM #tmp");
  for (int run = 0; run < 2; ++run) {
    local.Open();
    EXPECT_EQ(local.AsInt("b"), 14);
  }
  EXPECT_FALSE(Data().TableExists("#tmp"));
}

// A "##" table dropped and made again with other columns, in each way it
// can go: dropped by the layer, with all temporary tables (a session given
// back to the pool), or behind the layer's back; outside and inside a
// transaction. The cached statement over it answers the new columns.
TEST_P(StatementCache, StatementSurvivesAMemoryTableMadeAnew) {
  enum class Drop { Statement, AllTemporary, Unseen };
  struct Case {
    const char* name;
    Drop drop;
    bool inTransaction;
  };
  const Case cases[] = {
      {"drop statement", Drop::Statement, false},
      {"drop statement in a transaction", Drop::Statement, true},
      {"all temporary tables", Drop::AllTemporary, false},
      {"all temporary tables in a transaction", Drop::AllTemporary, true},
      {"unseen drop", Drop::Unseen, false},
  };
  for (const Case& c : cases) try {
    SCOPED_TRACE(c.name);
    Data().ExecSQL("DROP TABLE IF EXISTS ##werte; SELECT 1 AS a INTO ##werte");
    Query q(Data());
    q.SetSQL("SELECT * FROM ##werte");
    q.Open();
    ASSERT_EQ(q.FieldCount(), 1);
    if (c.inTransaction) Data().StartTransaction();
    switch (c.drop) {
      case Drop::Statement: Data().ExecSQL("DROP TABLE ##werte"); break;
      case Drop::AllTemporary: Data().DropTemporaryTables(); break;
      case Drop::Unseen:
        // A drop inside a function body: the layer does not see the table's name.
        if (IsPg()) {
          Data().ExecRaw("DO $$ BEGIN EXECUTE 'DROP TABLE kxm_werte'; END $$");
        } else {
          Data().ExecRaw("DROP TABLE kxm_werte");
        }
        break;
    }
    Data().ExecSQL("SELECT 1 AS a, 'zwei' AS b INTO ##werte");
    Query again(Data());
    again.SetSQL("SELECT * FROM ##werte");
    again.Open();
    EXPECT_EQ(again.FieldCount(), 2);
    EXPECT_EQ(again.AsString("b"), "zwei");
    if (c.inTransaction) Data().Commit();
  } catch (const DbError& e) {
    ADD_FAILURE() << c.name << ": " << e.what();
    Data().Rollback();
  }
}

// A kept statement whose table another session dropped and made anew with
// other columns answers the new table, read alone and sent along with
// another read: PostgreSQL refuses the kept plan (0A000) and the statement
// is prepared once more; SQLite prepares it anew by itself.
TEST_P(StatementCache, AKeptStatementOverATableAnotherSessionMadeAnewAnswersTheNewTable) {
  MakeNumbers(2);
  Data().ExecSQL("CREATE TABLE wechsel (RecNo INTEGER PRIMARY KEY, Wert INTEGER)");
  Data().ExecSQL("INSERT INTO wechsel (RecNo, Wert) VALUES (1, 10)");
  const char* text = "SELECT * FROM wechsel WHERE RecNo = :r";
  auto other = NewSession();
  Database& writer = other->OpenDatabase(Alias("kalvex_data"));
  int columns = 2;
  for (const bool sentAlong : {false, true}) {
    SCOPED_TRACE(sentAlong ? "sent along" : "alone");
    Query kept(Data());
    kept.SetSQL(text);
    kept.SetParam("r", 1);
    kept.Open();
    ASSERT_EQ(kept.FieldCount(), columns);
    // Made anew with one column more, unseen by this connection.
    ++columns;
    std::string create = "CREATE TABLE wechsel (RecNo INTEGER PRIMARY KEY, Wert INTEGER";
    for (int c = 3; c <= columns; ++c) create += ", Name" + std::to_string(c) + " VARCHAR(20)";
    writer.ExecSQL("DROP TABLE wechsel");
    writer.ExecSQL(create + ")");
    writer.ExecSQL("INSERT INTO wechsel (RecNo, Wert) VALUES (1, " + std::to_string(10 + columns) + ")");

    Query again(Data());
    again.SetSQL(text);
    again.SetParam("r", 1);
    if (sentAlong) {
      Query next(Data());
      next.SetSQL("SELECT Wert FROM zahl WHERE RecNo = :r");
      next.SetParam("r", 2);
      again.OpenSendingAhead(next);
      next.Open();
      EXPECT_EQ(next.AsInt("Wert"), 20);
    } else {
      again.Open();
    }
    EXPECT_EQ(again.FieldCount(), columns);
    EXPECT_EQ(again.AsInt("Wert"), 10 + columns);
  }
}

TEST_P(StatementCache, MemTableMadeAnewWithTheSameColumnsKeepsItsStatements) {
  const MemTableDef def{"##sel", {{"RecNo", MemField::Type::Integer, 0}}, {}, ""};
  for (int run = 1; run <= 3; ++run) {
    MemTable sel(Data(), def);
    sel.Open();
    for (int i = 0; i < run; ++i) sel.Append({Value(i)});
    EXPECT_EQ(sel.RecordCount(), run);
    sel.Close();
  }
}

KALVEX_INSTANTIATE_DB_TEST(StatementCache);

}  // namespace
}  // namespace kalvex::db
