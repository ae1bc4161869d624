// Where an employee works today.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
}

// Exception kind that moves an employee to another department for its days.
inline constexpr std::int32_t kAusnahmeArtAltAbteilung = 2;

// The employee's department today: the alternative department of an
// exception of kind 2 covering today (the database server's date; an
// exception without end date runs on for good), else the department stored
// with the employee. 0 for employee 0. Database errors count as no row.
std::int32_t GetAktuelleAbteilung(std::int32_t mitID, db::Database* db = nullptr);

}  // namespace kalvex
