// The employee's ten time accounts during the run: start balances from the
// last period close, the automatic account of each day, the run's upper
// limits, automatic postings, the allocation of overtime and undertime with
// the period limits and follow-up accounts, the day's limits, and the
// postings of each account per day. Account values are whole minutes,
// factors percent (0 counts 100); ties round to the even neighbour.
//
//   StartBalances        balances, carry-over and sums of the close that ends
//                        exactly on From - 1 (none: from 0, or the stored
//                        carry-over when the client's period ended there)
//   AutoAccountOfDay     AutoAccount and AutoAmount of every day
//   AccountUpperLimits   AccountMax (GetPerLimO, less the target with LimOSollDiff)
//   AutoAccountPostings  "99999011" debit and "99999012" credit lines
//   AllocateToAccounts   "99999004"/"99999008" onto the plus and minus accounts
//   AccountDayLimits     the day's limits; the excess to follow-up accounts
//   PostAccountLines     the account blocks of the days and the run from the lines
//
// The allocation starts each account's day from 0, not from its balance:
// it may book more than the limits allow, and the day's limits, which see
// the real balance, move the rest on. Both steps leave each day's closing
// balance as its lines stand, so the next day starts from the balance
// after the limits.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// The line mark (tBewertungsEintrag::Marks) of an automatic account credit
// ("99999012" of the automatic postings): the wage-type sums count its pair
// wage type positive.
inline constexpr int kAutoCreditMark = 1;

void StartBalances(tErgebnis_PZE_Vorstufe& result);
void AutoAccountOfDay(tErgebnis_PZE_Vorstufe& result);
void AccountUpperLimits(tErgebnis_PZE_Vorstufe& result);
void AutoAccountPostings(tErgebnis_PZE_Vorstufe& result);
void AllocateToAccounts(tErgebnis_PZE_Vorstufe& result);
void AccountDayLimits(tErgebnis_PZE_Vorstufe& result);
void PostAccountLines(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
