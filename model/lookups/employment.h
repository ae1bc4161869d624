// Where an employee works today.
#pragma once

#include <cstdint>
#include <vector>

namespace kalvex {

namespace db {
class Database;
}

// Exception kind that moves an employee to another department for its days.
inline constexpr std::int32_t kAusnahmeArtAltAbteilung = 2;

// The employee's department today: the alternative department of an
// exception of kind 2 covering today (the database server's date; an
// exception without end date runs on for good; of overlapping ones the
// first entered, the lowest RecNo), else the department stored with the
// employee. 0 for employee 0. Database errors count as no row.
std::int32_t GetAktuelleAbteilung(std::int32_t mitID, db::Database* db = nullptr);

struct MitAbteilung {
  std::int32_t mitID = 0;
  std::int32_t abteilung = 0;
};
// GetAktuelleAbteilung of every employee of the employee table, in the order
// the table returns its rows, in two queries for all of them. An error of the
// exception query counts as no exception; an error of the employee query
// reaches the caller.
std::vector<MitAbteilung> GetAktuelleAbteilungen(db::Database* db = nullptr);

}  // namespace kalvex
