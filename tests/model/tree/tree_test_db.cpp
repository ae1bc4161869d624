/*
 * Gives each tree test a filled data database and short helpers to write and read it. SetUp hands
 * over the table maker, lets the base fixture start, then points the thread's main database and
 * the global state at this test; TearDown takes that back in reverse before the base fixture ends.
 * The Add helpers go through Insert and Exec, while the readers open their own query, so all of
 * them work on Data(). BuildStandardTree calls the Add helpers from the root downwards, because a
 * node needs its owner's key.
 */
#include "tests/model/tree/tree_test_db.h"

#include <chrono>
#include <thread>

#include "model/settings/benutzer.h"
#include "common/base/global_state.h"
#include "model/settings/settings_bde.h"
#include "model/tree/selection.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "schema/parts.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

namespace {

void CreateDataTables(TestDatabases& dbs) { CreatePartTables(dbs.data, schema::DatabaseId::Data); }

}  // namespace

void TreeDbTest::SetUp() {
  StartWithTables(&CreateDataTables);
  DbTest::SetUp();
  // The base SetUp can skip the test, and its return ends only that function. Without this check
  // the lines below would go on to use Data() in a skipped test.
  if (IsSkipped()) return;
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
  // These globals outlive a single test, so they are reset here and again in TearDown; otherwise
  // the settings or user of one test would reach the next.
  GlobalSettings_BDE.Clear();
  CurrentBenutzer.UserID = 0;
}

void TreeDbTest::TearDown() {
  // Comes first, while Data() is still the thread's main database and DBConnected is still true.
  ReleaseSelectionTables();
  GlobalSettings_BDE.Clear();
  CurrentBenutzer.UserID = 0;
  DBConnected = false;
  db::SetThreadMainDatabase(nullptr);
  DbTest::TearDown();
}

std::int64_t TreeDbTest::Exec(const std::string& sql, const std::vector<Value>& params) {
  db::Query q(Data());
  q.SetSQL(sql);
  // The position makes the name: params[0] is bound to :p0, params[1] to :p1. The SQL text must
  // number its parameters from 0 in the same order.
  for (std::size_t i = 0; i < params.size(); ++i) q.SetParam("p" + std::to_string(i), params[i]);
  return q.ExecSQL();
}

Value TreeDbTest::Scalar(const std::string& sql, const std::vector<Value>& params) {
  db::Query q(Data());
  q.SetSQL(sql);
  for (std::size_t i = 0; i < params.size(); ++i) q.SetParam("p" + std::to_string(i), params[i]);
  q.Open();
  // A row whose first column is NULL gives the same answer as no row at all.
  return q.Eof() ? Value() : q.Field(0);
}

std::int64_t TreeDbTest::Insert(const std::string& table,
                                std::initializer_list<std::pair<const char*, Value>> columns) {
  std::string names;
  std::string values;
  std::vector<Value> params;
  for (const auto& c : columns) {
    names += (names.empty() ? "" : ", ") + std::string(c.first);
    // The size before push_back is the index of this value, so the push must stay last. Columns
    // Nummer and Bezeichnung give "Nummer, Bezeichnung" and ":p0, :p1".
    values += (values.empty() ? ":p" : ", :p") + std::to_string(params.size());
    params.push_back(c.second);
  }
  // Only the values are bound; table and column names go into the text as they are.
  Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")", params);
  return Data().LastInsertId();
}

std::int32_t TreeDbTest::AddLevel(int nummer) {
  return static_cast<std::int32_t>(
      Insert("tbl_stamm_ebene", {{"Nummer", nummer}, {"Bezeichnung", "Ebene " + std::to_string(nummer)}}));
}

// The root has no owner, so it is written with its own bounds: 1 and 2 enclose nothing yet.
// AddNode leaves the bounds out.
std::int32_t TreeDbTest::AddRoot() {
  return static_cast<std::int32_t>(Insert("tbl_proj_level", {{"Nummer", "0"},
                                                             {"Bezeichnung", "<Alle Projekte>"},
                                                             {"EbeneID", 0},
                                                             {"Set_LFT", 1},
                                                             {"Set_RGT", 2}}));
}

std::int32_t TreeDbTest::AddNode(const std::string& nummer, std::int32_t ebeneID, std::int32_t ownerID, int opos,
                                 int status) {
  return static_cast<std::int32_t>(Insert("tbl_proj_level", {{"Nummer", nummer},
                                                             {"Bezeichnung", "Knoten " + nummer},
                                                             {"EbeneID", ebeneID},
                                                             {"OwnerID", ownerID},
                                                             {"OPos", opos},
                                                             {"Status", status}}));
}

