// What is kept for a database or a connection beyond one call is kept by
// an identity that no later one is given, on both engines: a memory table
// of a freed database is not the table of a database made at its address,
// and one whose connection was closed or reset is made again at its next
// use. Connection parameters compare by every field.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection_params.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "tests/support/db_fixture.h"
#include "tests/support/reused_place.h"

namespace kalvex::db {
namespace {

MemTableDef PickDef() {
  return {"##pick",
          {{"RecNo", MemField::Type::Integer, 0}, {"iSortOrder", MemField::Type::Integer, 0}},
          {{"idx_RecNo", {"RecNo"}, true, false}},
          ""};
}

class ObjectIdentity : public kalvex::testing::DbTest {};

TEST_P(ObjectIdentity, ATableKeptForAFreedDatabaseIsNotTheTableOfOneMadeAtItsAddress) {
  kalvex::testing::ReusedDatabasePlace place;
  Database& first = place.MakeOpen(Main(), Alias("kalvex_data"));
  std::unique_ptr<MemTable> kept;
  ASSERT_TRUE(MemTableFor(kept, first, PickDef).Append({Value(1), Value(1)}));
  const MemTable* const firstTable = kept.get();
  const Database* const firstAddress = &first;

  Database& second = place.MakeOpen(Main(), Alias("kalvex_data"));
  ASSERT_EQ(&second, firstAddress);
  EXPECT_NE(second.Serial(), 0u);
  EXPECT_FALSE(kept->IsOn(second));
  EXPECT_THROW(kept->Append({Value(2), Value(2)}), DbError);  // its database is gone: no statement
  EXPECT_NO_THROW(kept->Close());

  MemTable& table = MemTableFor(kept, second, PickDef);
  EXPECT_NE(&table, firstTable);
  EXPECT_TRUE(table.Append({Value(2), Value(2)}));
  EXPECT_EQ(table.RecordCount(), 1);
}

TEST_P(ObjectIdentity, ATableWhoseConnectionWasClosedOrResetIsMadeAgain) {
  const std::vector<std::pair<const char*, std::function<void(Database&)>>> cases = {
      {"reopened", [](Database& db) { db.Close(); db.Open(); }},
      {"reset as a session given back", [](Database& db) { db.DropTemporaryTables(); }},
  };
  for (const auto& [what, end] : cases) {
    SCOPED_TRACE(what);
    MemTable table(Data(), PickDef());
    table.Open();
    ASSERT_TRUE(table.Append({Value(1), Value(1)}));
    end(Data());
    EXPECT_FALSE(table.Active());
    EXPECT_TRUE(table.Append({Value(1), Value(1)}));  // the old row went with the table
    EXPECT_EQ(table.RecordCount(), 1);
    table.Close();
    EXPECT_FALSE(Data().TableExists(table.TableName()));
  }
}

KALVEX_INSTANTIATE_DB_TEST(ObjectIdentity);

TEST(ConnectionParamsCompare, EveryFieldTakesPart) {
  const std::vector<std::pair<const char*, std::function<void(ConnectionParams&)>>> changes = {
      {"engine", [](ConnectionParams& p) { p.engine = Engine::PostgreSQL; }},
      {"database", [](ConnectionParams& p) { p.database = "other"; }},
      {"folder", [](ConnectionParams& p) { p.folder = "/elsewhere"; }},
      {"createIfMissing", [](ConnectionParams& p) { p.createIfMissing = true; }},
      {"host", [](ConnectionParams& p) { p.host = "127.0.0.2"; }},
      {"port", [](ConnectionParams& p) { p.port = 5433; }},
      {"socketDir", [](ConnectionParams& p) { p.socketDir = "/tmp"; }},
      {"user", [](ConnectionParams& p) { p.user = "someone"; }},
      {"sslMode", [](ConnectionParams& p) { p.sslMode = "require"; }},
      {"passFile", [](ConnectionParams& p) { p.passFile = "/tmp/pass"; }},
      {"timeoutMs", [](ConnectionParams& p) { p.timeoutMs = 1; }},
      {"lostConnectionMs", [](ConnectionParams& p) { p.lostConnectionMs = 1; }},
      {"exclusive", [](ConnectionParams& p) { p.exclusive = true; }},
  };
  const ConnectionParams base;
  EXPECT_TRUE(base == ConnectionParams());
  for (const auto& [field, change] : changes) {
    ConnectionParams other = base;
    change(other);
    EXPECT_FALSE(base == other) << field;
  }
}

}  // namespace
}  // namespace kalvex::db
