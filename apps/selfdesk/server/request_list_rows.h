// The rows of "DS" that the request lists answer ("reqdata", "gendata",
// "histdata"): the booking requests, then the absence requests, then the
// exception-day requests, each in its query's order, with the same fields
// in the same order for all three kinds:
//
//   MitID, PersNr, MitName   the requester (gendata, histdata)
//   RecNo, Kind              Kind 1 booking, 2 absence, 3 booking change, 4 exception day
//   Date1, Date2, Time       date-time texts; a field the kind has not is 0 (1899-12-30T00:00:00)
//   Days, alt_Pause          floats; alt_Pause in hours as stored
//   ArtText                  the booking kind, the absence reason or the exception kind
//   Issued, Comment, Auth_State
//   Auth_Name                the decider (reqdata)
//   Auth_Comment
//   Auth_Time                (reqdata, histdata)
#pragma once

#include "platform/http/remote_values.h"

namespace kalvex {
namespace db {
class Database;
class Query;
}
}  // namespace kalvex

namespace kalvex::selfdesk {

enum class RequestList { Own, ToApprove, History };

// Appends one row per row of the three open queries of the list's loader
// (request_lists.h) to rows, a JSON array; the absence reasons' names are
// read on db. Query errors reach the caller.
void AppendRequestRows(RequestList list, db::Query& bookings, db::Query& absences, db::Query& exceptions,
                       db::Database& db, http::OrderedJson& rows);

}  // namespace kalvex::selfdesk
