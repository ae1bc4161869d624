// Reading whole wage types (tbl_lohnart) and the process-wide wage-type
// cache. While the cache is valid the look-ups of lohnart_io.h and the
// readers here answer from it without a query: by Nummer through a binary
// search, by RecNo through the RecNo index. Only the evaluation's cache
// bracket opens and closes it; at all other times the table is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/rules/lohnart.h"
#include "model/access/recno_cache.h"

namespace kalvex {

namespace db {
class Database;
}

// Orders wage types by their Nummer, compared by character codes (a prefix first).
struct LohnartNummerKey {
  static std::string_view KeyOf(const tLohnart& l) { return l.Nummer; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

class tLA_Cache : public RecNoIndexedCache<tLohnart, LohnartNummerKey> {
 public:
  using RecNoIndexedCache::RecNoIndexedCache;
};

// The cache while it is valid, else nullptr.
const tLA_Cache* LohnartCacheInUse();

// Builds the cache anew from the rows listed on the database (each row read
// on the main database, in RecNo order). False, with no cache left, when an
// error occurs (caught).
bool OpenLohnartCache(db::Database* db = nullptr);
// Drops the cache; false only when freeing it failed.
bool CloseLohnartCache();

// Reads the wage type. From the cache: every field and RecNo. From the table:
// the columns, the record not cleared first and its RecNo left alone. False
// for RecNo 0 or none (the record unchanged); database errors reach the caller.
bool ReadLohnart(tLohnart& lohnart, std::int32_t recNo, db::Database* db = nullptr);
// ReadLohnart of the wage type with that Nummer (its first 10 characters).
bool ReadLohnartByNummer(tLohnart& lohnart, const std::string& nummer, db::Database* db = nullptr);

}  // namespace kalvex
