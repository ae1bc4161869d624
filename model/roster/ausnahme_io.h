// Exception days (tbl_ausnahme): the readers by kind and range, the reader
// of one row, and the per-employee exception cache that an evaluation run
// loads once so that its many look-ups by kind need no query.
//
// The cache belongs to the thread that opened it, for one caller at a time
// (the evaluation run, or a server module under its lock); readers on other
// threads never see it. All readers run on the thread's main database.
//
// An empty Bis reads as 30.12.1899, the date of the date-time value 0. That
// date is invalid and compares as 31.12.2099, so an exception without an end
// reaches into every later day.
#pragma once

#include <cstdint>
#include <memory>

#include "common/core/obdate.h"
#include "model/bookings/ausnahme.h"

namespace kalvex {

namespace db {
class Query;
}

// Opens a new query on the employee's exceptions of one kind that touch the
// range (an exception without Bis touches every range from its Von on),
// ordered by Von, Bis with an open end last. True when it opened, also with
// no rows; the caller then owns the query. False with query null for MitID
// 0 or on a database error.
bool OpenAusnahmenByArt(std::int32_t mitID, std::uint8_t art, const tObDateRange& range,
                        std::unique_ptr<db::Query>& query);

// The employee's exceptions of one kind, each with its sort key, in key
// order; exceptions of equal dates and kind are all kept. While the cache is
// valid the list is taken from it (nothing is read, and a cache of another
// employee gives an empty list). False with liste null for MitID 0 or when
// the query fails.
bool ReadAusnListe(std::int32_t mitID, std::uint8_t art, const tObDateRange& range,
                   std::unique_ptr<tAusn_Liste>& liste);

// Copies the query's current row into the record (RecNo excepted): hours
// become minutes (halves to even), PaidBreakLen and the bonus times become
// times of day (minutes modulo 1440), Kommentar is cut to 255 characters.
// False when a field cannot be read.
bool ReadAusnahmeFromDataSet(const db::Query& query, tAusnahme& ausnahme);

// Reads the row with that RecNo into the record, which is not cleared first;
// false for RecNo <= 0, no row or a database error.
bool ReadAusnahme(tAusnahme& ausnahme, std::int32_t recNo);

// Loads the employee's exceptions of every kind that touch fromDate..toDate
// into the cache and remembers employee and range. A row that cannot be
// read is left out. False (the cache invalid) for MitID 0 or on an error.
bool OpenAusnahmeCache(std::int32_t mitID, const tObDate& fromDate, const tObDate& toDate);
// Empties and invalidates the cache and forgets its employee and range.
bool CloseAusnahmeCache();

// What the cache holds, for a writer that reloads it after a change.
bool AusnahmeCacheValid();
std::int32_t AusnahmeCacheMitID();
const tObDateRange& AusnahmeCacheZeitraum();
// The cached exceptions (nullptr while invalid), lent.
const tAusn_Liste* AusnahmeCacheListe();

}  // namespace kalvex
