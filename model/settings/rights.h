// Rights of a user: which programs the user may use (application rights) and
// which employees and resources the user may see.
//
// Every right row (departments, employee groups, resource groups, programs)
// may be temporary: a row with TempOnly set counts only while the server's
// current date and time lies between its FromDate and ToDate.
//
// An employee is visible through the department the employee works in today
// (an alternative-department exception moves the employee for its days) or
// through any of the employee's groups; a resource through its first group.
// Runwatch loads the visible employees and resources of the logged-in user
// into "##mitright" and "##ressright" once and filters its views with them.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
class Query;
}
struct tBenutzer;

// Set by LoadMitRights / LoadRessRights; while set, the checks answer from
// the memory tables.
extern bool MitRightsLoaded;
extern bool RessRightsLoaded;

// Sets user.AppRechte for the program: -1 (every right) for administrators
// and users with all programs, else the program's right row. False when the
// user has no right row for the program (or on an error).
bool LoadAppRechte(tBenutzer& user, std::int32_t programNr, db::Database* rightsDb = nullptr);

// Whether the user may see the employee or resource. dataDb holds the
// employees and resources (default: the main database), rightsDb the rights
// (default: the system database).
bool HasMitRight(const tBenutzer& user, std::int32_t mitID, db::Database* dataDb = nullptr,
                 db::Database* rightsDb = nullptr);
bool HasRessRight(const tBenutzer& user, std::int32_t ressID, db::Database* dataDb = nullptr,
                  db::Database* rightsDb = nullptr);

// Fill "##mitright" / "##ressright" with every employee / resource that
// CurrentBenutzer may see and set the loaded flag.
void LoadMitRights();
void LoadRessRights();

// Whether the pair is in the memory table; errors count as false.
bool IsInMitRight(std::int32_t userRecNo, std::int32_t mitID);
bool IsInRessRight(std::int32_t userRecNo, std::int32_t ressID);

// Opens the employee's group memberships (RecNo, GrpID) into query; the
// caller owns it. False, and no query, when the employee is in no group.
// Query errors reach the caller.
bool OpenMitGruppen(std::int32_t mitID, db::Query& query, db::Database* db = nullptr);
// The resource's first group; 0 for none. Query errors reach the caller.
std::int32_t GetRessGruppe(std::int32_t ressID, db::Database* db = nullptr);

}  // namespace kalvex
