/*
 * Converts a wage type's Nummer to its RecNo and back, from the wage-type cache while it is valid
 * and otherwise with one query. Not found is 0 in one direction and an empty text in the other.
 */
#include "model/lookups/lohnart_io.h"

#include "common/base/basefunc.h"
#include "model/lookups/lohnart_cache.h"
#include "model/access/reader_helpers.h"
#include "model/access/model_database.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetLohnartRecNoByNummer(const std::string& nummer, db::Database* db) {
  if (nummer.empty()) return 0;
  if (const tLA_Cache* cache = LohnartCacheInUse()) {
    // Cut just as for the query below, so both paths seek the same key: "123456789012" is looked
    // up as "1234567890".
    const tLohnart* l = cache->Find(CutShortStr(nummer, kLohnartNummerLen));
    return l == nullptr ? 0 : l->RecNo;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_lohnart");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = CutShortStr(nummer, kLohnartNummerLen);
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

void GetLohnartNummerByRecNo(std::int32_t recNo, db::Database* db, std::string& nummer) {
  // Cleared before any return, so RecNo 0 or a miss cannot leave the caller's old text standing.
  nummer.clear();
  if (recNo == 0) return;
  if (const tLA_Cache* cache = LohnartCacheInUse()) {
    if (const tLohnart* l = cache->FindRecNo(recNo)) nummer = l->Nummer;
    return;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_lohnart");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (!q.IsEmpty()) nummer = CutShortStr(q.AsString("Nummer"), kLohnartNummerLen);
}

std::string GetLohnartNummerByRecNo(std::int32_t recNo, db::Database* db) {
  std::string nummer;
  GetLohnartNummerByRecNo(recNo, db, nummer);
  return nummer;
}

std::string LohnartNummerInColumn(const db::Query& q, std::string_view column) {
  return GetLohnartNummerByRecNo(q.AsInt(column), nullptr);
}

}  // namespace kalvex
