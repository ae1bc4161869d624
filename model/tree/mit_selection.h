// The employee and resource selections of a request: the server's calls
// fill "##mitsel" with one employee or with a supervisor's team and read it
// in their SQL. The tables are those of selection.h: with no database (or
// the thread's main database, which is a request's own database during a
// server call) the thread's tables; with another database a table of the
// same definition on it, one per kind and thread (an earlier one of another
// database is closed first).
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
class MemTable;
class Query;
}  // namespace db

// Makes sure the selection table exists (and is open) on the database; true.
bool OpenMitSelTable(db::Database* db = nullptr);
bool OpenRessSelTable(db::Database* db = nullptr);
// Closes (drops) the database's selection table; false for no database.
bool CloseMitSelTable(db::Database* db);
bool CloseRessSelTable(db::Database* db);
bool CloseProjSelTable(db::Database* db);

// The rows of the employee selection; 0 when it cannot be made.
std::int32_t GetMitSelCount(db::Database* db = nullptr);
// Empties the employee selection and adds the one employee (sort order 1);
// false when the row cannot be added.
bool AddMitToSelection(std::int32_t mitID, db::Database* db = nullptr);
// Fills the employee selection with the supervisor's employees by Nachname
// and, with deputies, then the employees of every supervisor who is absent
// today and has vorgID as deputy (Vertreter), by Nachname; an employee
// already selected is skipped. True.
bool SelectMitOfVorgesetzter(std::int32_t vorgID, bool withDeputies, db::Database* db = nullptr);

// Whether the employee belongs to the set SelectMitOfVorgesetzter (with
// deputies) makes for vorgID, asked for the one employee without filling
// the selection.
bool IsMitOfVorgesetzter(std::int32_t vorgID, std::int32_t mitID, db::Database* db = nullptr);

// The same test for the employee of a request row (RecNo of requestTable),
// in two steps so that its query can go to the server along with the read
// of the request itself (Query::OpenSendingAhead): Prepare sets the query's
// text, IsRequestOfVorgesetzter opens it (on rows read ahead, if any) and
// answers as IsMitOfVorgesetzter does for the row's MitID; false when the
// row is missing.
void PrepareRequestSupervisor(db::Query& query, const char* requestTable, std::int32_t recNo);
bool IsRequestOfVorgesetzter(std::int32_t vorgID, db::Query& requestSupervisor, db::Database* db = nullptr);

// The employee selection table of the database (see above).
db::MemTable& MitSelTableOf(db::Database* db);

}  // namespace kalvex