// A missing node answers {0, 0}, which cannot be mistaken for the root's bounds, since those start
// at 1.
std::pair<std::int64_t, std::int64_t> TreeDbTest::BoundsOf(std::int32_t recNo) {
  db::Query q(Data());
  q.SetSQL("SELECT Set_LFT, Set_RGT FROM tbl_proj_level WHERE RecNo = :p0");
  q.SetParam("p0", recNo);
  q.Open();
  if (q.Eof()) return {0, 0};
  return {q.AsInt64("Set_LFT"), q.AsInt64("Set_RGT")};
}

void TreeDbTest::AddBookingBDE(std::int32_t mitID, std::int32_t projID, const tObDate& datum, int hour, int minute) {
  // Art holds the character's code as a number, so 'A' is stored as 65. Day and time of day go
  // into separate columns.
  Insert("tbl_zeit_bde", {{"MitID", mitID},
                          {"Datum", Value::Date(datum.GetDateTime())},
                          {"Zeit", Value::Time(EncodeTime(hour, minute, 0, 0))},
                          {"Art", static_cast<std::int32_t>('A')},
                          {"ProjID", projID}});
}

void TreeDbTest::AddStdNachweis(std::int32_t mitID, std::int32_t projID, const tObDate& datum) {
  Insert("tbl_stdnachweis", {{"MitID", mitID},
                             {"Datum", Value::Date(datum.GetDateTime())},
                             {"Stunden", 1.5},
                             {"ProjID", projID}});
}

void TreeDbTest::AddBookingRess(std::int32_t ressID, std::int32_t projID, const tObDate& datum, int hour, int minute,
                                char art, double seconds) {
  // The time is a fraction of a day, worked out here so that seconds may have decimals: 6:00 gives
  // 21600 / 86400 = 0.25. Nothing is range-checked, and hour 24 would give 1.0.
  const double time = (hour * 3600 + minute * 60 + seconds) / 86400.0;
  Insert("tbl_zeit_ress", {{"RessID", ressID},
                           {"Datum", Value::Date(datum.GetDateTime())},
                           {"Zeit", Value::Time(time)},
                           {"Art", static_cast<std::int32_t>(art)},
                           {"ProjID", projID}});
}

std::vector<std::pair<std::int32_t, std::int32_t>> TreeDbTest::ProjSel() {
  db::Query q(Data());
  q.SetSQL("SELECT RecNo, iSortOrder FROM ##projsel ORDER BY iSortOrder");
  q.Open();
  std::vector<std::pair<std::int32_t, std::int32_t>> rows;
  for (; !q.Eof(); q.Next()) rows.emplace_back(q.AsInt("RecNo"), q.AsInt("iSortOrder"));
  return rows;
}

std::vector<std::int32_t> TreeDbTest::SelRecNos(const std::string& table) {
  db::Query q(Data());
  // The table needs the columns RecNo and iSortOrder. Rows with equal iSortOrder come in no fixed
  // order.
  q.SetSQL("SELECT RecNo FROM " + table + " ORDER BY iSortOrder");
  q.Open();
  std::vector<std::int32_t> rows;
  for (; !q.Eof(); q.Next()) rows.push_back(q.AsInt("RecNo"));
  return rows;
}

StandardTree TreeDbTest::BuildStandardTree() {
  StandardTree s;
  // Starts at 1 so that the index equals the level's number; level[0] stays 0.
  for (int n = 1; n <= 4; ++n) s.level[n] = AddLevel(n);
  s.root = AddRoot();
  s.t = AddNode("T", s.level[1], s.root, 1);
  s.x = AddNode("X", s.level[2], s.t, 1);
  s.n = AddNode("N", s.level[3], s.x, 1);
  // N1 is added before N2 but has the higher OPos, so order of insertion and order by OPos differ.
  // Eight nodes use bounds 1 to 16: N opens at 4, its two children take 5 to 8, and it closes at
  // 9.
  s.n1 = AddNode("N1", s.level[4], s.n, 2);
  s.n2 = AddNode("N2", s.level[4], s.n, 1);
  s.b = AddNode("B", s.level[1], s.root, 2);
  s.b1 = AddNode("B1", s.level[2], s.b, 1);
  return s;
}

void TreeDbTest::Tick() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

}  // namespace kalvex::testing
