// Employee look-ups that the booking and presence readers need, kept here
// until the employee readers provide them.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
}

namespace booking_lookups {

// The account Nummer of a tbl_mit_zkto row; 0 for RecNo 0 or no row.
// Database errors pass to the caller.
std::int32_t MitZeitkontoNummerByRecNo(std::int32_t recNo, db::Database* db);
// Provisory of the employee; false for MitID 0 or no row.
bool MitarbeiterProvisory(std::int32_t mitID, db::Database* db);

}  // namespace booking_lookups
}  // namespace kalvex
