// The business calendar (tbl_bkal_entry) and its copy.
//
// Around an evaluation run the calendar is copied into the memory table
// "##tbl_bkal_entry" of the main database's connection, so that the per-day
// look-ups stay off the shared table. The copy belongs to that one
// connection: GetKalEntryByDate and ReadKalEntry read it only when they run
// on the database it was made on; on any other (another session, a server
// worker's own main database) they read tbl_bkal_entry. The copy is process
// state for one caller at a time and has no lock; close it before its
// database is closed.
//
// A day is covered by an entry when 00:00 of the day lies within Von..Bis.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obdate.h"
#include "model/roster/kalender.h"

namespace kalvex {

namespace db {
class Database;
}

// The name of the copy.
inline constexpr const char* kKalenderCacheTable = "##tbl_bkal_entry";

// The kind of the first entry of the calendar that covers the day (lowest
// kind, then earliest start, then earliest end), read into entry; -1 for
// KalID 0, no such entry or one that cannot be read. Database errors reach
// the caller.
std::int32_t GetKalEntryByDate(std::int32_t kalID, const tObDate& date, tBetrKalEntry& entry,
                               db::Database* db = nullptr);

// The Bezeichnung (up to 255 characters) of the first entry of that kind
// covering the day, from tbl_bkal_entry always; empty for KalID 0 or none.
// Database errors reach the caller.
void GetKalEntryBezeichnung(std::int32_t kalID, const tObDate& date, std::int32_t art, std::string& text,
                            db::Database* db = nullptr);

// Fills the entry from the row; false for RecNo 0 or no row. Fields that
// are not read keep their values. Database errors reach the caller.
bool ReadKalEntry(tBetrKalEntry& entry, std::int32_t recNo, db::Database* db = nullptr);

// Makes the copy on the thread's main database, replacing one that exists.
// Database errors reach the caller (the copy then stays closed).
bool OpenKalenderCache();
// Drops the copy (on SQLite empties it, for the next opening on the same
// connection to refill: see kalender_io.cpp); false when that fails (the
// copy counts as closed anyway).
bool CloseKalenderCache();
bool KalenderCacheActive();

}  // namespace kalvex
