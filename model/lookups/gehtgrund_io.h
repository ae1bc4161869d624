// Leave reasons (tbl_stamm_gehtgr): look-ups by the one-byte Nummer and the
// reader of one row. A database left empty means the thread's main database;
// database errors reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "common/rules/reasons.h"

namespace kalvex {

namespace db {
class Database;
}


// RecNo of the first leave reason with that Nummer (0 is a Nummer like any
// other); 0 when there is none.
std::int32_t GetGehtgrundRecNoByNummer(std::uint8_t nummer, db::Database* db = nullptr);
// Bezeichnung of the first leave reason with that Nummer; empty when none.
std::string GetGehtgrundBezeichnung(std::uint8_t nummer, db::Database* db = nullptr);
// Reads the row into the record (its RecNo field is left alone; from the
// leave-reason cache, when valid, every field and RecNo). False for
// RecNo 0, without a connection (no query) or without a row; the record is
// then unchanged.
bool ReadGehtgrund(tGehtgrund& gehtgrund, std::int32_t recNo, db::Database* db = nullptr);

}  // namespace kalvex
