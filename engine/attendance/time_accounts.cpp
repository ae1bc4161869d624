#include "engine/attendance/time_accounts.h"

namespace kalvex {

void StartBalances(tErgebnis_PZE_Vorstufe& /*result*/) {}

void AutoAccountOfDay(tErgebnis_PZE_Vorstufe& /*result*/) {}

void AccountUpperLimits(tErgebnis_PZE_Vorstufe& /*result*/) {}

void AutoAccountPostings(tErgebnis_PZE_Vorstufe& /*result*/) {}

void AllocateToAccounts(tErgebnis_PZE_Vorstufe& /*result*/) {}

void AccountDayLimits(tErgebnis_PZE_Vorstufe& /*result*/) {}

void PostAccountLines(tErgebnis_PZE_Vorstufe& /*result*/) {}


}  // namespace kalvex
