/*
 * Keeps the tables of selected employees and resources, and settles for which employees a
 * supervisor may decide. The database argument picks the table: null or the thread's main database
 * leads to the shared accessors, another database to a slot held per thread.
 * SelectMitOfVorgesetzter fills the employee table with a supervisor's staff and, on request, the
 * staff of absent supervisors he deputises for. DecidesFor applies the same rule to a single
 * employee, whether named directly or through a request, without touching the tables.
 */
#include "model/tree/mit_selection.h"

#include <exception>
#include <memory>
#include <string>

#include "common/data/datamodules.h"
#include "model/access/model_database.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

bool IsThreadMain(db::Database* db) { return db == nullptr || db == db::MainDatabase(); }

// A selection table on a database other than the thread's main one; the
// one held for another database before is dropped (Close leaves alone a
// database that is gone).
db::MemTable& ForeignTable(std::unique_ptr<db::MemTable>& slot, db::Database& db, db::MemTableDef (*def)()) {
  if (slot && !slot->IsOn(db)) {
    try {
      // A failure to close the old table must not keep the caller from the table on the new
      // database.
      slot->Close();
    } catch (const db::DbError&) {
    }
  }
  return db::MemTableFor(slot, db, def);
}

// One slot per thread, so a thread holds one foreign employee table at a time: asking for database
// B after A closes the selection on A.
std::unique_ptr<db::MemTable>& ForeignMit() {
  thread_local std::unique_ptr<db::MemTable> table;
  return table;
}

// A slot apart from the employees', so changing the database of one selection leaves the other
// alone.
std::unique_ptr<db::MemTable>& ForeignRess() {
  thread_local std::unique_ptr<db::MemTable> table;
  return table;
}

db::MemTable& RessSelTableOf(db::Database* db) {
  return IsThreadMain(db) ? RessSelTable() : ForeignTable(ForeignRess(), *db, memdefs::RessSel);
}

// The index makes the rows come in selection order. The answer is true or an exception, since
// errors are not caught here.
bool OpenTable(db::MemTable& table) {
  table.Open();
  table.SetIndex("idx_SortOrder");
  return true;
}

bool CloseTable(db::MemTable& table) {
  try {
    table.Close();
    return true;
  } catch (const db::DbError&) {
    // Only a database that is gone fails here, and its table went with it: nothing to log.
    return false;
  }
}

}  // namespace

db::MemTable& MitSelTableOf(db::Database* db) {
  return IsThreadMain(db) ? MitSelTable() : ForeignTable(ForeignMit(), *db, memdefs::MitSel);
}

bool OpenMitSelTable(db::Database* db) { return OpenTable(MitSelTableOf(db)); }
bool OpenRessSelTable(db::Database* db) { return OpenTable(RessSelTableOf(db)); }

// Null is refused here, although it stands for the main database when opening.
bool CloseMitSelTable(db::Database* db) { return db != nullptr && CloseTable(MitSelTableOf(db)); }
bool CloseRessSelTable(db::Database* db) { return db != nullptr && CloseTable(RessSelTableOf(db)); }
bool CloseProjSelTable(db::Database* db) {
  if (db == nullptr) return false;
  if (IsThreadMain(db)) return CloseTable(ProjSelTable());
  db::MemTable* priv = PrivateProjSel();
  // Closes the private table only if it lies on this database. Unlike the two closers above, this
  // neither asks for a new table nor displaces one held for another database.
  return priv != nullptr && priv->IsOn(*db) && CloseTable(*priv);
}

std::int32_t GetMitSelCount(db::Database* db) {
  try {
    db::MemTable& table = MitSelTableOf(db);
    table.Open();
    return static_cast<std::int32_t>(table.RecordCount());
  } catch (const std::exception& e) {
    // A selection that cannot be made holds nobody: 0, as an empty one.
    LogFailureByResult("GetMitSelCount", e);
    return 0;
  }
}

bool AddMitToSelection(std::int32_t mitID, db::Database* db) {
  db::MemTable& table = MitSelTableOf(db);
  OpenTable(table);
  // The old selection is dropped, so afterwards this employee is the only row, with sort number 1.
  table.Empty();
  return table.Append({Value(mitID), Value(1)});
}

