// The server's writers of clock bookings (tbl_zeit_pze), absences
// (tbl_abwesenheit) and exception days (tbl_ausnahme), with the look-ups
// they need: the first and last booking of a kind on a day, the absences
// touching a range, and an absence reason's short text. A database left
// empty means the thread's main database (the request's own during a call).
//
// Stamps: Changed_On is the local now; Changed_By is 0 for bookings and the
// current user's UserID (0 in the server) for absences and exception days;
// Changed is True for new absences and exception days.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/core/obdate.h"
#include "model/bookings/abwesenheit.h"
#include "model/bookings/ausnahme.h"
#include "model/bookings/zeitbuchung.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

inline constexpr int kPzeModeInsert = 4;
inline constexpr int kPzeModeUpdate = 5;

// The RecNo of the first (last) booking of that kind on the day, by time,
// RecNo breaking ties; 0 for MitID 0 or none. Query errors reach the caller.
std::int32_t FindFirstZeitbuchungOfDay(std::int32_t mitID, std::uint8_t art, db::Database* db, const tObDate& datum);
std::int32_t FindLastZeitbuchungOfDay(std::int32_t mitID, std::uint8_t art, db::Database* db, const tObDate& datum);

// Mode 4 (insert): employee, badge, original values and device from the
// record, Gen_* False/0, Sonder_Kto 0. Mode 5 (update): no employee, badge,
// original values or device; Gen_* and Sonder_Kto (the employee's account
// RecNo of the record's number) from the record. False on any error.
bool SetZeitbuchungPZEParams(int mode, db::Query& query, const tZeitbuchung_PZE& booking, std::int32_t mitID);
// Inserts the booking (the record's MitID := mitID). A key violation (the
// same booking again) is success with duplicate set, and leaves a caller's
// open transaction usable; any other database error answers false.
bool InsertZeitbuchungPZE(tZeitbuchung_PZE& booking, std::int32_t mitID, int mode, db::Database* db,
                          bool& duplicate);
// Rewrites date, time, kind, origin, generated values, stamps, account and
// status of the row; false for RecNo 0 or on any error.
bool UpdateZeitbuchungPZE(const tZeitbuchung_PZE& booking, std::int32_t recNo, int mode, db::Database* db = nullptr);

// Inserts the absence (Art: the reason's Nummer, stored as its RecNo, 0 when
// unknown), then reloads a valid absence cache; false on any error.
bool InsertAbwesenheit(const tAbwesenheit& absence, std::int32_t mitID, db::Database* db = nullptr);
// The employee's absences touching the range, by Von and RecNo. An absence
// without Bis is open and touches every range from its Von on. False, and
// no query, for MitID 0 or when the query fails.
bool OpenAbwesenheitenOfRange(std::int32_t mitID, const tObDateRange& range, db::Database* db,
                              std::unique_ptr<db::Query>& query);
// True when an absence of the employee touches the absence's range (with
// exceptRecNo not 0: one other than that row).
bool HasOverlappingAbwesenheit(const tAbwesenheit& absence, std::int32_t exceptRecNo, db::Database* db = nullptr);
// Loads a valid absence (exception) cache again for the employee and range
// it was loaded for; false on any error, the cache then closed.
bool ReloadAbwesenheitCache();
bool ReloadAusnahmeCache();

// Inserts the exception day (comment cut to 80 characters in the record),
// then reloads a valid exception cache; false on any error.
bool InsertAusnahme(tAusnahme& ausnahme, std::int32_t mitID, db::Database* db = nullptr);

// The short text of the absence reason with that Nummer; empty for a Nummer
// of 0 or below or none.
std::string GetFehlgrundKurz(std::int32_t nummer, db::Database* db = nullptr);

}  // namespace kalvex
