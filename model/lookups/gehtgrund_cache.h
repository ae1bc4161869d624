// The process-wide leave-reason cache and the leave-reason look-ups that
// are not in gehtgrund_io.h. While the cache is valid, the look-ups by
// Nummer answer from it through a binary search and ReadGehtgrund through
// the RecNo index; GetGehtgrundNummerByRecNo always reads the table. Only
// the evaluation's cache bracket opens and closes the cache.
#pragma once

#include <cstdint>

#include "common/rules/reasons.h"
#include "model/access/recno_cache.h"

namespace kalvex {

namespace db {
class Database;
}

struct GehtgrundNummerKey {
  static std::int32_t KeyOf(const tGehtgrund& g) { return g.Nummer; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

class tGG_Cache : public RecNoIndexedCache<tGehtgrund, GehtgrundNummerKey> {
 public:
  using RecNoIndexedCache::RecNoIndexedCache;
};

// The cache while it is valid, else nullptr.
const tGG_Cache* GehtgrundCacheInUse();

// Builds the cache anew from the main database (RecNo order); false, with
// no cache left, on an error (caught).
bool OpenGehtgrundCache();
bool CloseGehtgrundCache();

// Nummer of the leave reason, always read from the table (so a row changed
// since the cache was built shows its new Nummer); 0 for RecNo 0 or none.
std::uint8_t GetGehtgrundNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// Round2nd of the first leave reason with that Nummer; false when none.
bool GetGehtgrundRound2nd(std::uint8_t nummer, db::Database* db = nullptr);

}  // namespace kalvex
