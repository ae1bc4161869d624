// The decisions of a supervisor on requests ("dogendata"): the loop over the
// decoded rows and the four workers. Each row runs on its own request
// database; the first non-zero code of the batch is the answer.
//
// A decision is final and belongs to one decider: the worker first claims
// the request (an UPDATE that only touches it while it is open), then writes
// the effect of an approval and the stamp, all in one transaction. A request
// that is no longer open (decided by another supervisor or process a moment
// before, or earlier) answers 7 and nothing changes; a failing effect or
// stamp rolls back and leaves the request open. Auth_State 0 stamps the
// decider and leaves the request open.
//
// Codes of a row: 0; 4 no database or unknown caller; 6 request not found,
// effect or stamp failed; 7 a malformed row, not open, unknown kind, a kind that does not
// match the request, Auth_State outside 0 to 255, a negative Days or PMenge,
// an employee outside the caller's team (SelectMitOfVorgesetzter with
// deputies), an approved absence whose reason no longer exists or whose first day lies
// after its last, a count over
// more than 400 days; 11 an absence overlaps. An error a worker does not
// catch (the absence count, a day look-up) rolls its row back and ends the
// call; the rows before it keep their decisions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/http/remote_values.h"

namespace kalvex::selfdesk {

enum DecisionKind : std::int32_t {
  kDecideBooking = 1,
  kDecideAbsence = 2,
  kDecideChange = 3,
  kDecideException = 4,
};

struct Decision {
  std::int32_t kind = 0;
  std::int32_t recNo = 0;
  std::int64_t authState = 0;
  std::string authComment;
  double days = 0;    // absences: the days to book, 0 = count them
  double pMenge = 0;  // exception days: the break length in hours
  bool malformed = false;  // Kind, RecNo or Auth_State was no whole number: the row answers 7
};

// The rows of "DS" (Kind, RecNo, Auth_State, Auth_Comment, Days, PMenge); a
// missing field reads as 0 or empty, as do a mistyped comment, Days or
// PMenge. Kind, RecNo and Auth_State take an integral float (1.0) as its
// integer; any other value there (1.5, "1", true, out of range) marks the
// row malformed.
std::vector<Decision> DecodeDecisions(const http::Json& rows);

// The loop: 7 without rows (rows null); else every row runs and the first
// non-zero code is the answer.
int DecideRequests(const std::string& persNr, const std::vector<Decision>* rows);

int ApproveZeitRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                       const std::string& comment);
int ApproveGehtRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                       const std::string& comment);
int ApproveAbwRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                      const std::string& comment, double days);
int ApproveAusnRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                       const std::string& comment, double pMenge);

}  // namespace kalvex::selfdesk
