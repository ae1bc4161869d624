// Readers of the absences (tbl_abwesenheit): single rows, the absences that
// cover a day, and the per-employee absence cache that the attendance
// evaluation opens around the evaluation of one employee.
//
// While the cache is valid the day readers answer from it, for the cached
// employee whatever MitID they are given. The cache belongs to the thread
// that opened it; readers on other threads never see it. Without it they
// query the table;
// of several absences covering a day the one with the lowest RecNo comes
// first, on either engine.
//
// Errors: the copy operation and the cache opener catch every error and
// answer false; the other readers let a database error pass to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/core/obdate.h"
#include "model/bookings/abwesenheit.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// Copies the current row; Art becomes the reason's Nummer. RecNo and
// SortKey of the record stay untouched. False on any error.
bool ReadAbwesenheitFromDataSet(const db::Query& query, tAbwesenheit& absence);
// The absence with the RecNo, its RecNo set. On the main database unless
// one is given.
bool ReadAbwesenheit(tAbwesenheit& absence, std::int32_t recNo, db::Database* db = nullptr);

// The absences covering the day (with onlyWithDays those with Tage >= 1).
// True with the open query when rows came back; otherwise query stays empty.
bool OpenAbwesenheitenByDate(std::int32_t mitID, const tObDate& datum, bool onlyWithDays,
                             std::unique_ptr<db::Query>& query);

// The reason Nummer of the first absence covering the day whose reason is
// not sickness, or -1. The absence goes into the record, its RecNo into recNo.
std::int32_t GetAbwesenheitByDate(std::int32_t mitID, const tObDate& datum, tAbwesenheit& absence,
                                  std::int32_t& recNo);
// The same for the second such absence of the day.
std::int32_t GetZweiteAbwesenheitByDate(std::int32_t mitID, const tObDate& datum, tAbwesenheit& absence,
                                        std::int32_t& recNo);
// The same for the first absence of a sickness reason.
std::int32_t GetKrankheitByDate(std::int32_t mitID, const tObDate& datum, tAbwesenheit& absence,
                                std::int32_t& recNo);

// The category (0 to 5) of the first absence covering the day, or -1. text
// becomes that absence's end "dd.mm.yyyy" cut to maxLength, and stays empty
// when the absence has no end or none covers the day.
std::int32_t GetAbwesenheitArtByDate(std::int32_t mitID, const tObDate& datum, std::string& text,
                                     std::size_t maxLength = 255, db::Database* db = nullptr);

// Loads the employee's absences that overlap the range from the main
// database; false (and no cache) for MitID 0 or on any error.
bool OpenAbwesenheitCache(std::int32_t mitID, const tObDate& from, const tObDate& to);
bool CloseAbwesenheitCache();
bool IsAbwesenheitCacheValid();
// The employee and range the cache was opened for (0 and cleared when closed).
std::int32_t AbwesenheitCacheMitID();
tObDateRange AbwesenheitCacheRange();

}  // namespace kalvex
