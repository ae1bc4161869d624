/*
 * Finds a leave reason's RecNo or Bezeichnung by its Nummer, or loads the whole record by RecNo.
 * Each function asks GehtgrundCacheInUse before it builds a query, and a valid cache has the last
 * word: a miss there means not found, the table is not tried and db plays no part. Without a
 * cache, one query runs on the database that ModelDatabase picks for db.
 */
#include "model/lookups/gehtgrund_io.h"

#include "common/base/basefunc.h"
#include "common/base/global_state.h"
#include "common/rules/reasons.h"
#include "model/lookups/gehtgrund_cache.h"
#include "model/access/reader_helpers.h"
#include "model/access/model_database.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetGehtgrundRecNoByNummer(std::uint8_t nummer, db::Database* db) {
  if (const tGG_Cache* cache = GehtgrundCacheInUse()) {
    const tGehtgrund* g = cache->Find(nummer);
    return g == nullptr ? 0 : g->RecNo;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_gehtgr");
  q.Add(" WHERE Nummer = :Nummer");
  // Several rows may share a Nummer, so the order decides which one counts: with RecNo 7 and 12
  // both on Nummer 3, the answer is 7.
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = std::int32_t{nummer};
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::string GetGehtgrundBezeichnung(std::uint8_t nummer, db::Database* db) {
  if (const tGG_Cache* cache = GehtgrundCacheInUse()) {
    const tGehtgrund* g = cache->Find(nummer);
    return g == nullptr ? std::string() : g->Bezeichnung;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Bezeichnung FROM tbl_stamm_gehtgr");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = std::int32_t{nummer};
  q.Open();
  return q.IsEmpty() ? std::string() : CutShortStr(q.AsString("Bezeichnung"));
}

bool ReadGehtgrund(tGehtgrund& g, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  if (const tGG_Cache* cache = GehtgrundCacheInUse()) {
    const tGehtgrund* item = cache->FindRecNo(recNo);
    if (item == nullptr) return false;
    g.Assign(*item);  // RecNo included
    return true;
  }
  // Tested only after the cache branch, so a valid cache still answers without a connection.
  if (!DBConnected) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_stamm_gehtgr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  // The record is first written below this line, so each false return leaves the caller's values
  // as they were.
  if (q.IsEmpty()) return false;
  g.Nummer = q.AsInt("Nummer");
  g.Bezeichnung = CutShortStr(q.AsString("Bezeichnung"));
  g.Paid = q.AsBool("Paid");
  g.PaidMax.SetDateTime(q.AsDateTime("PaidMax"));
  g.PaidMaxFollowID = q.AsInt("PaidMaxFollowID");
  g.NormArbeit = q.AsBool("NormArbeit");
  g.Lohnart = q.AsInt("Lohnart");
  g.Zeitkonto = q.AsInt("Zeitkonto");
  g.AutoStart = q.AsBool("AutoStart");
  g.AutoStop = q.AsBool("AutoStop");
  g.DontCut = q.AsBool("DontCut");
  g.Pausenersatz = q.AsBool("Pausenersatz");
  g.BDE_Continue = q.AsBool("BDE_Continue");
  g.Round2nd = q.AsBool("Round2nd");
  g.KumulReport = q.AsBool("KumulReport");
  g.PlausLimit.SetDateTime(q.AsDateTime("PlausLimit"));
  return true;
}

}  // namespace kalvex
