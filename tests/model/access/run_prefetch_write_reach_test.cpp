// The held rows' write guard follows the schema's triggers: a write that
// reaches a held table through a cascade is refused as a write to the held
// table itself would be, and the reach it knows is the one the schema's
// databases hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/access/run_prefetch.h"
#include "model/access/run_prefetch_write_reach.h"
#include "platform/db/held_reads.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/debug_check.h"
#include "schema/drivers.h"
#include "tests/support/db_fixture.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {
namespace {

using run_prefetch_detail::WriteReachOf;

// A reach is followed to any depth, by the verb of each write: a delete
// of the grandparent reaches both tables below, an update only what its
// own triggers write, an insert nothing beyond its own table.
TEST(WriteReach, FollowsEachWriteThroughTheTriggersItFires) {
  const std::vector<std::string> triggers = {
      "CREATE TRIGGER a_del AFTER DELETE ON a\nBEGIN\n  DELETE FROM b WHERE AID = OLD.RecNo;\nEND",
      "CREATE TRIGGER b_del AFTER DELETE ON b WHEN OLD.RecNo IS NOT NULL\nBEGIN\n  DELETE FROM c WHERE BID = "
      "OLD.RecNo;\nEND",
      "CREATE TRIGGER a_upd AFTER UPDATE OF RecNo ON a WHEN OLD.RecNo IS NOT NEW.RecNo\nBEGIN\n"
      "  INSERT INTO guard (tbl) VALUES ('a');\n  UPDATE b SET AID = NEW.RecNo WHERE AID = OLD.RecNo;\n"
      "  DELETE FROM guard WHERE tbl = 'a';\nEND",
      "CREATE TRIGGER a_ins AFTER INSERT ON a\nBEGIN\n  UPDATE a SET Rev = 0 WHERE rowid = NEW.rowid;\nEND",
  };
  const db::held_reads::WriteReach reach = WriteReachOf(triggers);
  EXPECT_EQ(reach.at("delete a"), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(reach.at("delete b"), (std::vector<std::string>{"c"}));
  EXPECT_EQ(reach.at("update a"), (std::vector<std::string>{"b", "guard"}));
  EXPECT_EQ(reach.count("insert a"), 0U);  // only its own table
  EXPECT_EQ(reach.count("update b"), 0U);
}

class WriteReachTest : public DbTest {
 protected:
  void TearDown() override {
    CloseRunPrefetch();
    db::SetThreadMainDatabase(nullptr);
    DbTest::TearDown();
  }

  int Count(const std::string& sql) {
    db::Query q(Data());
    q.SetSQL(sql);
    q.Open();
    return q.AsInt("n");
  }
};

// The evaluation run holds a profile's entries; deleting the profile would
// empty them through the reference's cascade. Refused, naming both tables,
// before anything is deleted; an insert into the parent reaches no entry
// and runs; once the rows are let go the delete cascades.
TEST_P(WriteReachTest, ADeleteOfTheParentOfAHeldTableIsRefused) {
  if (!kDebugChecks) GTEST_SKIP() << "checked in Debug builds only";
  CreateSchemaTables(Data(), {"tbl_bewprofil", "tbl_bewprof_entry"});
  schema::UpdateReferences(schema::DatabaseId::Data, Data(), true);
  Data().ExecSQL("INSERT INTO tbl_bewprofil (RecNo, Nummer) VALUES (1, 'P1')");
  Data().ExecSQL("INSERT INTO tbl_bewprof_entry (RecNo, ProfID, Typ) VALUES (1, 1, 0)");
  db::SetThreadMainDatabase(&Data());

  const RuleThrowScope breaksTheRule;
  OpenRunPrefetch();
  db::held_reads::Note(Data().Conn(), "SELECT Von, Bis FROM tbl_bewprof_entry WHERE ProfID = :ProfID");
  try {
    Data().ExecSQL("DELETE FROM tbl_bewprofil WHERE RecNo = 1");
    ADD_FAILURE() << "a delete that empties a held table ran";
  } catch (const RuleBroken& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("table tbl_bewprofil"), std::string::npos) << what;
    EXPECT_NE(what.find("table tbl_bewprof_entry"), std::string::npos) << what;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) AS n FROM tbl_bewprof_entry"), 1);
  EXPECT_NO_THROW(Data().ExecSQL("INSERT INTO tbl_bewprofil (RecNo, Nummer) VALUES (2, 'P2')"));
  CloseRunPrefetch();
  Data().ExecSQL("DELETE FROM tbl_bewprofil WHERE RecNo = 1");
  EXPECT_EQ(Count("SELECT COUNT(*) AS n FROM tbl_bewprof_entry"), 0);
}

// The triggers the reach is derived from are those a database made by the
// schema holds, no more and no fewer (SQLite's names; PostgreSQL holds the
// same triggers under its own names, with functions).
TEST_P(WriteReachTest, TheDerivedTriggersAreTheOnesTheSchemaMakes) {
  if (IsPg()) GTEST_SKIP() << "the reach is read in SQLite's form";
  CreatePartTables(Sys(), schema::DatabaseId::System);
  CreatePartTables(Data(), schema::DatabaseId::Data);
  CreatePartTables(Addon(), schema::DatabaseId::Addon);
  std::set<std::string> held;
  for (db::Database* database : {&Sys(), &Data(), &Addon()}) {
    db::Query q(*database);
    q.SetSQL("SELECT name AS n FROM sqlite_master WHERE type = 'trigger'");
    for (q.Open(); !q.Eof(); q.Next()) held.insert(db::AsciiLower(q.AsString("n")));
  }
  std::set<std::string> derived;
  for (const std::string& trigger : run_prefetch_detail::SchemaTriggerStatements()) {
    const std::size_t from = trigger.find_first_not_of(' ', std::string("CREATE TRIGGER ").size());
    derived.insert(db::AsciiLower(trigger.substr(from, trigger.find_first_of(" \n", from) - from)));
  }
  EXPECT_EQ(derived, held);
}

KALVEX_INSTANTIATE_DB_TEST(WriteReachTest);

}  // namespace
}  // namespace kalvex::testing
