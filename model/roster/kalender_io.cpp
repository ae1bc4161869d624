#include "model/roster/kalender_io.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <tuple>
#include <vector>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_prefetch.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/database_ref.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/debug_check.h"
#include "platform/log_throttle.h"
#include "platform/value.h"

namespace kalvex {

namespace {

// One row of the copy as the readers answer it.
struct CopyRow {
  std::int32_t recNo = 0;
  TDateTime von = 0, bis = 0;
  tBetrKalEntry entry;
};

// The copy: whether it is open, the database whose connection holds it, and
// its rows in memory. Nothing writes the copy while it is open, so the rows
// answer the per-day look-ups of a run without a statement each; they are
// kept in the look-up's order (kind, start, end, RecNo).
struct KalenderCache {
  bool active = false;
  db::DatabaseRef db;
  std::uint64_t connection = 0;  // the TempTablesSerial of db's connection that holds the copy
  std::vector<CopyRow> rows;

  // Whether db's current connection holds the copy: a database made where
  // the copy's was freed, or the same one reconnected or reset, does not.
  bool On(const db::Database& other) const {
    return active && db.Is(other) && other.Connected() && other.Conn().TempTablesSerial() == connection;
  }
};

KalenderCache& KalenderCacheState() {
  static KalenderCache cache;
  return cache;
}

// The table a reader on db uses: the copy only on the connection that holds it.
std::string CalendarTable(const db::Database& db) {
  const KalenderCache& cache = KalenderCacheState();
  return cache.On(db) ? kKalenderCacheTable : "tbl_bkal_entry";
}

Value DayParam(const tObDate& date) { return Value::DateTime(date.GetDateTime()); }

void DropCopy(db::Database& db) { db.ExecSQL(std::string("DROP TABLE IF EXISTS ") + kKalenderCacheTable); }

// SQLite's schema cookie of the main database: it changes with every
// change of a table or index there, by any connection.
std::int64_t MainSchemaVersion(db::Database& db) {
  db::Query q(db);
  q.Add("PRAGMA schema_version");
  q.Open();
  return q.AsInt64("schema_version", -1);
}

// The copy's table emptied on SQLite instead of dropped, for the next
// opening on the same connection.
//
// Rule: while `connection` is the TempTablesSerial of db's connection and
// the main schema's cookie is still `schemaVersion`, the table holds no
// row and has the fields and indices a new copy of tbl_bkal_entry would
// get: it was made from tbl_bkal_entry under that cookie, closing emptied
// it, and nothing else writes a "##" table of the copy. Filling it with
// the calendar's rows then gives the copy a fresh one would be. Debug: the
// refilled copy has the calendar's field names and number of rows.
//
// Why it stays: SQLite makes every statement of the connection be prepared
// anew after a temporary table or index is created or dropped, and a run
// opens and closes the copy, so each run prepared its batch reads again
// (their long lists of keys cost more to prepare than to run).
// PostgreSQL plans its statements apart from the temporary tables, so
// there the copy is dropped as the closing says.
struct KeptCopy {
  db::DatabaseRef db;
  std::uint64_t connection = 0;
  std::int64_t schemaVersion = -1;

