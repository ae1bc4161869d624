// Table access of the employee (tbl_mit) and its time accounts
// (tbl_mit_zkto). A database left empty means the thread's main database.
// Not found is no error: 0 or false, and a record passed in stays as it was.
// The department look-up (GetMitarbeiterAbteilung) is in mitarbeiter_io.h.
#pragma once

#include <cstdint>

#include "model/master/mitarbeiter.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// RecNo of the employee's account with that number; 0 when mitID or nummer
// is 0 (no query) or there is none. Database errors reach the caller.
std::int32_t GetMitZeitkontoRecNoByNummer(std::int32_t mitID, std::uint8_t nummer, db::Database* db = nullptr);
// The account number (1..10) of an account row; 0 for RecNo 0 or none.
std::int32_t GetMitZeitkontoNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// Whether the employee is provisional; false for mitID 0 or none.
bool IsMitarbeiterProvisory(std::int32_t mitID, db::Database* db = nullptr);

// Reads the employee row into the record: false for RecNo 0 (no query) or
// no row, the record then untouched; else the result of
// ReadMitarbeiterFromDataSet. Database errors of the query reach the caller.
bool ReadMitarbeiter(tMitarbeiter& mitarbeiter, std::int32_t recNo, db::Database* db = nullptr);
// Copies the current row of an open query on tbl_mit into the record after
// clearing it. The fixed-target wage types and accounts are converted on the
// query's own database, every other reference on the main database. Any
// error ends the copy with false (never raised): the fields copied so far
// keep their values, the rest those of Clear.
bool ReadMitarbeiterFromDataSet(const db::Query& q, tMitarbeiter& mitarbeiter);

// Reads an account row: RecNo := the argument, then the columns. The record
// is not cleared first (VorVortrag keeps its value). False for RecNo 0 or no
// row, the record then untouched; database errors reach the caller.
bool ReadMitZeitkonto(tMitZeitkonto& konto, std::int32_t recNo, db::Database* db = nullptr);
// The employee's accounts 1..10 in one query, each as ReadMitZeitkonto
// would read the row GetMitZeitkontoRecNoByNummer finds; found[n] tells
// which were read (the others untouched). Answers how many; 0 for MitID 0.
// Database errors reach the caller.
std::int32_t ReadMitZeitkonten(std::int32_t mitID, IndexedArray<tMitZeitkonto, 1, 10>& accounts,
                               IndexedArray<bool, 1, 10>& found, db::Database* db = nullptr);

}  // namespace kalvex
