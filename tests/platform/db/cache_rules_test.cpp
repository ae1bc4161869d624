// The rules under which the layer's caches and guesses answer as the plain
// path does are checked in Debug builds: each case here breaks one rule on
// purpose, as a later change could, and the next use must refuse (RuleBroken
// inside a RuleThrowScope) instead of binding a wrong value or naming a wrong field.
// A table write while a reader on the thread holds rows of that table is
// refused the same way.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/bounded_read.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/held_reads.h"
#include "platform/db/query.h"
#include "platform/db/sqlite_statements.h"
#include "platform/debug_check.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {

// Reaches into a query's state to break a cache's rule.
struct QueryTestAccess {
  using State = Query::State;
  static Query::State& StateOf(Query& q) { return q.Own(); }

  // Two kept places of a statement's parameters swapped.
  static void SwapPlaces(Query& q) {
    ParamSlots& slots = StateOf(q).paramSlots;
    auto* places = const_cast<const Value**>(slots.data());
    std::swap(places[0], places[1]);
  }
  // A second parameter spelled as the first: a guess at it is no longer
  // the entry a search finds.
  static void SpellSecondAsFirst(Query& q) {
    QueryParams& params = StateOf(q).params;
    params.spelled_[1] = params.spelled_[0];
  }
  // A result's second name made equal to its first while its tag still
  // says the names are distinct.
  static void NameSecondAsFirst(Query& q) {
    ResultSet& result = StateOf(q).result;
    ColumnNames::List changed = result.names;
    changed[1] = changed[0];
    result.names = std::move(changed);
  }
  // The statements kept for the text replaced by those of another text.
  static void KeepStatementsOf(Query& q, const std::string& other) {
    StateOf(q).statements = q.GetDatabase()->Translate(other);
  }
  // The first parameter's name in the state a query gave back changed
  // under its spelling; answers the state, whose name Rename puts back.
  static Query::State* MisnameFirstGivenBack(Database& db, const std::string& text) {
    Query::State* given = nullptr;
    {
      Query q(db);
      q.SetSQL(text);
      q.SetParam("r", 1);
      given = &StateOf(q);
    }
    Rename(*given, "x");
    return given;
  }
  static void Rename(Query::State& state, const std::string& name) { state.params.at_[0]->first = name; }
  // The state a query gave back to the thread's spares, changed afterwards
  // (a query that still wrote into it).
  static void SpoilGivenBack(Database& db) {
    Query::State* given = nullptr;
    {
      Query q(db);
      q.SetSQL("SELECT 1 AS a");
      given = &StateOf(q);
    }
    given->params.count_ = given->params.at_.empty() ? 0 : 1;
    given->result.hasRows = true;
  }
};

// Reaches into a SQLite connection's statements to break their rules.
struct SqliteTestAccess {
  // The kept statement of a query's (single) statement.
  static SqliteStatement& Kept(Database& db, const std::string& text) {
    SqliteStatements* statements = SqliteStatementsOf(db.Conn());
    SqliteStatement* kept = statements->cache_.Find(db.Translate(text)->front().sql);
    if (kept == nullptr) throw std::logic_error("not kept: " + text);
    return *kept;
  }
  static void SwapStatements(SqliteStatement& a, SqliteStatement& b) { std::swap(a.stmt_, b.stmt_); }
  static void MarkBusy(SqliteStatement& s, bool busy) { s.busy_ = busy; }
  static void RenameFirstColumn(SqliteStatement& s, const std::string& name) {
    ColumnNames::List changed = s.names_;
    changed.at(0) = name;
    s.names_ = std::move(changed);
  }
  static std::string& FirstText(SqliteStatement& s) { return s.texts_.at(0); }
};

// Breaks the temporary-table flag's rule.
struct ConnectionTestAccess {
  static void ForgetTempTables(Connection& c) { c.ForgetTempTables(); }
};

