// The writers of the employee table: the whole row back from the record as
// read, undoing the reader's conversions (hours, account and wage-type
// numbers, the deployment plan's week rule), and the self-service PIN alone.
#pragma once

#include <cstdint>

#include "model/master/mitarbeiter.h"

namespace kalvex {

namespace db {
class Database;
}

// Writes every column of the employee row RecNo from the record. The
// deployment plan's week rule (EPPLanID, a Nummer) goes into EPPlanID and
// DefaultWP alike; the PINs are written as six digits ("000042"), a longer
// one as "000000"; a null date is written as NULL. False for RecNo 0 and on
// any error (caught).
bool UpdateMitarbeiter(const tMitarbeiter& m, std::int32_t recNo, db::Database* db = nullptr);

// Writes only ESS_PIN of the employee row RecNo, as six digits ("000042"; a
// longer one as "000000"). False for RecNo 0, when no row was changed and on
// any error (caught).
bool UpdateMitarbeiterESSPIN(std::int32_t pin, std::int32_t recNo, db::Database* db = nullptr);

}  // namespace kalvex
