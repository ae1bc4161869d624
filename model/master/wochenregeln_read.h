// Reading week rules (tbl_wochprofil) and building one from a time model.
// The conversions of the referenced day rules, wage types, accounts and
// holiday levels always run on the main database, whatever database the
// row is read from. Database errors reach the caller; not found is false.
// The RecNo/Nummer conversions are in wochenregeln_io.h.
#pragma once

#include <cstdint>

#include "common/rules/wochenregeln.h"

namespace kalvex {

namespace db {
class Database;
}

// Reads the rule, valid from 01.01.1980 to 31.12.2099. False for RecNo 0 or
// no row, the rule then unchanged.
bool ReadWochenregeln(tWochenregeln& rule, std::int32_t recNo, db::Database* db = nullptr);
bool ReadWochenregelnByNummer(tWochenregeln& rule, std::int32_t nummer, db::Database* db = nullptr);
// A rule with the defaults and the model's Nummer, Bezeichnung and Kommentar;
// its day rules stay 0 for the evaluation to set. False for RecNo 0 or no
// model (the rule unchanged).
bool MakeWochenregelnFromZeitmodell(tWochenregeln& rule, std::int32_t modelRecNo, db::Database* db = nullptr);

}  // namespace kalvex
