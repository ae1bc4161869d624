// Job descriptions (tbl_stamm_jobdescr): the activities an employee can be
// deployed for, and their process-wide cache. While the cache is valid the
// look-ups answer from it without a query (by Nummer through a binary
// search, by RecNo through the RecNo index); ReadJobDescr always reads the
// table. Only the evaluation's cache bracket opens and closes the cache.
#pragma once

#include <cstdint>
#include <string>

#include "model/access/recno_cache.h"
#include "platform/datetime.h"

namespace kalvex {

namespace db {
class Database;
}

class tStammJobDescr {
 public:
  std::int32_t RecNo = 0;
  std::int32_t Nummer = 0;
  std::string Bezeichnung;  // up to 255 characters
  std::string Kurz;         // up to 255 characters
  bool DefEinsatzZeit = false;
  TDateTime EinsatzZeitVon = 0;  // the time of day counts
  TDateTime EinsatzZeitBis = 0;

  void Assign(const tStammJobDescr& source) { *this = source; }
  void AssignTo(tStammJobDescr& target) const { target = *this; }
  friend bool operator==(const tStammJobDescr&, const tStammJobDescr&) = default;
};

struct JobNummerKey {
  static std::int32_t KeyOf(const tStammJobDescr& j) { return j.Nummer; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

class tJob_Cache : public RecNoIndexedCache<tStammJobDescr, JobNummerKey> {
 public:
  using RecNoIndexedCache::RecNoIndexedCache;
};

// The cache while it is valid, else nullptr.
const tJob_Cache* JobDescrCacheInUse();

// Nummer of the job; 0 for RecNo 0 or none.
std::int32_t GetJobDescrNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// RecNo of the first job with that Nummer; 0 for Nummer <= 0 or none.
std::int32_t GetJobDescrRecNoByNummer(std::int32_t nummer, db::Database* db = nullptr);
// Reads the row (RecNo is not set); false for RecNo 0 or none.
bool ReadJobDescr(tStammJobDescr& job, std::int32_t recNo, db::Database* db = nullptr);
// Builds the cache anew (rows read on the main database, in RecNo order);
// false, with no cache left, on an error (caught).
bool OpenJobDescrCache(db::Database* db = nullptr);
bool CloseJobDescrCache();

// The wage type that replaces a wage type while the employee works on a
// job (tbl_la_job), on the main database or the caches; empty when none, for
// an empty wage type or a job number <= 0 (no query).
std::string GetJobLohnartNummer(const std::string& lohnart, std::int32_t jobNummer);

}  // namespace kalvex
