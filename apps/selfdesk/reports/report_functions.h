// The five functions the report definitions call by name (error texts of
// the journal, the change log's texts, absence-reason texts), in the report
// layer's function table under "Kalvex Funktionen".
#pragma once

#include "platform/report/script_functions.h"

namespace kalvex::selfdesk {

// The process's table, filled on first use.
const report::ScriptFunctionTable& KalvexReportFunctions();

}  // namespace kalvex::selfdesk