namespace {

class CacheRules : public kalvex::testing::DbTest {
 protected:
  void SetUp() override {
    if (!kDebugChecks) GTEST_SKIP() << "the rules are checked in Debug builds only";
    DbTest::SetUp();
    if (IsSkipped()) return;  // no PostgreSQL cluster
    Data().ExecSQL("CREATE TABLE regel (RecNo INTEGER PRIMARY KEY, Name VARCHAR(40), Zahl INTEGER)");
    Data().ExecSQL("INSERT INTO regel (RecNo, Name, Zahl) VALUES (1, 'eins', 10)");
    Data().ExecSQL("INSERT INTO regel (RecNo, Name, Zahl) VALUES (2, 'zwei', 20)");
  }
  void TearDown() override {
    held_reads::Clear();
    if (kDebugChecks) DbTest::TearDown();
  }
  // Every case here breaks a rule on purpose and watches the check fire.
  RuleThrowScope breaksRules_;
};

// Each broken rule, and the use that must catch it.
TEST_P(CacheRules, ABrokenRuleIsCaughtAtTheNextUse) {
  struct Case {
    const char* rule;
    std::function<void(Query&)> prepare;  // runs the query once and breaks the rule
    std::function<void(Query&)> use;
    std::function<void()> mend = {};  // what later queries of the thread would meet
  };
  const char* byTwo = "SELECT Name FROM regel WHERE RecNo = :r AND Zahl = :z";
  QueryTestAccess::State* misnamed = nullptr;
  const Case cases[] = {
      {"ParamSlots",
       [&](Query& q) {
         q.SetSQL(byTwo);
         q.SetParam("r", 1).SetParam("z", 10);
         q.Open();
         QueryTestAccess::SwapPlaces(q);
       },
       [](Query& q) { q.Open(); }},
      {"ParamGuess",
       [](Query& q) {
         q.SetParam("a", 1).SetParam("b", 2);
         q.ParamByName("a");  // the guess goes on to the second parameter
         QueryTestAccess::SpellSecondAsFirst(q);
       },
       [](Query& q) { q.ParamByName("a"); }},
      {"FieldGuess",
       [](Query& q) {
         q.SetSQL("SELECT Name, Zahl FROM regel ORDER BY RecNo");
         q.Open();
         q.FieldByName("Name");  // the guess goes on to the second field
         QueryTestAccess::NameSecondAsFirst(q);
       },
       [](Query& q) { q.FieldByName("Name"); }},
      {"ParamGuess, first parameter again",
       [&](Query& q) {
         misnamed = QueryTestAccess::MisnameFirstGivenBack(Data(), byTwo);
         q.SetSQL(byTwo);  // takes the state given back
       },
       [](Query& q) { q.SetParam("r", 1); },
       [&] { QueryTestAccess::Rename(*misnamed, "r"); }},
      {"translation",
       [&](Query& q) {
         q.SetSQL(byTwo);
         q.SetParam("r", 1).SetParam("z", 10);
         q.Open();
         QueryTestAccess::KeepStatementsOf(q, "DELETE FROM regel WHERE RecNo = :r AND Zahl = :z");
       },
       [](Query& q) { q.Open(); }},
  };
  for (const Case& c : cases) {
    Query q(Data());
    c.prepare(q);
    EXPECT_THROW(c.use(q), RuleBroken) << c.rule;
    if (c.mend) c.mend();
  }
  // Nothing was deleted through the forged statements.
  EXPECT_EQ(Data().Conn().GetEngine(), GetEngine());
  Query count(Data());
  count.SetSQL("SELECT COUNT(*) AS n FROM regel");
  count.Open();
  EXPECT_EQ(count.AsInt("n"), 2);
}

// The engine's caches: each broken rule, and the use that must catch it.
TEST_P(CacheRules, ABrokenRuleOfAnEngineCacheIsCaughtAtTheNextUse) {
  struct Case {
    const char* rule;
    bool sqliteOnly;
    std::function<void()> prepare;  // breaks the rule
    std::function<void()> use;
    std::function<void()> mend;  // what later statements of the connection would meet
  };
  const auto run = [&](const std::string& text) {
    Query q(Data());
    q.SetSQL(text);
    q.SetParam("r", 1);
    q.Open();
    return q.RecordCount();
  };
  const std::string byKey = "SELECT Name FROM regel WHERE RecNo = :r";
  const std::string byOther = "SELECT Zahl FROM regel WHERE RecNo = :r";
  const std::string byName = "SELECT RecNo FROM regel WHERE Name >= :n ORDER BY RecNo";
  bool overwriteText = false;
  const auto kept = [&](const std::string& text) -> SqliteStatement& { return SqliteTestAccess::Kept(Data(), text); };
  const Case cases[] = {
      {"SqliteStatements, text", true,
       [&] {
         run(byKey);
         run(byOther);
         SqliteTestAccess::SwapStatements(kept(byKey), kept(byOther));
       },
       [&] { run(byKey); }, [&] { SqliteTestAccess::SwapStatements(kept(byKey), kept(byOther)); }},
      {"SqliteStatements, busy", true,
       [&] {
         run(byKey);
         SqliteTestAccess::MarkBusy(kept(byKey), true);
       },
       [&] { run(byKey); }, [&] { SqliteTestAccess::MarkBusy(kept(byKey), false); }},
      {"SqliteStatement, description", true,
       [&] {
         run(byKey);
         SqliteTestAccess::RenameFirstColumn(kept(byKey), "Nachname");
       },
       [&] { run(byKey); }, [&] { SqliteTestAccess::RenameFirstColumn(kept(byKey), "Name"); }},
      {"SqliteStatement, bound text", true, [&] { overwriteText = true; },
       [&] {
         // A statement the sink runs writes into the copy the read's text is bound from.
         const RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>&) {
           if (overwriteText) SqliteTestAccess::FirstText(kept(byName)) = "zzz";
         };
         Query q(Data());
         q.SetSQL(byName);
         q.SetParam("n", std::string("a"));
         BoundedReadScope bounded(sink);
         q.Open();
       },
       [&] { overwriteText = false; }},
      {"temporary-table flag", false,
       [&] {
         Data().ExecSQL("SELECT 1 AS a INTO ##flagge");
         ConnectionTestAccess::ForgetTempTables(Data().Conn());
       },
       [&] { Data().NeedsReset(); }, [&] { Data().ExecSQL("DROP TABLE ##flagge"); }},
  };
  for (const Case& c : cases) {
    if (c.sqliteOnly && IsPg()) continue;
    c.prepare();
    EXPECT_THROW(c.use(), RuleBroken) << c.rule;
    c.mend();
    EXPECT_NO_THROW(c.use()) << c.rule << ": mended";
  }
}

