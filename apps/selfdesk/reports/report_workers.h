// The report workers of the remote functions "journal", "EinsatzSolo",
// "ZeitSolo" and "bdemitjour": each fills its report's data for one
// employee and range on the request's database, builds the report and
// paints it into a PDF (A4 landscape, the time list portrait), which the
// handler answers in "Rep".
//
// The handler holds its module's lock, has opened the request database
// (the thread's main database for the call) and found the employee; the
// workers answer 0 with the PDF, 5 when the report could not be prepared
// or painted, 7 for a range the server refuses. A database error they do
// not catch reaches the handler and ends the call with the server's error
// answer.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obdate.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::selfdesk {

// Ranges longer than this many days are refused with 7 and nothing is
// read: the module lock would be held for the whole of a long range.
inline constexpr std::int32_t kMaxReportDays = 400;
// True when the range from von to bis covers more than kMaxReportDays days.
bool ReportRangeTooLong(const tObDate& von, const tObDate& bis);

int BuildJournalReport(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                       std::string& rep);
int BuildEinsatzSoloReport(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                           std::string& rep);
// 5 when the range holds no booking of the employee.
int BuildZeitSoloReport(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                        std::string& rep);
int BuildBDEMitJournal(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                       std::string& rep);

}  // namespace kalvex::selfdesk
