// Table access of the three request tables. A database left empty means the
// thread's main database (the server's request database during a call).
//
// Errors: the readers by RecNo of booking and absence requests let a
// database error of their query through; the booking-request insert answers
// false only for a key violation (the same request again) and lets every
// other error through; everything else answers false on any error.
// Inserts stamp Issued with the local now; updates write the record's.
// Status is written as 0 into absence and exception-day requests.
#pragma once

#include <cstdint>

#include "model/bookings/requests.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// The readers of one request by RecNo take `along`, a read sent to the
// server together with theirs (Query::OpenSendingAhead), whose rows then
// wait for its own Open.

// ---- booking requests (tbl_zeit_pze_ess) ----
bool ReadZeitbuchungPZEESS(tZeitbuchung_PZE_ESS& request, std::int32_t recNo, db::Database* db = nullptr,
                           db::Query* along = nullptr);
bool ReadZeitbuchungPZEESSFromDataSet(const db::Query& query, tZeitbuchung_PZE_ESS& request);
// Mode 1 (insert) sets MitID and Issued := now, mode 2 (update) the record's
// Issued and no MitID. Cuts the record's comments first.
bool SetZeitbuchungPZEESSParams(int mode, db::Query& query, tZeitbuchung_PZE_ESS& request, std::int32_t mitID);
bool InsertZeitbuchungPZEESS(tZeitbuchung_PZE_ESS& request, std::int32_t mitID, db::Database* db = nullptr);
bool UpdateZeitbuchungPZEESS(tZeitbuchung_PZE_ESS& request, std::int32_t recNo, db::Database* db = nullptr);

// ---- absence requests (tbl_abw_ess); the column Art holds the reason's RecNo ----
bool ReadAbwesenheitESS(tAbwesenheit_ESS& request, std::int32_t recNo, db::Database* db = nullptr,
                        db::Query* along = nullptr);
bool ReadAbwesenheitESSFromDataSet(const db::Query& query, tAbwesenheit_ESS& request);
bool InsertAbwesenheitESS(tAbwesenheit_ESS& request, std::int32_t mitID, db::Database* db = nullptr);
bool UpdateAbwesenheitESS(tAbwesenheit_ESS& request, std::int32_t recNo, db::Database* db = nullptr);

// ---- exception-day requests (tbl_ausn_ess) ----
bool ReadAusnahmeESS(tAusnahme_ESS& request, std::int32_t recNo, db::Database* db = nullptr,
                     db::Query* along = nullptr);
bool ReadAusnahmeESSFromDataSet(const db::Query& query, tAusnahme_ESS& request);
bool InsertAusnahmeESS(tAusnahme_ESS& request, std::int32_t mitID, db::Database* db = nullptr);
bool UpdateAusnahmeESS(tAusnahme_ESS& request, std::int32_t recNo, db::Database* db = nullptr);

}  // namespace kalvex
