// Readers of the absence reasons (tbl_stamm_fehlgr) and their process-wide
// cache. While the cache is open every reader answers from it without a
// query; the production-order evaluation opens it with its other master-data
// caches. One caller at a time, like every cache of the model.
//
// Errors: the look-ups by key let a database error pass to the caller;
// ReadFehlgrund on the database path and OpenFehlgrundCache catch it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/rules/reasons.h"

namespace kalvex {

namespace db {
class Database;
}

// 0 when none; a Nummer of 0 or below answers 0.
std::int32_t GetFehlgrundRecNoByNummer(std::int32_t nummer, db::Database* db = nullptr);
// 0 when none or for RecNo 0.
std::int32_t GetFehlgrundNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// The reason's Bezeichnung (up to 255 characters), also into text; empty when none.
std::string GetFehlgrundBezeichnung(std::int32_t nummer, std::string& text, db::Database* db = nullptr);
// The reason's category 0 to 5; -1 when none or for a Nummer of 0 or below.
std::int32_t GetFehlgrundArt(std::int32_t nummer, db::Database* db = nullptr);

// The reason with the RecNo into the record. From the database the record's
// RecNo stays as it was; from the cache the whole copy is assigned.
bool ReadFehlgrund(tFehlgrund& reason, std::int32_t recNo, db::Database* db = nullptr);
bool ReadFehlgrundByNummer(tFehlgrund& reason, std::int32_t nummer, db::Database* db = nullptr);
// While the cache is open: the cached reason ReadFehlgrundByNummer would
// copy, without the copy (nullptr when none); it lives until the cache
// closes. With the cache closed: nullptr, the caller reads the database.
const tFehlgrund* CachedFehlgrundByNummer(std::int32_t nummer);
// reason is reset; for a Nummer above 0 a new record read by number, or
// nothing when it cannot be read.
bool CreateFehlgrundByNummer(std::unique_ptr<tFehlgrund>& reason, std::int32_t nummer, db::Database* db = nullptr);

// Loads every reason of the main database; false (and no cache) on any error.
bool OpenFehlgrundCache();
bool CloseFehlgrundCache();
bool IsFehlgrundCacheValid();

}  // namespace kalvex
