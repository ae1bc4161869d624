// Week rules (tbl_wochprofil): conversions between RecNo and Nummer.
// A database left empty means the thread's main database; database errors
// reach the caller.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
}

// RecNo of the first week rule with that Nummer; 0 for a Nummer <= 0 (no
// query) or none.
std::int32_t GetWochenregelnRecNoByNummer(std::int32_t nummer, db::Database* db = nullptr);
// Nummer of the week rule; 0 for RecNo 0 (no query) or none.
std::int32_t GetWochenregelnNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);

}  // namespace kalvex
