// The presence state of a day for a whole list of employees, read in sets:
// four queries (the employees, their employment periods, the day's clock
// bookings, the absences covering the day with their reasons) however many
// employees there are, decided per employee with the same pure functions as
// the per-employee readers (presence_rules.h). For each employee listed it
// answers what IsMitarbeiterBeschaeftigt and GetAnwesenheitsStatus answer.
//
// The programs list different employees: the selection says which (a
// condition on tbl_mit, an order, the range of the employment, an optional
// filter such as the user's rights). Nothing is caught: a database error
// ends the read and reaches the caller. The employee query is the last
// statement: its rows are decided as they are read, so the other three
// come first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/core/obdate.h"

namespace kalvex {

namespace db {
class Database;
}

struct PresenceSelection {
  std::string where;         // condition on tbl_mit's columns
  std::string orderBy;       // ORDER BY text of the employee query
  tObDateRange employedIn;   // listed only when employed on a day of this range
  tObDate day;               // the day of the presence state
  std::function<bool(std::int32_t)> visible;  // further filter by RecNo; none lists all
};

struct EmployeePresence {
  std::int32_t RecNo = 0;
  std::string PersNr, Nachname, Vorname;
  std::int32_t State = 0;
  std::string EndText;  // the end date of the absence that decided, else empty
};

// The employees of the selection in the query's order.
std::vector<EmployeePresence> ReadPresenceSet(db::Database& db, const PresenceSelection& selection);

}  // namespace kalvex
