// The server's writers of production bookings (tbl_zeit_bde) and resource
// bookings (tbl_zeit_ress). Each insert runs the order follow-up
// (proj_followup.h) in the same transaction as the booking, or inside a
// savepoint of a transaction the caller holds open: a booking never stands
// without its follow-up, nor a follow-up without its booking.
//
// Modes: 1 and 4 write the employee (resource), badge, original values and
// device; 1 and 2 stamp Changed_By with the logged-in user, the others 0.
// Selfdesk writes with mode 4.
#pragma once

#include <cstdint>

#include "model/bookings/zeitbuchung.h"
#include "model/tree/ressource.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

inline constexpr int kBookingModeServer = 4;

// Binds the INSERT's parameters; false when a value cannot be set.
bool SetZeitbuchungBDEParams(int mode, db::Query& query, const tZeitbuchung_BDE& booking, std::int32_t mitID);
bool SetRessBuchungParams(int mode, db::Query& query, const tRessBuchung_BDE& booking, std::int32_t ressID);

// Inserts the booking and runs its follow-up. False for MitID (RessID) 0.
// A key violation (the same booking again) rolls back and answers false
// with duplicate set. Any other database error, and a follow-up write that
// fails, roll both back and pass on as db::DbError.
bool InsertZeitbuchungBDE(const tZeitbuchung_BDE& booking, std::int32_t mitID, int mode, db::Database* db,
                          bool& duplicate);
bool InsertRessBuchung(const tRessBuchung_BDE& booking, std::int32_t ressID, int mode, db::Database* db,
                       bool& duplicate);

}  // namespace kalvex
