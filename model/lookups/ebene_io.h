// Levels of the order tree (tbl_stamm_ebene): the readers the production
// settings and the root rebuild use. A database left empty means the
// thread's main database; database errors reach the caller.
#pragma once

#include <cstdint>
#include <string>

namespace kalvex {

namespace db {
class Database;
}

// Smallest level number (the top level); 0 without levels.
std::int32_t GetMinEbeneNummer(db::Database* db = nullptr);
// The RecNo of the levels marked as booking level 1, 2 and 3 (0 where none;
// of two levels with the same mark the one returned later wins). False, all
// three 0, when no level carries a mark.
bool GetErfEbenen(std::int32_t& recNo1, std::int32_t& recNo2, std::int32_t& recNo3,
                  db::Database* db = nullptr);
// RecNo of the level with that Nummer; 0 for a Nummer below 1 or none.
std::int32_t GetEbeneRecNoByNummer(std::int32_t nummer, db::Database* db = nullptr);
// Nummer of the level; 0 for RecNo 0 or none.
std::int32_t GetEbeneNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// The level's three names, each cut to maxLen characters. False for a Nummer
// below 1 or no such level; the outputs are then unchanged.
bool GetEbeneTexte(std::int32_t nummer, std::string& bezeichnung, std::string& bezPlural,
                   std::string& kurz, db::Database* db = nullptr, std::size_t maxLen = 255);

}  // namespace kalvex
