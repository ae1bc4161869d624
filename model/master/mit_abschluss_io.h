// Readers of the period-close archive: a close of an employee (tbl_mar)
// with its time accounts (tbl_mar_zkto), vacation accounts (tbl_mar_ukto)
// and day counters (tbl_mar_dcnt), the child rows linked by AbID to the
// RecNo of their close. Other programs write these tables; the system only
// reads them, to take the start balances of the period after a close.
//
// Hours become whole minutes (HoursToMinutes); account references (_Kto)
// become account numbers, wage-type references (_LA) wage-type numbers, on
// the database read. A database left empty means the thread's main
// database. Every reader catches its own errors: a failing query answers 0
// or false, never an exception.
#pragma once

#include <cstdint>

#include "common/core/obdate.h"
#include "model/master/mitarbeiter.h"

namespace kalvex {

namespace db {
class Database;
}

// RecNo of the employee's close that ends exactly on `bis` (the first by
// RecNo); 0 for MitID 0 or none.
std::int32_t GetMitAbschlussRecNoByBis(std::int32_t mitID, const tObDate& bis, db::Database* db = nullptr);
// The close's columns into the record (RecNo too); false for RecNo 0 or none.
bool ReadMitAbschluss(tMitAbschluss& close, std::int32_t recNo, db::Database* db = nullptr);

// RecNo of the archived account, vacation account or day counter with that
// number (the first by RecNo); 0 for AbID 0, Nummer <= 0 or none.
std::int32_t GetMarZeitkontoRecNo(std::int32_t abID, std::int32_t nummer, db::Database* db = nullptr);
std::int32_t GetMarUrlKontoRecNo(std::int32_t abID, std::int32_t nummer, db::Database* db = nullptr);
std::int32_t GetMarDayCounterRecNo(std::int32_t abID, std::int32_t nummer, db::Database* db = nullptr);
// The archived row into the record; false for RecNo <= 0 or none. Day
// counters are cut toward zero (2.9 is 2, -2.9 is -2).
bool ReadMarZeitkonto(tMitZeitkonto& account, std::int32_t recNo, db::Database* db = nullptr);
bool ReadMarUrlKonto(tMitUrlKonto& account, std::int32_t recNo, db::Database* db = nullptr);
bool ReadMarDayCounter(tMitDayCounter& counter, std::int32_t recNo, db::Database* db = nullptr);

// The close that ends exactly on `date`, with its accounts: the record is
// reset first (accounts numbered, every value empty), so an account without
// an archived row stays empty with its number. False for MitID 0, no such
// close or a database error.
bool ReadMitAbschlussByBis(std::int32_t mitID, const tObDate& date, tMitAbschlussAusw& close,
                           db::Database* db = nullptr);

}  // namespace kalvex