// A spare state changed after its query gave it back is refused by the
// next query that takes it.
TEST_P(CacheRules, ASpareStateChangedAfterItWasGivenBackIsRefused) {
  QueryTestAccess::SpoilGivenBack(Data());
  Query next(Data());
  EXPECT_THROW(next.SetSQL("SELECT 1 AS a"), RuleBroken);
}

// While a reader on the thread holds rows of a table, a write to that table
// on the thread is refused, naming it; reads, other tables and writes after
// the rows are let go pass.
TEST_P(CacheRules, AWriteToATableWhoseRowsAreHeldIsRefused) {
  Data().ExecSQL("CREATE TABLE andere (RecNo INTEGER PRIMARY KEY)");
  Data().ExecSQL("SELECT * INTO ##gehalten FROM regel");
  held_reads::Note(Data().Conn(), "SELECT Name FROM regel WHERE RecNo = :r");
  held_reads::Note(Data().Conn(), "SELECT RecNo FROM ##gehalten ORDER BY RecNo");
  struct Case {
    const char* sql;
    const char* refusedTable;  // null: runs
  };
  const Case cases[] = {
      {"UPDATE regel SET Zahl = 11 WHERE RecNo = 1", "regel"},
      {"INSERT INTO regel (RecNo, Name, Zahl) VALUES (3, 'drei', 30)", "regel"},
      {"delete from REGEL where RecNo = 2", "regel"},
      {"DELETE FROM ##gehalten", "kxm_gehalten"},
      {"SELECT Name FROM regel WHERE RecNo = 1", nullptr},
      {"INSERT INTO andere (RecNo) VALUES (1)", nullptr},
  };
  for (const Case& c : cases) {
    if (c.refusedTable == nullptr) {
      EXPECT_NO_THROW(Data().ExecSQL(c.sql)) << c.sql;
      continue;
    }
    try {
      Data().ExecSQL(c.sql);
      ADD_FAILURE() << "not refused: " << c.sql;
    } catch (const RuleBroken& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("table ") + c.refusedTable), std::string::npos) << e.what();
    }
  }
  // Another connection writes as another program would.
  auto other = NewSession();
  EXPECT_NO_THROW(other->OpenDatabase(Alias("kalvex_data")).ExecSQL("UPDATE regel SET Zahl = 12 WHERE RecNo = 1"));
  held_reads::Clear();
  EXPECT_NO_THROW(Data().ExecSQL("UPDATE regel SET Zahl = 11 WHERE RecNo = 1"));
}

KALVEX_INSTANTIATE_DB_TEST(CacheRules);

// The table a statement writes, as the check reads it.
TEST(HeldReads, FindTheTableAStatementWrites) {
  struct Case {
    const char* sql;
    const char* table;
  };
  const Case cases[] = {
      {"INSERT INTO tbl_buchung (MitID) VALUES ($1)", "tbl_buchung"},
      {"  insert or replace into \"Tbl_X\" VALUES (1)", "tbl_x"},
      {"UPDATE main.tbl_mit SET Name = ?1", "tbl_mit"},
      {"UPDATE OR IGNORE tbl_mit SET Name = ?1", "tbl_mit"},
      {"DELETE FROM kxm_mitsel", "kxm_mitsel"},
      {"SELECT * FROM tbl_mit", ""},
      {"CREATE TABLE tbl_neu (a INTEGER)", ""},
      {"DELETE tbl_mit", ""},
  };
  for (const Case& c : cases) {
    std::string buffer;
    EXPECT_EQ(held_reads::WrittenTable(c.sql, buffer), c.table) << c.sql;
  }
}

}  // namespace
}  // namespace kalvex::db
