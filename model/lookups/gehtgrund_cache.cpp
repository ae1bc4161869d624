/*
 * Holds the rows of tbl_stamm_gehtgr in a RecNoCacheSlot, to which opening, closing and the in-use
 * check are passed on. GetGehtgrundRound2nd uses the cached rows when there are any in use and
 * queries otherwise; the look-up by RecNo always takes the database.
 */
#include "model/lookups/gehtgrund_cache.h"

#include "model/lookups/gehtgrund_io.h"
#include "model/access/model_database.h"
#include "model/access/recno_cache_slot.h"
#include "model/access/reader_helpers.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

RecNoCacheSlot<tGG_Cache, tGehtgrund> gehtgrundSlot;

}  // namespace

const tGG_Cache* GehtgrundCacheInUse() { return gehtgrundSlot.InUse(); }

bool OpenGehtgrundCache() {
  return gehtgrundSlot.Open(ModelDatabase(nullptr), "tbl_stamm_gehtgr",
                   [](auto& row, std::int32_t recNo) { return ReadGehtgrund(row, recNo, nullptr); });
}

bool CloseGehtgrundCache() { return gehtgrundSlot.Close(); }

std::uint8_t GetGehtgrundNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_gehtgr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : static_cast<std::uint8_t>(q.AsInt("Nummer"));
}

bool GetGehtgrundRound2nd(std::uint8_t nummer, db::Database* db) {
  if (const tGG_Cache* c = GehtgrundCacheInUse()) {
    const tGehtgrund* g = c->Find(nummer);
    return g != nullptr && g->Round2nd;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Round2nd FROM tbl_stamm_gehtgr");
  q.Add(" WHERE Nummer = :Nummer");
  // Only the first row is read, so the order settles which one counts if several share a Nummer.
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = std::int32_t{nummer};
  q.Open();
  return !q.IsEmpty() && q.AsBool("Round2nd");
}

}  // namespace kalvex
