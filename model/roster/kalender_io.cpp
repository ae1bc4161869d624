#include "model/roster/kalender_io.h"

#include <exception>
#include <string>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/value.h"

namespace kalvex {

namespace {

// The copy: whether it is open and the database whose connection holds it.
struct KalenderCache {
  bool active = false;
  db::Database* db = nullptr;
};

KalenderCache& Cache() {
  static KalenderCache cache;
  return cache;
}

// The table a reader on db uses: the copy only on the connection that holds it.
std::string CalendarTable(const db::Database& db) {
  const KalenderCache& cache = Cache();
  return cache.active && cache.db == &db ? kKalenderCacheTable : "tbl_bkal_entry";
}

Value DayParam(const tObDate& date) { return Value::DateTime(date.GetDateTime()); }

void DropCopy(db::Database& db) { db.ExecSQL(std::string("DROP TABLE IF EXISTS ") + kKalenderCacheTable); }

}  // namespace

std::int32_t GetKalEntryByDate(std::int32_t kalID, const tObDate& date, tBetrKalEntry& entry, db::Database* db) {
  if (kalID == 0) return -1;
  db::Database& database = ModelDatabase(db);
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
  q.Open();
  if (!q.IsEmpty()) text = ReadText(q, "Bezeichnung", 255);
}

bool ReadKalEntry(tBetrKalEntry& entry, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Database& database = ModelDatabase(db);
  db::Query q(database);
  q.Add("SELECT * FROM " + CalendarTable(database));
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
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
  return true;
}

bool OpenKalenderCache() {
  KalenderCache& cache = Cache();
  db::Database& db = ModelDatabase(nullptr);
  // A copy still open on another connection would be left behind unseen.
  if (cache.active && cache.db != &db) CloseKalenderCache();
  cache.active = false;
  cache.db = nullptr;
  DropCopy(db);
  db.ExecSQL(std::string("SELECT * INTO ") + kKalenderCacheTable + " FROM tbl_bkal_entry");
  // The look-ups go by calendar and by RecNo, as on the table.
  db.ExecSQL(std::string("CREATE UNIQUE INDEX kxm_bkal_entry_recno ON ") + kKalenderCacheTable + " (RecNo)");
  db.ExecSQL(std::string("CREATE INDEX kxm_bkal_entry_kalid ON ") + kKalenderCacheTable + " (KalID, Von)");
  cache.db = &db;
  cache.active = true;
  return true;
}

bool CloseKalenderCache() {
  KalenderCache& cache = Cache();
  const bool wasActive = cache.active;
  db::Database* db = cache.db;
  cache.active = false;
  cache.db = nullptr;
  if (!wasActive || db == nullptr) return true;
  try {
    DropCopy(*db);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool KalenderCacheActive() { return Cache().active; }

}  // namespace kalvex
