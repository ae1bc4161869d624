/*
 * Looks up the absence reasons of tbl_stamm_fehlgr by Nummer or RecNo, from a cache while one is
 * open and otherwise from the table. OpenFehlgrundCache loads the readable reasons from the main
 * database; until CloseFehlgrundCache the look-ups answer from that copy alone, whatever database
 * they are given, and do not see later changes of the table. Without the cache the single-value
 * look-ups let a database error pass to the caller, while reading a whole reason logs it and
 * answers false.
 */
#include "model/bookings/fehlgrund_io.h"

#include <exception>

#include "common/base/basefunc.h"
#include "model/bookings/abwesenheit.h"
#include "model/bookings/booking_fields.h"
#include "model/access/model_database.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

std::unique_ptr<tFG_Cache> fgCache;
// True only while fgCache holds a completely loaded list: set after the list is moved in and
// cleared before it is freed. Code that has checked the flag may use fgCache without a null test.
bool fgCacheValid = false;

// Call only while fgCacheValid is true. The result points into the cache and ends with it.
const tFehlgrund* CachedByNummer(std::int32_t nummer) {
  for (const tFehlgrund* f : *fgCache) {
    if (f->Nummer == nummer) return f;
  }
  return nullptr;
}

// The list is searched by Nummer through Find, so a RecNo has to be looked for entry by entry.
const tFehlgrund* CachedByRecNo(std::int32_t recNo) {
  for (const tFehlgrund* f : *fgCache) {
    if (f->RecNo == recNo) return f;
  }
  return nullptr;
}

// The columns Nummer to BWare_TgArt of the current row; RecNo stays.
void CopyFehlgrund(const db::Query& q, tFehlgrund& f) {
  using namespace booking_fields;
  f.Nummer = FieldInt(q.FieldByName("Nummer"));
  f.Bezeichnung = FieldText(q.FieldByName("Bezeichnung"));
  f.Bez_Kurz = FieldText(q.FieldByName("Bez_Kurz"));
  f.Kommentar = FieldText(q.FieldByName("Kommentar"));
  f.Art = FieldInt(q.FieldByName("Art"));
  f.Lfz = FieldBool(q.FieldByName("Lfz"));
  f.InStunden = FieldBool(q.FieldByName("InStunden"));
  f.StundenLA = FieldInt(q.FieldByName("StundenLA"));
  f.InTagen = FieldBool(q.FieldByName("InTagen"));
  f.TageLA = FieldInt(q.FieldByName("TageLA"));
  f.AbAnspr = FieldBool(q.FieldByName("AbAnspr"));
  // AbzAnspr is used from index 1, so that the index equals the number in the column name; index 0
  // is not filled here.
  f.AbzAnspr[1] = FieldInt(q.FieldByName("AbzAnspr1"));
  f.AbzAnspr[2] = FieldInt(q.FieldByName("AbzAnspr2"));
  f.AbzAnspr[3] = FieldInt(q.FieldByName("AbzAnspr3"));
  f.AbzAnspr[4] = FieldInt(q.FieldByName("AbzAnspr4"));
  f.AbzKonten = FieldBool(q.FieldByName("AbzKonten"));
  f.Zeitkonto = FieldInt(q.FieldByName("Zeitkonto"));
  f.Kennzeichen = FieldText(q.FieldByName("Kennzeichen"));
  f.FehlSoll = FieldBool(q.FieldByName("FehlSoll"));
  f.UseMitLfz = FieldBool(q.FieldByName("UseMitLfz"));
  f.AbwBew = FieldBool(q.FieldByName("AbwBew"));
  f.IstBew = FieldBool(q.FieldByName("IstBew"));
  f.SollBew = FieldBool(q.FieldByName("SollBew"));
  f.NoKollAnw = FieldBool(q.FieldByName("NoKollAnw"));
  f.CntWoUeb = FieldBool(q.FieldByName("CntWoUeb"));
  f.BWare_TgArt = FieldSmall(q.FieldByName("BWare_TgArt"));
}

// Bypasses the cache, which lets OpenFehlgrundCache fill a new one with it. When no row matches,
// the record stays as it was.
bool ReadFehlgrundFromDatabase(tFehlgrund& reason, std::int32_t recNo, db::Database* db) {
  try {
    db::Query q(ModelDatabase(db));
    q.Add("SELECT * FROM tbl_stamm_fehlgr");
    q.Add(" WHERE RecNo = :RecNo");
    q.ParamByName("RecNo") = recNo;
    q.Open();
    if (q.IsEmpty()) return false;
    CopyFehlgrund(q, reason);
    return true;
  } catch (const std::exception& e) {
    // An unreadable reason reads as a missing one: its absences are passed over, as those of a deleted reason.
    LogFailureByResult("ReadFehlgrundFromDatabase", e);
    return false;
  }
}

}  // namespace

