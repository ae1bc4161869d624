// Wage types (tbl_lohnart): the conversions between a wage type's RecNo, by
// which tables refer to it, and its Nummer (a text of at most 10
// characters), by which everything else names it.
//
// A database left empty means the thread's main database. Database errors
// reach the caller; not found is no error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvex {

namespace db {
class Database;
class Query;
}

// Longest wage-type number.
inline constexpr std::size_t kLohnartNummerLen = 10;

// RecNo of the wage type; 0 for an empty Nummer (no query) or none. Only the
// first 10 characters of the Nummer count.
std::int32_t GetLohnartRecNoByNummer(const std::string& nummer, db::Database* db = nullptr);
// Nummer of the wage type with that RecNo (first 10 characters); empty for
// RecNo 0 (no query) or none.
void GetLohnartNummerByRecNo(std::int32_t recNo, db::Database* db, std::string& nummer);
std::string GetLohnartNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// A wage-type reference column of q's row (a RecNo) as the referred wage
// type's Nummer, always looked up on the main database (or the cache).
std::string LohnartNummerInColumn(const db::Query& q, std::string_view column);

}  // namespace kalvex