  bool On(db::Database& other) const {
    return db.Is(other) && other.Connected() && other.Conn().TempTablesSerial() == connection &&
           MainSchemaVersion(other) == schemaVersion;
  }
  void Forget() {
    db.Reset();
    connection = 0;
    schemaVersion = -1;
  }
};

KeptCopy& KeptCopyState() {
  static KeptCopy kept;
  return kept;
}

bool KeepsEmptiedCopy(const db::Database& db) { return db.GetEngine() == db::Engine::SQLite; }

// Debug: the refilled copy has the calendar's fields and rows.
void CheckRefilledCopy(db::Database& db) {
  if constexpr (kDebugChecks) {
    const auto shape = [&](const std::string& table, std::vector<std::string>& names) {
      db::Query q(db);
      q.Add("SELECT * FROM " + table + " WHERE 1 = 0");
      q.Open();
      for (int i = 0; i < q.FieldCount(); ++i) names.push_back(q.FieldName(i));
      db::Query count(db);
      count.Add("SELECT COUNT(*) AS n FROM " + table);
      count.Open();
      return count.AsInt64("n");
    };
    std::vector<std::string> copyNames, tableNames;
    const std::int64_t copyRows = shape(kKalenderCacheTable, copyNames);
    const std::int64_t tableRows = shape("tbl_bkal_entry", tableNames);
    KALVEX_CHECK_RULE(copyNames == tableNames && copyRows == tableRows,
                      "KeptCopy: a refilled calendar copy has the calendar's fields and rows");
  }
}

// Makes the copy: refills the emptied one of this connection when it is
// still the calendar's shape, else creates it anew.
void MakeCopy(db::Database& db) {
  KeptCopy& kept = KeptCopyState();
  if (KeepsEmptiedCopy(db) && kept.On(db)) {
    kept.Forget();  // filled now: a second opening makes it anew
    db.ExecSQL(std::string("INSERT INTO ") + kKalenderCacheTable + " SELECT * FROM tbl_bkal_entry");
    CheckRefilledCopy(db);
    return;
  }
  kept.Forget();
  DropCopy(db);
  db.ExecSQL(std::string("SELECT * INTO ") + kKalenderCacheTable + " FROM tbl_bkal_entry");
  // The look-ups go by calendar and by RecNo, as on the table.
  db.ExecSQL(std::string("CREATE UNIQUE INDEX kxm_bkal_entry_recno ON ") + kKalenderCacheTable + " (RecNo)");
  db.ExecSQL(std::string("CREATE INDEX kxm_bkal_entry_kalid ON ") + kKalenderCacheTable + " (KalID, Von)");
}

// Ends the copy: empties it where it is kept for the next opening, else
// drops it.
void EndCopy(db::Database& db) {
  KeptCopy& kept = KeptCopyState();
  if (KeepsEmptiedCopy(db)) {
    const std::int64_t schemaVersion = MainSchemaVersion(db);
    db.ExecSQL(std::string("DELETE FROM ") + kKalenderCacheTable);
    kept.db = db::DatabaseRef(db);
    kept.connection = db.Conn().TempTablesSerial();
    kept.schemaVersion = schemaVersion;
    return;
  }
  kept.Forget();
  DropCopy(db);
}

// The fields of the current row that ReadKalEntry fills.
void FillEntry(tBetrKalEntry& entry, const db::Query& q) {
  entry.KalID = q.AsInt("KalID");
  const TDateTime von = q.AsDateTime("Von");
  const TDateTime bis = q.AsDateTime("Bis");
  entry.VonDatum.SetDateTime(von);
  entry.VonZeit.SetDateTime(von);
  entry.BisDatum.SetDateTime(bis);
  entry.BisZeit.SetDateTime(bis);
  entry.Art = q.AsInt("Art");
  entry.Stufe = static_cast<std::uint8_t>(q.AsInt("Stufe"));
  entry.Bezeichnung = ReadText(q, "Bezeichnung", 255);
  entry.Halb = q.AsBool("Halb");
  entry.UseFestSoll = q.AsBool("UseFestSoll");
  entry.FestSoll = q.AsDouble("FestSoll");
  entry.FestSollNurGr = q.AsBool("FestSollNurGr");
  entry.FehlArt = q.AsInt("FehlArt");
  entry.RestFill = q.AsBool("RestFill");
  entry.AuchAnw = q.AsBool("AuchAnw");
  entry.NoOverride = q.AsBool("NoOverride");
}

// Copies the fields that ReadKalEntry fills; the others keep their values.
void AssignReadFields(tBetrKalEntry& entry, const tBetrKalEntry& row) {
  const std::string text2 = std::move(entry.Text2);
  entry = row;
  entry.Text2 = text2;
}

// The copy's rows, read once when it is made. Kind, start and end are
// required columns, so no row lacks a sort key.
std::vector<CopyRow> ReadCopyRows(db::Database& db) {
  db::Query q(db);
  q.Add(std::string("SELECT * FROM ") + kKalenderCacheTable);
  q.Open();
  std::vector<CopyRow> rows;
  rows.reserve(q.RecordCount());
  for (; !q.Eof(); q.Next()) {
    if (q.FieldByName("Von").IsNull() || q.FieldByName("Bis").IsNull()) continue;  // BETWEEN never matches
    CopyRow& row = rows.emplace_back();
    row.recNo = q.AsInt("RecNo");
    row.von = q.AsDateTime("Von");
    row.bis = q.AsDateTime("Bis");
    FillEntry(row.entry, q);
  }
  std::sort(rows.begin(), rows.end(), [](const CopyRow& a, const CopyRow& b) {
    return std::tie(a.entry.Art, a.von, a.bis, a.recNo) < std::tie(b.entry.Art, b.von, b.bis, b.recNo);
  });
  return rows;
}

// The copy's rows when the reader runs on the connection holding it.
const std::vector<CopyRow>* CopyRowsOf(const db::Database& db) {
  const KalenderCache& cache = KalenderCacheState();
  return cache.On(db) ? &cache.rows : nullptr;
}

}  // namespace

std::int32_t GetKalEntryByDate(std::int32_t kalID, const tObDate& date, tBetrKalEntry& entry, db::Database* db) {
  if (kalID == 0) return -1;
  db::Database& database = ModelDatabase(db);
  if (const std::vector<CopyRow>* rows = CopyRowsOf(database)) {
    const TDateTime day = date.GetDateTime();
    for (const CopyRow& row : *rows) {
      if (row.entry.KalID != kalID || day < row.von || day > row.bis) continue;
      AssignReadFields(entry, row.entry);
      return entry.Art;
    }
    return -1;
  }
  db::Query q(database);
  q.Add("SELECT RecNo,Von,Bis FROM " + CalendarTable(database));
  q.Add(" WHERE KalID = :KalID");
  q.Add(" AND (:aDate BETWEEN Von AND Bis)");
  q.Add(" ORDER BY Art,Von,Bis,RecNo");
  q.ParamByName("KalID") = kalID;
  q.ParamByName("aDate") = DayParam(date);
  q.Open();
  if (q.IsEmpty()) return -1;
  if (!ReadKalEntry(entry, q.AsInt("RecNo"), &database)) return -1;
  return entry.Art;
}

void GetKalEntryBezeichnung(std::int32_t kalID, const tObDate& date, std::int32_t art, std::string& text,
                            db::Database* db) {
  text.clear();
  if (kalID == 0) return;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,KalID,Bezeichnung,Von,Bis FROM tbl_bkal_entry");
  q.Add(" WHERE KalID = :KalID");
  q.Add(" AND (:aDate BETWEEN Von AND Bis)");
  q.Add(" AND (Art = :aKind)");
  q.Add(" ORDER BY Von,Bis,RecNo");
  q.ParamByName("KalID") = kalID;
  q.ParamByName("aDate") = DayParam(date);
  q.ParamByName("aKind") = art;
  OpenMasterLookup(q);  // every employee's day text asks for the same holidays
  if (!q.IsEmpty()) text = ReadText(q, "Bezeichnung", 255);
}

bool ReadKalEntry(tBetrKalEntry& entry, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Database& database = ModelDatabase(db);
  if (const std::vector<CopyRow>* rows = CopyRowsOf(database)) {
    for (const CopyRow& row : *rows) {
      if (row.recNo != recNo) continue;
      AssignReadFields(entry, row.entry);
      return true;
    }
    // A row without start or end is not among them: read it from the copy.
  }
  db::Query q(database);
  q.Add("SELECT * FROM " + CalendarTable(database));
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  FillEntry(entry, q);
  return true;
}

bool OpenKalenderCache() {
  KalenderCache& cache = KalenderCacheState();
  db::Database& db = ModelDatabase(nullptr);
  // A copy still open on another connection would be left behind unseen.
  if (cache.active && !cache.db.Is(db)) CloseKalenderCache();
  cache.active = false;
  cache.db.Reset();
  cache.rows.clear();
  MakeCopy(db);
  cache.rows = ReadCopyRows(db);
  cache.db = db::DatabaseRef(db);
  cache.connection = db.Conn().TempTablesSerial();
  cache.active = true;
  return true;
}

bool CloseKalenderCache() {
  KalenderCache& cache = KalenderCacheState();
  const bool wasActive = cache.active;
  // A copy on a database that is gone, or on a connection closed since,
  // went with its connection.
  db::Database* db = cache.db.Alive();
  const bool held = db != nullptr && cache.On(*db);
  cache.active = false;
  cache.db.Reset();
  cache.rows.clear();
  if (!wasActive || !held) return true;
  try {
    EndCopy(*db);
    return true;
  } catch (const db::DbError& e) {
    // The flag is down, so no reader uses the copy left behind; the line says why it stayed.
    LogFailureByResult("CloseKalenderCache", e);
    return false;
  }
}

bool KalenderCacheActive() { return KalenderCacheState().active; }

}  // namespace kalvex
