// Deployments (tbl_einsatz): the days of an employee in a date range and
// the plan of one month.
#pragma once

#include <cstdint>
#include <memory>

#include "common/core/obdate.h"
#include "model/roster/einsatz.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// Opens a new query on the employee's deployment days in the range, ordered
// by Datum, Von1 (NULL last). True when at least one row came back; the
// caller then owns the query. False with query null for MitID 0, no rows or
// a database error. Runs on db, else the thread's main database.
bool OpenEinsaetze(std::int32_t mitID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                   db::Database* db = nullptr);

// Copies the query's current row into the day: its fields, and slot n from
// Active<n>, Von<n>, Bis<n> (times of day), TaetID<n>, LocID<n> and
// Kommentar<n> (cut to 255 characters). False when a field cannot be read.
bool ReadEinsatzTagFromDataSet(const db::Query& query, tEinsatzTag& tag);

// The employee's deployments of one month into the plan, each day at its day
// of the month; of several rows of one date the last in Datum, Von1 order
// wins. False for MitID 0, a month outside 1..12 or a month without rows:
// the plan keeps what it held.
bool ReadEinsatzPlan(TEinsatzPlan& plan, std::int32_t mitID, std::uint8_t month, std::uint16_t year);

}  // namespace kalvex
