// Filling the journal's result tables from the stored daily results
// (tbl_erg_tage and its three detail tables, written by a program outside
// this system) for the employees of the request's "##mitsel".
//
// No evaluation runs here and nothing lets a message queue run: the
// fillers work on the server's worker threads under their module's lock.
#pragma once

#include "apps/selfdesk/reports/temp_pze_tables.h"
#include "common/core/obdate.h"

namespace kalvex::selfdesk {

// Fills the seven tables for the range. With onlyDaysWithTime only days
// with time (h_Gesamt > 0) come, and employees without such days drop out.
// Unless noSectionSums the sections of every leave reason marked
// KumulReport become one sum row per day, reason and comment, and the
// presence sections around them are joined. False on an error; the tables
// keep what was filled so far.
bool FillTempErgebnis(const tObDateRange& range, bool onlyDaysWithTime, bool noSectionSums,
                      TempErgebnisTables& tables);

}  // namespace kalvex::selfdesk
