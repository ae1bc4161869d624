// Profile assignments of an employee (tbl_mit_profile), on the thread's main
// database.
#pragma once

#include <cstdint>

#include "common/core/obdate.h"
#include "model/roster/mitprofil.h"

namespace kalvex {

namespace db {
class Query;
}

// Opens on the caller's query the assignments (all columns) of
// the employee that share a day with fromDate..toDate, ordered by Von, Bis
// with an open end last. An assignment without Bis has no end: it is found
// for every range from its Von on. True when at least one row came back;
// false for MitID 0 (the query untouched) and on a database error.
bool OpenMitProfile(std::int32_t mitID, const tObDate& fromDate, const tObDate& toDate, db::Query& query);

// Clears and fills the record from the row; false for RecNo 0 or no row.
// An empty Bis reads as the null date (an open end). Database errors reach
// the caller.
bool ReadMitProfil(tMitProfil& profil, std::int32_t recNo);
// The same from the current row of a query over tbl_mit_profile (such as
// OpenMitProfile's); false at its end.
bool ReadMitProfilFromDataSet(const db::Query& q, tMitProfil& profil);

}  // namespace kalvex
