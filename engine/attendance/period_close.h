// The period close at the end of the run: the new balance of each account
// from its carry-over and the run's net change, with the period limits and,
// when the caller asks for a close, the carry-over with its own limits.
// What leaves an account through a limit goes to its follow-up account
// and its excess wage type. The accounts go in order 1 to 10: an excess
// passed to a higher number enters that account's balance in this close,
// one passed to a lower number only its run totals.
//
// The close starts with the start balances once more, from the copy of the
// archived close the run read at its start.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void PeriodClose(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
