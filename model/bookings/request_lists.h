// The three request lists behind "reqdata", "gendata" and "histdata". Each
// resolves the caller's personnel number and opens three queries (booking
// requests, absence requests, exception-day requests) that the caller owns.
// Answers 4 for an unknown number, 6 when a query cannot be opened (the
// later ones stay closed), else 0. Every ORDER BY ends with RecNo, so rows
// of equal dates come out alike on both engines.
#pragma once

#include <cstdint>
#include <string>

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// The caller's own requests, with the decider's names (empty while open).
int LoadOwnRequests(const std::string& persNr, db::Query& bookings, db::Query& absences, db::Query& exceptions,
                    db::Database* db = nullptr);
// The open requests (Auth_State 0 or NULL) of the employees the caller
// decides for (SelectMitOfVorgesetzter with deputies fills the request's
// "##mitsel"; an error there is raised), with the requesters' names.
int LoadRequestsToApprove(const std::string& persNr, db::Query& bookings, db::Query& absences,
                          db::Query& exceptions, db::Database* db = nullptr);
// The requests the caller has decided (Auth_ID the caller, Auth_State above 0).
int LoadApprovalHistory(const std::string& persNr, db::Query& bookings, db::Query& absences,
                        db::Query& exceptions, db::Database* db = nullptr);

}  // namespace kalvex
