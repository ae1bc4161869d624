/*
 * Prepares the data and add-on databases for tests that run against the schema's tables, and wraps
 * short inserts and reads around them. SetUp hands over the table-making callback before it calls
 * the base SetUp, and the tests' helpers then work on the finished tables. The Add helpers write
 * through Exec on the data database and then ask that same database for its last insert id, so no
 * other insert may come between the two steps. Values are bound by position under the generated
 * names p0, p1 and so on.
 */
#include "tests/schema/sql/production_fixture.h"

#include <chrono>
#include <thread>

#include "platform/datetime.h"
#include "schema/drivers.h"
#include "schema/parts.h"

namespace kalvex::testing {

namespace {

// The parts in their order, each on its database, as the schema tool goes.
void CreateDataAndAddonTables(TestDatabases& dbs) {
  // System parts match neither condition and are passed over, so a test that needs their tables
  // has to create them itself.
  for (const schema::SchemaPart* part : schema::AllParts()) {
    if (part->database == schema::DatabaseId::Data) schema::CreateOrUpdateTables(*part, dbs.data);
    if (part->database == schema::DatabaseId::Addon) schema::CreateOrUpdateTables(*part, dbs.addon);
  }
}

}  // namespace

void ProductionDbTest::SetUp() {
  StartWithTables(&CreateDataAndAddonTables);
  DbTest::SetUp();
}

std::int64_t ProductionDbTest::Exec(db::Database& database, const std::string& sql, const std::vector<Value>& params) {
  db::Query q(database);
  q.SetSQL(sql);
  for (std::size_t i = 0; i < params.size(); ++i) q.SetParam("p" + std::to_string(i), params[i]);
  return q.ExecSQL();
}

Value ProductionDbTest::Scalar(const std::string& sql, const std::vector<Value>& params) {
  db::Query q(Data());
  q.SetSQL(sql);
  for (std::size_t i = 0; i < params.size(); ++i) q.SetParam("p" + std::to_string(i), params[i]);
  q.Open();
  // A missing row and a stored NULL look the same to the caller.
  return q.Eof() ? Value() : q.Field(0);
}

std::int64_t ProductionDbTest::AddLevel(int nummer) {
  Exec("INSERT INTO tbl_stamm_ebene (Nummer, Bezeichnung) VALUES (:p0, :p1)",
       {Value(nummer), Value("Ebene " + std::to_string(nummer))});
  return Data().LastInsertId();
}

std::int64_t ProductionDbTest::AddRoot(const std::string& name) {
  // Left 1 and right 2 leave no number between them, which in a nested set is a root without
  // descendants.
  Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, Set_LFT, Set_RGT) VALUES ('0', :p0, 0, 1, 2)",
       {Value(name)});
  return Data().LastInsertId();
}

std::int64_t ProductionDbTest::AddNode(const std::string& nummer, std::int64_t ebeneID, std::int64_t ownerID,
                                       const std::string& name) {
  // Set_LFT and Set_RGT are not written here, so a test reads through BoundsOf what the database
  // made of them.
  Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES (:p0, :p1, :p2, :p3)",
       {Value(nummer), Value(name.empty() ? "Knoten " + nummer : name), Value(ebeneID), Value(ownerID)});
  return Data().LastInsertId();
}

Bounds ProductionDbTest::BoundsOf(std::int64_t recNo) {
  db::Query q(Data());
  q.SetSQL("SELECT Set_LFT, Set_RGT FROM tbl_proj_level WHERE RecNo = :p0");
  q.SetParam("p0", Value(recNo));
  q.Open();
  Bounds b;
  if (q.Eof()) return b;
  // Each side is filled on its own, so a row with just one bound set stays recognisable.
  if (!q.Field(0).IsNull()) b.lft = q.Field(0).AsInt64();
  if (!q.Field(1).IsNull()) b.rgt = q.Field(1).AsInt64();
  return b;
}

std::int64_t ProductionDbTest::AddBooking(std::int64_t projID, int minute) {
  // Employee, day and hour are fixed, so a second booking on the same order needs another minute,
  // or the table's key refuses it.
  Exec("INSERT INTO tbl_zeit_bde (MitID, Datum, Zeit, Art, ProjID) VALUES (1, :p0, :p1, 65, :p2)",
       {Value::Date(EncodeDate(2026, 3, 2)), Value::Time(EncodeTime(8, minute, 0, 0)), Value(projID)});
  return Data().LastInsertId();
}

double ProductionDbTest::LastChangeOf(std::int64_t recNo) {
  return Scalar("SELECT LastChangeTime FROM tbl_proj_level WHERE RecNo = :p0", {Value(recNo)}).AsDateTime();
}

void ProductionDbTest::Tick() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

}  // namespace kalvex::testing
