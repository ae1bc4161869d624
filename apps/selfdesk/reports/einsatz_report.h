// The deployment plan ("Einsatzplan") of one employee: a cross table over
// "##EinTage" with rows by date and the day's two events and columns by
// slot; with location the cells add the slot's location.
#pragma once

#include <string>

#include "apps/selfdesk/reports/temp_pze_tables.h"
#include "platform/report/report_model.h"

namespace kalvex::selfdesk {

struct EinsatzVariables {
  std::string aVon, aBis;  // "dd.mm.yyyy"; the range line needs both
  std::string aName, aPersNr;
  std::string Version;
  double printTime = 0;  // 0: now
};

report::Report RepEinsatzSolo(TempEinsatzTables& tables, const EinsatzVariables& vars, bool withLocation);

}  // namespace kalvex::selfdesk
