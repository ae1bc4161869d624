// Readers of the clock bookings (tbl_zeit_pze) and production bookings
// (tbl_zeit_bde), and the two look-ups of the cost centres (tbl_stamm_kst).
// Nothing here writes.
//
// Bookings come ordered by Datum, Zeit and RecNo, so that of two bookings at
// the same second the later-written one comes last, on either engine.
//
// Errors: the copy operations and the Open operations catch every error and
// answer false; the other readers let a database error pass to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "model/bookings/zeitbuchung.h"
#include "platform/datetime.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// ---- Clock bookings (the main database unless one is given) ----

// The time of the employee's first 'K' booking on the day into time; false,
// time untouched, when there is none (or MitID is 0).
bool GetFirstKommenByDate(std::int32_t mitID, const tObDate& datum, tObTime& zeit);

// Opens the employee's clock bookings of the range (both days included).
// query is reset first; on success it holds the open query for the caller.
bool OpenZeitbuchungenPZE(std::int32_t mitID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                          db::Database* db = nullptr);

// The employee's clock bookings of the range (both days included) in the
// order of OpenZeitbuchungenPZE, each as ReadZeitbuchungPZEFromDataSet reads
// it (a row it cannot read is left out). Under a run's prefetch they come
// decoded from the batch of the employee's chunk. False, bookings empty,
// for MitID 0 or on any error.
bool ReadZeitbuchungenPZE(std::int32_t mitID, const tObDateRange& range, std::vector<tZeitbuchung_PZE>& bookings,
                          db::Database* db = nullptr);

// Copies the current row of a tbl_zeit_pze query into the record; Sonder_Kto
// becomes the number of the employee's time account. False on any error.
bool ReadZeitbuchungPZEFromDataSet(const db::Query& query, tZeitbuchung_PZE& booking);

bool ReadZeitbuchungPZE(tZeitbuchung_PZE& booking, std::int32_t recNo, db::Database* db = nullptr);

// ---- Production bookings (always the main database) ----

// Copies the current row by column name; false at the end or on any error.
bool ReadZeitbuchungBDEFromDataSet(const db::Query& query, tZeitbuchung_BDE& booking);

// The field binding for long runs of production bookings: the column
// positions of one open query are looked up once, then every row is read
// by position. The binding knows its query: once that query is closed or
// gone, reading answers false without touching it.
bool BindZeitbuchungBDEFields(const std::shared_ptr<db::Query>& query);
bool ReadZeitbuchungBDEFromFields(tZeitbuchung_BDE& booking);
void ClearZeitbuchungBDEFields();

bool ReadZeitbuchungBDE(tZeitbuchung_BDE& booking, std::int32_t recNo);

// The employee's last production booking strictly before the moment, and
// the first one strictly after it.
bool GetPrevZeitbuchungBDE(std::int32_t mitID, tZeitbuchung_BDE& booking, TDateTime moment);
bool GetNextZeitbuchungBDE(std::int32_t mitID, tZeitbuchung_BDE& booking, TDateTime moment);

// Opens the employee's production bookings of the range. Without
// includeClosed only bookings on an existing order whose status is not 8
// (closed) come back; a NULL status counts as 0. The query is shared so
// that a field binding can tell when it is gone.
bool OpenZeitbuchungenBDE(std::int32_t mitID, const tObDateRange& range, bool includeClosed,
                          std::shared_ptr<db::Query>& query);

// ---- Cost centres (the main database; nothing while not connected) ----

// 0 for an empty number, when not found or while the database is not connected.
std::int32_t GetKostenstelleRecNoByNummer(const std::string& nummer);
// The Nummer (up to 255 characters), also into nummer; empty when not found.
std::string GetKostenstelleNummerByRecNo(std::int32_t recNo, std::string& nummer);
std::string GetKostenstelleNummerByRecNo(std::int32_t recNo);

}  // namespace kalvex
