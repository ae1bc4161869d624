#include "engine/attendance/period_close.h"

#include "model/settings/global_options.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"
#include "engine/attendance/time_accounts.h"

namespace kalvex {

namespace {

// Books minutes of excess on a wage type: as a wage-type sum, or with
// AbschlussAlsLA as an off-day line on the last day of the range.
void PostExcess(tErgebnis_PZE_Vorstufe& result, std::string_view wageType, std::int32_t minutes) {
  if (result.RunOption2 == 0) {
    AddWageTypeSum(result.WageTypeSums, wageType, 0, minutes);
    return;
  }
  const tLohnart* known = RunWageType(result, wageType);
  if (known == nullptr || result.DayCount < 1) return;
  tErgebnis_Tag& last = result.Day(result.DayCount);
  AddOffDayLine(last.Lines, last.Index, last.Date, 0, minutes, 0, *known);
}

// A limit's wage type takes the excess: with the "combined" mark only when
// a follow-up account took it too, without it always.
void ExcessToWageType(tErgebnis_PZE_Vorstufe& result, const std::string& wageType, bool combined,
                      bool followValid, std::int32_t minutes) {
  if (wageType.empty() || (combined && !followValid)) return;
  PostExcess(result, wageType, minutes);
}

void ShiftPosted(tKontoTagSumme& totals, std::int32_t minutes) {
  totals.Posted += minutes;
  totals.NetChange += minutes;
}

// The carry-over of a close: the new balance within the carry-over limits.
void CarryOver(tErgebnis_PZE_Vorstufe& result, std::int32_t k) {
  tMitZeitkonto& account = result.Employee.Zeitkonto[k];
  std::int32_t carry = account.Saldo;
  // The carry-over drops at most by what absences took off the account.
  if (account.VorMind_Off && account.Vortrag - carry > result.AbsenceToAccount[k]) {
    carry = account.Vortrag - result.AbsenceToAccount[k];
  }
  if (carry > account.GetVorLimO()) {
    const std::int32_t x = carry - account.GetVorLimO();
    carry = account.GetVorLimO();
    const bool follow = ValidAccount(account.VorLimO_Kto);
    if (follow) result.AccountRunTotals[account.VorLimO_Kto].NetChange += WeightedMinutes(x, account.VorLimO_Fak);
    ExcessToWageType(result, account.VorLimO_LA, account.VorLimO_Komb, follow, x);
  }
  if (carry < account.GetVorLimU()) {
    const std::int32_t d = account.GetVorLimU() - carry;
    carry = account.GetVorLimU();
    const bool follow = ValidAccount(account.VorLimU_Kto);
    if (follow) result.AccountRunTotals[account.VorLimU_Kto].NetChange -= d;
    ExcessToWageType(result, account.VorLimU_LA, account.VorLimU_Komb, follow, d);
  }
  account.Vortrag = carry;
  account.Saldo = carry;
  account.VortragDat = result.CalcDate.GetDateTime();
  if (GlobalOptions.Opt_30) {
    account.ZuSumme = result.AccountCredits[k];
    account.EntSumme = result.AccountDebits[k];
  }
}

}  // namespace

void PeriodClose(tErgebnis_PZE_Vorstufe& result) {
  StartBalances(result);
  const bool carryOver = result.RunOption1 != 0 || result.RunOption2 != 0;
  // In account order: an excess passed to a higher number enters that
  // account's balance in this close, one passed lower only its run totals.
  for (std::int32_t k = 1; k <= 10; ++k) {
    tMitZeitkonto& account = result.Employee.Zeitkonto[k];
    if (!account.InUse) continue;
    tKontoTagSumme& run = result.AccountRunTotals[k];
    account.Saldo = account.Vortrag + run.NetChange;

    const std::int32_t upper = result.AccountMax[k];
    if (account.Saldo > upper) {
      const std::int32_t x = account.Saldo - upper;
      account.Saldo = upper;
      ShiftPosted(run, -x);
      const bool follow = ValidAccount(account.PerLimO_Kto);
      if (follow) ShiftPosted(result.AccountRunTotals[account.PerLimO_Kto], WeightedMinutes(x, account.PerLimO_Fak));
      ExcessToWageType(result, account.PerLimO_LA, account.PerLimO_Komb, follow, x);
    }
    const std::int32_t lower = account.GetPerLimU();
    if (account.Saldo < lower) {
      const std::int32_t d = lower - account.Saldo;
      account.Saldo = lower;
      ShiftPosted(run, d);
      const bool follow = ValidAccount(account.PerLimU_Kto);
      if (follow) ShiftPosted(result.AccountRunTotals[account.PerLimU_Kto], -d);
      ExcessToWageType(result, account.PerLimU_LA, account.PerLimU_Komb, follow, d);
    }
    account.SaldoDat = result.CalcDate.GetDateTime();
    if (carryOver) CarryOver(result, k);
  }
}

}  // namespace kalvex