std::int32_t GetFehlgrundRecNoByNummer(std::int32_t nummer, db::Database* db) {
  // Only positive numbers name a reason; for 0 and below the answer 0 comes without a query.
  if (nummer <= 0) return 0;
  if (fgCacheValid) {
    const tFehlgrund* f = fgCache->Find(nummer);
    return f != nullptr ? f->RecNo : 0;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_fehlgr");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetFehlgrundNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  if (fgCacheValid) {
    const tFehlgrund* f = CachedByRecNo(recNo);
    return f != nullptr ? f->Nummer : 0;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_fehlgr");
  q.Add(" WHERE RecNo = :recNo");
  q.ParamByName("recNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

// The name is returned twice, in text and as the result; both are empty for an unknown Nummer.
std::string GetFehlgrundBezeichnung(std::int32_t nummer, std::string& text, db::Database* db) {
  using namespace booking_fields;
  text.clear();
  if (fgCacheValid) {
    if (const tFehlgrund* f = CachedByNummer(nummer)) text = CutShortStr(f->Bezeichnung);
    return text;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Bezeichnung FROM tbl_stamm_fehlgr");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  if (!q.IsEmpty()) text = CutShortStr(FieldText(q.FieldByName("Bezeichnung")));
  return text;
}

// An unknown reason gives -1 and not 0, because 0 is itself a category.
std::int32_t GetFehlgrundArt(std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return -1;
  if (fgCacheValid) {
    const tFehlgrund* f = CachedByNummer(nummer);
    return f != nullptr ? f->Art : -1;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_stamm_fehlgr");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? -1 : q.AsInt("Art");
}

bool ReadFehlgrund(tFehlgrund& reason, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  if (fgCacheValid) {
    const tFehlgrund* f = CachedByRecNo(recNo);
    // A reason missing from the cache counts as missing; the table is not asked, so one added
    // after the opening is found only once the cache is opened again.
    if (f == nullptr) return false;
    reason.Assign(*f);
    return true;
  }
  return ReadFehlgrundFromDatabase(reason, recNo, db);
}

// Goes from Nummer to RecNo and then to the record, which without the cache takes two queries. An
// error in the first reaches the caller, one in the second gives false.
bool ReadFehlgrundByNummer(tFehlgrund& reason, std::int32_t nummer, db::Database* db) {
  const std::int32_t recNo = GetFehlgrundRecNoByNummer(nummer, db);
  return recNo != 0 && ReadFehlgrund(reason, recNo, db);
}

// Null also when no cache is open, so null alone does not prove that the reason is missing. The
// pointer must not be kept beyond CloseFehlgrundCache.
const tFehlgrund* CachedFehlgrundByNummer(std::int32_t nummer) {
  if (!fgCacheValid) return nullptr;
  const std::int32_t recNo = GetFehlgrundRecNoByNummer(nummer);
  return recNo != 0 ? CachedByRecNo(recNo) : nullptr;
}

bool CreateFehlgrundByNummer(std::unique_ptr<tFehlgrund>& reason, std::int32_t nummer, db::Database* db) {
  // Emptied first and filled only after a successful read, so after false the caller holds no
  // reason, not even an earlier one.
  reason.reset();
  if (nummer <= 0) return false;
  auto fresh = std::make_unique<tFehlgrund>();
  fresh->Clear();
  if (!ReadFehlgrundByNummer(*fresh, nummer, db)) return false;
  reason = std::move(fresh);
  return true;
}

bool OpenFehlgrundCache() {
  // An earlier cache is dropped before loading, so a failed opening leaves none rather than the
  // old one.
  CloseFehlgrundCache();
  try {
    auto cache = std::make_unique<tFG_Cache>(100, 50);
    db::Database& database = ModelDatabase(nullptr);
    db::Query q(database);
    q.Add("SELECT RecNo FROM tbl_stamm_fehlgr");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::int32_t recNo = q.AsInt("RecNo");
      // A RecNo of 0 stands for "no reason" in the look-ups, so such a row could never be found.
      if (recNo == 0) continue;
      auto reason = std::make_unique<tFehlgrund>();
      // One unreadable reason does not spoil the opening; it is left out and counts as unknown
      // while this cache is open.
      if (!ReadFehlgrundFromDatabase(*reason, recNo, &database)) continue;
      // The read leaves RecNo alone, and without it CachedByRecNo would not find the entry.
      reason->RecNo = recNo;
      cache->InsertOrFree(std::move(reason));  // a second reason with the same Nummer is dropped
    }
    // The list becomes visible only when it is complete; an error in the loop frees the local one.
    fgCache = std::move(cache);
    fgCacheValid = true;
    return true;
  } catch (const std::exception& e) {
    // Without the cache the look-ups read the table, where a lasting failure reaches their callers.
    CloseFehlgrundCache();
    LogFailureByResult("OpenFehlgrundCache", e);
    return false;
  }
}

// May be called with no cache open; the answer is true in either case.
bool CloseFehlgrundCache() {
  fgCacheValid = false;
  fgCache.reset();
  return true;
}

bool IsFehlgrundCacheValid() { return fgCacheValid; }

}  // namespace kalvex