bool SelectMitOfVorgesetzter(std::int32_t vorgID, bool withDeputies, db::Database* db) {
  db::MemTable& table = MitSelTableOf(db);
  OpenTable(table);
  table.Empty();
  std::int32_t count = 0;

  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo FROM tbl_mit");
  q.Add(" WHERE Vorgesetzter = :VorgID");
  q.Add(" ORDER BY " + q.GetDatabase()->GetDialect().GermanSortKey("Nachname") + ", RecNo");
  q.ParamByName("VorgID") = vorgID;
  q.Open();
  for (; !q.Eof(); q.Next()) table.Append({Value(q.AsInt("RecNo")), Value(++count)});

  if (withDeputies) {
    // Numbering goes on from the rows really in the table: after three own employees the first
    // deputy row gets 4.
    count = static_cast<std::int32_t>(table.RecordCount());
    db::Query d(ModelDatabase(db));
    d.Add("SELECT m1.RecNo,m1.Vorgesetzter FROM tbl_mit m1");
    d.Add(" WHERE m1.Vorgesetzter IS NOT NULL");
    d.Add(" AND ((SELECT Vertreter FROM tbl_mit m2 WHERE m2.RecNo=m1.Vorgesetzter) = :VorgID)");
    d.Add(" ORDER BY " + d.GetDatabase()->GetDialect().GermanSortKey("Nachname") + ", RecNo");
    d.ParamByName("VorgID") = vorgID;
    d.Open();
    tObDate today;
    today.SetToday();
    for (; !d.Eof(); d.Next()) {
      const std::int32_t supervisor = d.AsInt("Vorgesetzter");
      std::string until;
      // A negative answer means no absence today, so the supervisor decides himself and his staff
      // are left out. The test for 0 is needed because the query excludes only NULL.
      if (supervisor == 0 || GetAbwesenheitArtByDate(supervisor, today, until, 255, db) < 0) continue;
      // A refused row (already selected) uses no sort number.
      if (table.Append({Value(d.AsInt("RecNo")), Value(count + 1)})) ++count;
    }
  }
  return true;
}

namespace {

// The employee's supervisor and that supervisor's deputy; `employee` is the
// SQL that names the employee's RecNo.
void AddSupervisorOf(db::Query& q, const std::string& employee) {
  // The text in employee becomes part of the statement, so callers pass a parameter marker or a
  // sub-select and bind the number themselves. The left join keeps the row when the supervisor has
  // no record.
  q.Add("SELECT m1.Vorgesetzter, m2.Vertreter FROM tbl_mit m1");
  q.Add(" LEFT JOIN tbl_mit m2 ON (m2.RecNo = m1.Vorgesetzter)");
  q.Add(" WHERE m1.RecNo = " + employee);
}

bool DecidesFor(std::int32_t vorgID, db::Query& supervisorOf, db::Database* db) {
  supervisorOf.Open();
  if (supervisorOf.IsEmpty()) return false;
  const std::int32_t supervisor = supervisorOf.AsInt("Vorgesetzter");
  // Employee 12 has supervisor 5, whose deputy is 8: 5 gets true at once, 8 only while 5 is absent
  // today, 9 gets false. Callers must exclude a vorgID of 0, which would otherwise match a
  // supervisor of 0 here.
  if (supervisor == vorgID) return true;
  if (supervisor == 0 || supervisorOf.AsInt("Vertreter") != vorgID) return false;
  tObDate today;
  today.SetToday();
  std::string until;
  return GetAbwesenheitArtByDate(supervisor, today, until, 255, db) >= 0;
}

}  // namespace

bool IsMitOfVorgesetzter(std::int32_t vorgID, std::int32_t mitID, db::Database* db) {
  if (vorgID == 0 || mitID == 0) return false;
  db::Query q(ModelDatabase(db));
  AddSupervisorOf(q, ":MitID");
  q.ParamByName("MitID") = mitID;
  return DecidesFor(vorgID, q, db);
}

// Only builds and binds the query; DecidesFor opens it. A request that does not exist makes the
// sub-select NULL, so no row is found and the answer is false.
void PrepareRequestSupervisor(db::Query& q, const char* requestTable, std::int32_t recNo) {
  AddSupervisorOf(q, std::string("(SELECT MitID FROM ") + requestTable + " WHERE RecNo = :RecNo)");
  q.ParamByName("RecNo") = recNo;
}

bool IsRequestOfVorgesetzter(std::int32_t vorgID, db::Query& requestSupervisor, db::Database* db) {
  return vorgID != 0 && DecidesFor(vorgID, requestSupervisor, db);
}

}  // namespace kalvex
