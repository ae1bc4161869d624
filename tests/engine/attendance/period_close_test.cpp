// The period close on the step itself: the new balance within the period
// limits and, when the caller asks for a close, the carry-over with its own
// limits. No caller of the run asks for one today, so only these tests
// reach the carry-over.
#include <gtest/gtest.h>

#include <functional>

#include "model/settings/global_settings.h"
#include "engine/attendance/period_close.h"
#include "engine/attendance/time_accounts.h"
#include "tests/engine/attendance/evaluation_week.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;

using testing::Su;

class PeriodCloseTest : public testing::EvaluationWeekTest {};

struct CarryOverCase {
  const char* name;
  std::uint8_t mitAbschluss, abschlussAlsLA;
  std::int32_t vortrag;    // account 1's carry-over before the run
  std::int32_t netChange;  // account 1's net change of the run
  std::function<void(tErgebnis_PZE&, tMitZeitkonto&)> arrange;
  std::int32_t saldo, newVortrag;
  std::int32_t net3, net4;           // run net change of accounts 3 and 4 afterwards
  const char* wageType;              // excess wage type, empty none
  std::int32_t sum, offDayLine;      // its sum, its off-day line on Sunday
};

TEST_P(PeriodCloseTest, BalanceAndCarryOver) {
  for (const char* la : {"VLO", "VLU", "PLU"}) WageType(la);
  const auto none = [](tErgebnis_PZE&, tMitZeitkonto&) {};
  const CarryOverCase cases[] = {
      {"no close asked: the carry-over stays", 0, 0, 100, 50, none, 150, 100, 0, 0, "", 0, 0},
      {"close: the balance is carried over", 1, 0, 100, 50, none, 150, 150, 0, 0, "", 0, 0},
      {"VorMind_Off: the carry-over drops at most by the absences", 1, 0, 500, -400,
       [](tErgebnis_PZE& r, tMitZeitkonto& a) {
         a.VorMind_Off = true;
         r.AbsenceToAccount[1] = 120;
       },
       380, 380, 0, 0, "", 0, 0},
      {"VorMind_Off: a drop within the absences stays", 1, 0, 500, -100,
       [](tErgebnis_PZE& r, tMitZeitkonto& a) {
         a.VorMind_Off = true;
         r.AbsenceToAccount[1] = 120;
       },
       400, 400, 0, 0, "", 0, 0},
      {"upper carry-over limit: half to account 3, all to the combined wage type", 1, 0, 0, 700,
       [](tErgebnis_PZE&, tMitZeitkonto& a) {
         a.VorLimO_aktiv = true;
         a.VorLimO = 600;
         a.VorLimO_Kto = 3;
         a.VorLimO_Fak = 50;
         a.VorLimO_LA = "VLO";
         a.VorLimO_Komb = true;
       },
       600, 600, 50, 0, "VLO", 100, 0},
      {"upper carry-over limit: a combined wage type needs the follow-up account", 1, 0, 0, 700,
       [](tErgebnis_PZE&, tMitZeitkonto& a) {
         a.VorLimO_aktiv = true;
         a.VorLimO = 600;
         a.VorLimO_LA = "VLO";
         a.VorLimO_Komb = true;
       },
       600, 600, 0, 0, "VLO", 0, 0},
      {"lower carry-over limit: account 4 loses, the wage type takes it", 1, 0, 0, -700,
       [](tErgebnis_PZE&, tMitZeitkonto& a) {
         a.VorLimU_aktiv = true;
         a.VorLimU = -600;
         a.VorLimU_Kto = 4;
         a.VorLimU_LA = "VLU";
       },
       -600, -600, 0, -100, "VLU", 100, 0},
      {"lower period limit: raised, account 4 pays", 0, 0, 0, -100,
       [](tErgebnis_PZE&, tMitZeitkonto& a) {
         a.PerLimU_aktiv = true;
         a.PerLimU = -60;
         a.PerLimU_Kto = 4;
         a.PerLimU_LA = "PLU";
         a.PerLimU_Komb = true;
       },
       -60, 0, 0, -40, "PLU", 40, 0},
      {"excess as a line: an off-day line on the range's last day", 0, 1, 0, 700,
       [](tErgebnis_PZE&, tMitZeitkonto& a) {
         a.VorLimO_aktiv = true;
         a.VorLimO = 600;
         a.VorLimO_LA = "VLO";
       },
       600, 600, 0, 0, "VLO", 0, 100},
  };
  for (const CarryOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The range starts after the client's period end: the stored
    // carry-over stands, no close is looked for in vain.
    GlobalSettings.LastPerAb.To = D(2, 6, 2024);
    auto r = Result();
    r->RunOption1 = c.mitAbschluss;
    r->RunOption2 = c.abschlussAlsLA;
    tMitZeitkonto& account = r->Employee.Zeitkonto[1];
    account.InUse = true;
    account.Vortrag = c.vortrag;
    c.arrange(*r, account);
    AccountUpperLimits(*r);
    r->AccountRunTotals[1].Posted = r->AccountRunTotals[1].NetChange = c.netChange;
    PeriodClose(*r);

    EXPECT_EQ(account.Saldo, c.saldo);
    EXPECT_EQ(account.Vortrag, c.newVortrag);
    EXPECT_EQ(account.SaldoDat, r->CalcDate.GetDateTime());
    EXPECT_EQ(account.VortragDat, c.mitAbschluss || c.abschlussAlsLA ? r->CalcDate.GetDateTime() : 0);
    EXPECT_EQ(r->AccountRunTotals[3].NetChange, c.net3);
    EXPECT_EQ(r->AccountRunTotals[4].NetChange, c.net4);
    if (*c.wageType != 0) {
      const tLASummenEintrag* sum = r->WageTypeSums.FindSum(c.wageType);
      EXPECT_EQ(sum != nullptr ? sum->Minutes : 0, c.sum);
      EXPECT_EQ(Minutes(r->Day(Su), c.wageType), c.offDayLine);
    }
  }
}

// An account that is not in use is left alone, whatever its totals.
TEST_P(PeriodCloseTest, AccountsNotInUseStay) {
  GlobalSettings.LastPerAb.To = D(2, 6, 2024);
  auto r = Result();
  r->RunOption1 = 1;
  tMitZeitkonto& account = r->Employee.Zeitkonto[2];
  account.Vortrag = 70;
  account.Saldo = 5;
  AccountUpperLimits(*r);
  r->AccountRunTotals[2].NetChange = 40;
  PeriodClose(*r);
  EXPECT_EQ(account.Saldo, 0);  // the start logic found no close
  EXPECT_EQ(account.Vortrag, 70);
  EXPECT_EQ(account.SaldoDat, 0);
}

KALVEX_INSTANTIATE_DB_TEST(PeriodCloseTest);

}  // namespace
}  // namespace kalvex
