// The production-data lists of the module "/evalbde": the order tree for
// the clients' order picker, the long text of an order, the resources, the
// order templates and an employee's last production bookings.
//
// The list workers open the caller's query on the caller's request
// database and answer 0 or their failure code; the handler turns the open
// query into "DS" rows. A list's own query answers its failure by the code;
// the database error of a look-up (the employee, an order's name, the
// tree's last change) reaches the handler and ends the call.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace kalvex::db {
class Database;
class Query;
}  // namespace kalvex::db

namespace kalvex::selfdesk {

// The status of a closed order: closed orders are never offered.
inline constexpr std::int32_t kArchivedState = 8;

// The order tree when it changed after currentDT: hasChanged, newDT (the
// tree's last change, which the client sends back next time) and the query
// open on every order except the root and the closed ones, in tree order,
// with the numbers and names of parent and grandparent (own1Nr, own1Bez,
// own2Nr, own2Bez). Without the setting DirektBuchOK only orders deep
// enough for booking are listed (two or three levels, by the level count).
// Unchanged: hasChanged false, newDT = currentDT, 5. A failed tree query
// also leaves the client's tree as it is (false, currentDT) and answers 5.
int LoadAuftragTree(bool& hasChanged, TDateTime& newDT, db::Query& query, db::Database& db, TDateTime currentDT);

// The order's name with its ancestors' names; 5 for an unknown order or
// without a request database.
int GetProjLongText(std::int32_t recNo, std::string& text);

// "RecNo, Nummer, Bezeichnung" by Bezeichnung (RecNo settles equal names
// alike on both engines); 0, or 5 when the query fails.
int LoadRessourcen(db::Query& query, db::Database& db);
int LoadTemplates(db::Query& query, db::Database& db);

// The employee's five newest production bookings, newest first (date and
// time, then RecNo, both descending), each with its order's expanded name
// (ProjBez) and key (ForeignKey); a booking whose order is gone drops out
// after the five are chosen. 4 for an unknown employee, 7 when the query
// fails, else 0.
int LoadLastBDEBuchungen(const std::string& persNr, db::Query& query, db::Database& db);

}  // namespace kalvex::selfdesk
