// Time accounts during the run: start balances, the automatic account and
// its postings, the allocation of overtime and undertime, the day's limits
// and the postings of each account. Results are built by hand on the week
// of Monday 3.6. to Sunday 9.6.2024 (index 1 is Monday).
#include <gtest/gtest.h>

#include <functional>

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/period_close.h"
#include "engine/attendance/time_accounts.h"
#include "engine/attendance/wage_type_sums.h"
#include "tests/engine/attendance/evaluation_week.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;
using testing::T;
using Strings = std::vector<std::string>;

using testing::Mo, testing::Tu, testing::We, testing::Su;

class TimeAccountsTest : public testing::EvaluationWeekTest {
 protected:
  // Account k of the run's employee, switched on.
  static tMitZeitkonto& Account(tErgebnis_PZE& r, std::int32_t k) {
    tMitZeitkonto& account = r.Employee.Zeitkonto[k];
    account.InUse = true;
    return account;
  }
  static void UpperLimit(tErgebnis_PZE& r, std::int32_t k, std::int32_t minutes) {
    Account(r, k).PerLimO_aktiv = true;
    Account(r, k).PerLimO = minutes;
  }
  // Unassigned overtime from 16:30 on, as the overtime step leaves it: an
  // assigned and an unassigned line over the same time.
  static void Overtime(tErgebnis_PZE& r, std::int32_t index, std::int32_t minutes) {
    tObTime to;
    to.SetSeconds(T(16, 30).GetSeconds() + minutes * 60);
    Line(r, index, "99999003", T(16, 30), to);
    Line(r, index, "99999004", T(16, 30), to);
  }
  static void Undertime(tErgebnis_PZE& r, std::int32_t index, std::int32_t minutes) {
    tObTime to;
    to.SetSeconds(T(15, 0).GetSeconds() + minutes * 60);
    Line(r, index, "99999007", T(15, 0), to);
    Line(r, index, "99999008", T(15, 0), to);
  }
  static void AllocateAndLimit(tErgebnis_PZE& r) {
    AllocateToAccounts(r);
    AccountDayLimits(r);
  }
  static std::int32_t Closing(tErgebnis_PZE& r, std::int32_t index, std::int32_t k) {
    return r.Day(index).Accounts[k].ClosingBalance;
  }
  static const tBewertungsEintrag* FirstLine(const tErgebnis_Tag& day, const std::string& wageType) {
    for (const tBewertungsEintrag& line : day.Lines) {
      if (line.WageType == wageType) return &line;
    }
    return nullptr;
  }
  static std::int32_t Sum(tErgebnis_PZE& r, const std::string& wageType) {
    const tLASummenEintrag* sum = r.WageTypeSums.FindSum(wageType);
    return sum != nullptr ? sum->Minutes : 0;
  }
};

struct AccountCase {
  const char* name;
  std::function<void(tErgebnis_PZE&)> run;  // arranges and runs the steps
  std::function<void(tErgebnis_PZE&)> check;
};

// The edge cases of the accounts, one result each.
TEST_P(TimeAccountsTest, EdgeCases) {
  WageType("LIM");
  WageType("GES");
  WageType("HALB", {{"Wert", 50}});
  WageType("X", {{"Wert", 100}});

  // 9:00 on account 1 before Monday, 10:00 its limit, 2:00 unassigned.
  const auto nineOfTen = [](tErgebnis_PZE& r) {
    UpperLimit(r, 1, 600);
    r.AccountCarry[1] = 540;
    AccountUpperLimits(r);
    Overtime(r, Mo, 120);
  };
  const AccountCase cases[] = {
      {"full account: the last hour to the follow-up account",
       [&](tErgebnis_PZE& r) {
         nineOfTen(r);
         Account(r, 1).PerLimO_Kto = 2;
         Account(r, 2);
         AllocateToAccounts(r);
         EXPECT_EQ(Lines(r.Day(Mo), "99999101"), (Strings{"16:30-18:30"}));  // the allocation books all
         AccountDayLimits(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(Lines(r.Day(Mo), "99999101"), (Strings{"16:30-17:30"}));
         EXPECT_EQ(Lines(r.Day(Mo), "99999102"), (Strings{"17:30-18:30"}));
         EXPECT_EQ(r.Day(Mo).Accounts[1].Accepted, 60);
         EXPECT_EQ(Closing(r, Mo, 1), 600);
         EXPECT_EQ(Closing(r, Mo, 2), 60);
       }},
      {"full account without a follow-up: back to unassigned",
       [&](tErgebnis_PZE& r) {
         nineOfTen(r);
         AllocateAndLimit(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(Lines(r.Day(Mo), "99999101"), (Strings{"16:30-17:30"}));
         EXPECT_EQ(Lines(r.Day(Mo), "99999004"), (Strings{"17:30-18:30"}));
         EXPECT_EQ(Lines(r.Day(Mo), "99999003"), (Strings{"16:30-17:30"}));
         EXPECT_EQ(Minutes(r.Day(Mo), "LIM"), 0);
         EXPECT_EQ(Closing(r, Mo, 1), 600);
       }},
      {"full account without a follow-up, with a limit wage type",
       [&](tErgebnis_PZE& r) {
         nineOfTen(r);
         Account(r, 1).PerLimO_LA = "LIM";
         AllocateAndLimit(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(Lines(r.Day(Mo), "99999004"), (Strings{"17:30-18:30"}));
         EXPECT_EQ(Minutes(r.Day(Mo), "LIM"), 60);
         EXPECT_EQ(Closing(r, Mo, 1), 600);
       }},
      {"combined limit wage type: at most the follow-up account's own room",
       [&](tErgebnis_PZE& r) {
         UpperLimit(r, 2, 40);
         nineOfTen(r);
         Account(r, 1).PerLimO_Kto = 2;
         Account(r, 1).PerLimO_LA = "LIM";
         Account(r, 1).PerLimO_Komb = true;
         AllocateAndLimit(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(Minutes(r.Day(Mo), "LIM"), 40);
         EXPECT_EQ(Lines(r.Day(Mo), "99999102"), (Strings{"17:30-18:10"}));
         EXPECT_EQ(Lines(r.Day(Mo), "99999004"), (Strings{"18:10-18:30"}));
         EXPECT_EQ(Closing(r, Mo, 2), 40);
       }},
      {"combined limit wage type: a follow-up account over its limit gets no negative line",
       [&](tErgebnis_PZE& r) {
         UpperLimit(r, 2, 30);
         r.AccountCarry[2] = 50;
         nineOfTen(r);
         Account(r, 1).PerLimO_Kto = 2;
         Account(r, 1).PerLimO_LA = "LIM";
         Account(r, 1).PerLimO_Komb = true;
         AllocateAndLimit(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(Minutes(r.Day(Mo), "LIM"), 0);
         EXPECT_EQ(Closing(r, Mo, 1), 600);
       }},
      {"follow-up factor 50: half the excess",
       [&](tErgebnis_PZE& r) {
         nineOfTen(r);
         Account(r, 1).PerLimO_Kto = 2;
         Account(r, 1).PerLimO_Fak = 50;
         Account(r, 2);
         AllocateAndLimit(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(Lines(r.Day(Mo), "99999102"), (Strings{"17:30-18:30"}));
         EXPECT_EQ(FirstLine(r.Day(Mo), "99999102")->AccountFactor, 50);
         EXPECT_EQ(Closing(r, Mo, 2), 30);
       }},
      {"upper limit 0 through the target: all to the follow-up account",
       [&](tErgebnis_PZE& r) {
         UpperLimit(r, 1, 480);
         Account(r, 1).LimOSollDiff = true;
         Account(r, 1).PerLimO_Kto = 2;
         Account(r, 2);
         r.TargetTotal = 2400;
         AccountUpperLimits(r);
         Overtime(r, Mo, 60);
         AllocateToAccounts(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.AccountMax[1], 0);
         EXPECT_EQ(r.AccountMax[2], tMitZeitkonto::kNoLimit);
         EXPECT_EQ(Lines(r.Day(Mo), "99999101"), Strings{});
         EXPECT_EQ(Lines(r.Day(Mo), "99999102"), (Strings{"16:30-17:30"}));
         EXPECT_EQ(r.Day(Mo).Accounts[2].RunningBalance, 60);
       }},
      {"account factor 150 posts 90; factor 0 takes the wage type's 50 and keeps it",
       [&](tErgebnis_PZE& r) {
         Account(r, 1);
         Line(r, Mo, "HALB", T(8, 0), T(9, 0), 1);
         Line(r, Tu, "X", T(8, 0), T(9, 0), 1);
         const_cast<tBewertungsEintrag*>(FirstLine(r.Day(Tu), "X"))->AccountFactor = 150;
         PostAccountLines(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.Day(Mo).Accounts[1].Posted, 30);
         EXPECT_EQ(FirstLine(r.Day(Mo), "HALB")->AccountFactor, 50);
         EXPECT_EQ(r.Day(Tu).Accounts[1].Posted, 90);
         EXPECT_EQ(r.AccountRunTotals[1].Posted, 120);
         EXPECT_EQ(r.AccountRunTotals[1].NetChange, 120);
       }},
      {"credit limit: 50 of 120 posted, 70 leave; the last day is not capped",
       [&](tErgebnis_PZE& r) {
         GlobalOptions.Opt_30 = true;
         GlobalSettings.UseTotalAccounts = true;
         Account(r, 1).ZuLimit = 600;
         Account(r, 1).UseGesLim = true;
         Account(r, 1).GesLimO_LA = "GES";
         r.AccountCredits[1] = 550;
         Line(r, Mo, "X", T(8, 0), T(10, 0), 1);
         Line(r, Su, "X", T(8, 0), T(10, 0), 1);
         PostAccountLines(r);
         SumWageTypes(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.Day(Mo).Accounts[1].Posted, 50);
         EXPECT_EQ(Minutes(r.Day(Mo), "GES"), 70);
         // The line is summed with the day's lines, once.
         EXPECT_EQ(Sum(r, "GES"), 70);
         EXPECT_EQ(r.AccountCredits[1], 600);
         EXPECT_EQ(r.Day(Su).Accounts[1].Posted, 120);
         EXPECT_EQ(Minutes(r.Day(Su), "GES"), 0);
       }},
      {"credit limit without the overall-limit settings: the excess only leaves",
       [&](tErgebnis_PZE& r) {
         GlobalOptions.Opt_30 = true;
         Account(r, 1).ZuLimit = 600;
         Account(r, 1).UseGesLim = true;
         Account(r, 1).GesLimO_LA = "GES";
         r.AccountCredits[1] = 600;
         Line(r, Mo, "X", T(8, 0), T(10, 0), 1);
         PostAccountLines(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.Day(Mo).Accounts[1].Posted, 0);
         EXPECT_EQ(Minutes(r.Day(Mo), "GES"), 0);
         EXPECT_EQ(Sum(r, "GES"), 0);
       }},
      {"pre-filter 30: the run's first 30 minutes",
       [&](tErgebnis_PZE& r) {
         Account(r, 1).VorfilterArt = 1;
         Account(r, 1).Vorfilter = 30;
         Line(r, Mo, "X", T(8, 0), T(8, 20), 1);
         Line(r, Tu, "X", T(8, 0), T(8, 40), 1);
         Line(r, We, "X", T(8, 0), T(8, 15), 1);
         PostAccountLines(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.Day(Mo).Accounts[1].Prefiltered, 20);
         EXPECT_EQ(r.Day(Mo).Accounts[1].Posted, 0);
         EXPECT_EQ(r.Day(Tu).Accounts[1].Prefiltered, 10);
         EXPECT_EQ(r.Day(Tu).Accounts[1].Posted, 30);
         EXPECT_EQ(r.Day(We).Accounts[1].Posted, 15);
         EXPECT_EQ(r.AccountRunTotals[1].Prefiltered, 30);
         EXPECT_EQ(r.AccountRunTotals[1].Posted, 45);
       }},
      {"pre-filter of kind 2: taken off the run's posted total on the last day",
       [&](tErgebnis_PZE& r) {
         Account(r, 1).VorfilterArt = 2;
         Account(r, 1).Vorfilter = 30;
         Line(r, Mo, "X", T(8, 0), T(8, 20), 1);
         PostAccountLines(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.Day(Mo).Accounts[1].Posted, 20);
         EXPECT_EQ(r.AccountRunTotals[1].Prefiltered, 20);
         EXPECT_EQ(r.AccountRunTotals[1].NetChange, 0);
         EXPECT_EQ(r.Day(Su).Accounts[1].NetChange, -20);
       }},
      {"period close without a carry-over leaves the carry-over",
       [&](tErgebnis_PZE& r) {
         GlobalSettings.LastPerAb.To = D(2, 6, 2024);
         Account(r, 1).Vortrag = 100;
         AccountUpperLimits(r);
         r.AccountRunTotals[1].NetChange = 50;
         PeriodClose(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.Employee.Zeitkonto[1].Saldo, 150);
         EXPECT_EQ(r.Employee.Zeitkonto[1].Vortrag, 100);
       }},
      {"period close in account order: an excess passed upwards enters the balance, downwards only the totals",
       [&](tErgebnis_PZE& r) {
         for (std::int32_t k : {1, 2, 3, 5}) Account(r, k);
         UpperLimit(r, 2, 100);
         UpperLimit(r, 5, 100);
         Account(r, 2).PerLimO_Kto = 3;
         Account(r, 5).PerLimO_Kto = 1;
         AccountUpperLimits(r);
         r.AccountRunTotals[1].Posted = r.AccountRunTotals[1].NetChange = 10;
         r.AccountRunTotals[2].Posted = r.AccountRunTotals[2].NetChange = 160;
         r.AccountRunTotals[5].Posted = r.AccountRunTotals[5].NetChange = 130;
         PeriodClose(r);
       },
       [](tErgebnis_PZE& r) {
         EXPECT_EQ(r.Employee.Zeitkonto[2].Saldo, 100);
         EXPECT_EQ(r.AccountRunTotals[2].Posted, 100);
         EXPECT_EQ(r.Employee.Zeitkonto[3].Saldo, 60);
         EXPECT_EQ(r.Employee.Zeitkonto[5].Saldo, 100);
         EXPECT_EQ(r.Employee.Zeitkonto[1].Saldo, 10);
         EXPECT_EQ(r.AccountRunTotals[1].NetChange, 40);
       }},
  };
  for (const AccountCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalOptions = tGlobalOptions{};
    GlobalSettings = tGlobalSettings{};
    auto r = Result();
    c.run(*r);
    c.check(*r);
  }
}

// The day's limits move time on; the closing balance has to follow, or the
// next days start above the limit with the follow-up account too low and
// overtime moves on though the account has room.
TEST_P(TimeAccountsTest, ClosingBalanceFollowsTheDaysLimits) {
  auto r = Result();
  UpperLimit(*r, 1, 600);
  Account(*r, 1).PerLimO_Kto = 2;
  Account(*r, 2);
  r->AccountCarry[1] = 540;
  AccountUpperLimits(*r);
  Overtime(*r, Mo, 120);
  Undertime(*r, Tu, 20);
  Overtime(*r, We, 30);
  AllocateAndLimit(*r);

  EXPECT_EQ(Closing(*r, Mo, 1), 600);
  EXPECT_EQ(Closing(*r, Mo, 2), 60);
  EXPECT_EQ(Closing(*r, Tu, 1), 580);
  EXPECT_EQ(Closing(*r, Tu, 2), 60);
  // 20 minutes of room on Wednesday: the account takes them, 10 move on.
  EXPECT_EQ(r->Day(We).Accounts[1].Accepted, 20);
  EXPECT_EQ(Lines(r->Day(We), "99999101"), (Strings{"16:30-16:50"}));
  EXPECT_EQ(Lines(r->Day(We), "99999102"), (Strings{"16:50-17:00"}));
  EXPECT_EQ(Closing(*r, We, 1), 600);
  EXPECT_EQ(Closing(*r, We, 2), 70);
  EXPECT_EQ(Closing(*r, Su, 1), 600);  // days without lines carry it on

  PostAccountLines(*r);
  EXPECT_EQ(r->AccountRunTotals[1].NetChange, 60 - 20 + 20);
  EXPECT_EQ(r->AccountRunTotals[2].NetChange, 70);
}

// An automatic debit ("99999011", marked Debit) lowers the account on the
// day as the postings book it: the closing balance, the balance line of
// the account master and the period close agree.
TEST_P(TimeAccountsTest, AnAutomaticDebitLowersTheClosingBalance) {
  const std::int32_t stand = WageType("STAND");
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"StandLA", stand}});
  GlobalSettings.LastPerAb.To = D(2, 6, 2024);  // the close starts from the stored carry-over
  auto r = Result();
  Account(*r, 1);
  r->AccountCarry[1] = 100;
  r->Employee.Zeitkonto[1].Vortrag = 100;
  DayRule(*r).AutoKtoStd = -30;
  tErgebnis_Tag& mo = r->Day(Mo);
  mo.AutoAccount = 1;
  mo.AutoAmount = -30;
  mo.GrossMinutes = 510;
  AutoAccountPostings(*r);
  AccountUpperLimits(*r);
  AllocateAndLimit(*r);
  PostAccountLines(*r);
  PeriodClose(*r);

  EXPECT_EQ(Closing(*r, Mo, 1), 70);
  EXPECT_EQ(Closing(*r, Su, 1), 70);
  EXPECT_EQ(Minutes(r->Day(Su), "STAND"), 70);
  EXPECT_EQ(r->Day(Mo).Accounts[1].Debits, 30);
  EXPECT_EQ(r->Employee.Zeitkonto[1].Saldo, 70);
}

// Flexitime with the upper limit 10:00 and 5:00 carried in: a whole day's
// automatic debit (8:00, as the undertime step books a day without
// attendance) takes the account to -3:00, so Tuesday's two hours of
// overtime fit in and stay on the account.
TEST_P(TimeAccountsTest, ADebitLeavesRoomUnderTheUpperLimit) {
  auto r = Result();
  UpperLimit(*r, 1, 600);
  r->AccountCarry[1] = 300;
  Line(*r, Mo, "99999011", T(0, 0), T(8, 0), 1);
  for (tBewertungsEintrag& line : r->Day(Mo).Lines) line.Debit = true;
  Overtime(*r, Tu, 120);
  AccountUpperLimits(*r);
  AllocateAndLimit(*r);

  EXPECT_EQ(Closing(*r, Mo, 1), -180);
  EXPECT_EQ(Lines(r->Day(Tu), "99999101"), (Strings{"16:30-18:30"}));
  EXPECT_EQ(Lines(r->Day(Tu), "99999004"), Strings{});
  EXPECT_EQ(r->Day(Tu).Accounts[1].Accepted, 120);
  EXPECT_EQ(Closing(*r, Tu, 1), -60);

  PostAccountLines(*r);
  EXPECT_EQ(r->Day(Mo).Accounts[1].Debits, 480);
  EXPECT_EQ(r->Day(Tu).Accounts[1].Posted, 120);
  EXPECT_EQ(r->AccountRunTotals[1].NetChange, -360);
}

// A debit on the same day as overtime beyond the limit: the room the debit
// leaves is filled first, and only what is left over moves on.
TEST_P(TimeAccountsTest, ADebitOnADayOverTheLimitMakesRoomFirst) {
  auto r = Result();
  UpperLimit(*r, 1, 600);
  Account(*r, 1).PerLimO_Kto = 2;
  Account(*r, 2);
  r->AccountCarry[1] = 580;
  Line(*r, Mo, "99999011", T(0, 0), T(0, 30), 1);
  for (tBewertungsEintrag& line : r->Day(Mo).Lines) line.Debit = true;
  Overtime(*r, Mo, 120);
  AccountUpperLimits(*r);
  AllocateAndLimit(*r);

  // 20 minutes of room and the 30 the debit took: 50 of the 120 stay.
  EXPECT_EQ(Lines(r->Day(Mo), "99999101"), (Strings{"16:30-17:20"}));
  EXPECT_EQ(Lines(r->Day(Mo), "99999102"), (Strings{"17:20-18:30"}));
  EXPECT_EQ(Closing(*r, Mo, 1), 600);
  EXPECT_EQ(Closing(*r, Mo, 2), 70);
}

// The carry-out moves weighted weekly-level minutes of the days before the
// range to the end of their week, by d := -d + 1 for a negative distance:
// with CalcDOW 3 (weeks Thursday to Wednesday) a Thursday lands on the
// Saturday, not on the Wednesday; a Sunday lands right.
TEST_P(TimeAccountsTest, CarryOutOfTheDaysBeforeTheRange) {
  Exec("UPDATE tbl_mit SET CalcDOW = 3 WHERE RecNo = " + std::to_string(mit_));
  WageType("X", {{"Wert", 100}});
  auto r = Result();
  ASSERT_EQ(r->FirstIndex, -3);  // Thursday 30.5.
  Account(*r, 1);
  const auto weeklyLine = [&](std::int32_t index) {
    Line(*r, index, "X", T(8, 0), T(9, 0), 1);
    MarkWageType(r->Day(index).Lines, "X");
    for (tBewertungsEintrag& line : r->Day(index).Lines) line.AccountFactor = 150;
  };
  weeklyLine(-3);  // Thursday
  weeklyLine(0);   // Sunday
  PostAccountLines(*r);

  EXPECT_EQ(r->Day(-3).Accounts[1].Posted, 60);
  EXPECT_EQ(r->Day(-1).Accounts[1].Carried, 30);  // Saturday 1.6.
  EXPECT_EQ(Minutes(r->Day(-1), "99999101"), 30);
  EXPECT_EQ(r->Day(-1).Accounts[1].Posted, 30);
  EXPECT_EQ(r->Day(0).Accounts[1].Posted, 60);
  EXPECT_EQ(r->Day(We).Accounts[1].Carried, 30);  // Wednesday 5.6.
  EXPECT_EQ(r->Day(We).Accounts[1].Posted, 30);
  // Only the days of the range count for the run.
  EXPECT_EQ(r->AccountRunTotals[1].Posted, 30);
}

struct CloseCase {
  const char* name;
  bool close;      // a close ends on Sunday 2.6.
  bool carryMode;  // the client's last period did not end on 2.6.
  std::int32_t saldo, vortrag, carry, credits;
  std::int32_t otherVortrag;  // account 2: in use, but not in the close
};

// Start balances from the archive, with and without a close on the day
// before the range and with the client's period ending there or not.
TEST_P(TimeAccountsTest, StartBalancesFromTheLastClose) {
  Insert("tbl_mit_zkto", {{"MitID", mit_}, {"Nummer", 1}, {"InUse", true}, {"Saldo", 1.0}, {"Vortrag", 2.0},
                          {"ZuSumme", 3.0}, {"EntSumme", 0.5}});
  Insert("tbl_mit_zkto", {{"MitID", mit_}, {"Nummer", 2}, {"InUse", true}, {"Vortrag", 1.5}});
  // An earlier close is never taken: only an exact end counts.
  const std::int32_t early = Insert("tbl_mar", {{"MitID", mit_}, {"Von", DateValue(1, 5, 2024)},
                                                {"Bis", DateValue(1, 6, 2024)}});
  Insert("tbl_mar_zkto", {{"MitID", mit_}, {"AbID", early}, {"Nummer", 1}, {"InUse", true}, {"Vortrag", 9.0}});

  const CloseCase cases[] = {
      {"close, carry mode: the close's balances", true, true, 300, 240, 240, 420, 90},
      {"close, client's period end: the employee's own", true, false, 60, 120, 120, 420, 90},
      {"no close, carry mode: all from 0", false, true, 0, 0, 0, 0, 0},
      {"no close, client's period end: the stored carry-over", false, false, 0, 120, 120, 180, 90},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM tbl_mar_zkto WHERE AbID <> " + std::to_string(early));
    Exec("DELETE FROM tbl_mar WHERE RecNo <> " + std::to_string(early));
    if (c.close) {
      const std::int32_t ab = Insert("tbl_mar", {{"MitID", mit_}, {"Von", DateValue(1, 5, 2024)},
                                                 {"Bis", DateValue(2, 6, 2024)}});
      Insert("tbl_mar_zkto", {{"MitID", mit_}, {"AbID", ab}, {"Nummer", 1}, {"InUse", true}, {"Saldo", 5.0},
                              {"Vortrag", 4.0}, {"ZuSumme", 7.0}, {"EntSumme", 1.0}});
      Insert("tbl_mar_zkto", {{"MitID", mit_}, {"AbID", ab}, {"Nummer", 2}, {"InUse", false}, {"Vortrag", 8.0}});
    }
    GlobalOptions = tGlobalOptions{};
    GlobalOptions.Opt_30 = true;
    GlobalSettings.LastPerAb.To = c.carryMode ? D(31, 5, 2024) : D(2, 6, 2024);
    auto r = Result();
    StartBalances(*r);
    EXPECT_EQ(r->CloseFound, c.close);
    EXPECT_EQ(r->CarryMode, c.carryMode);
    EXPECT_EQ(r->Employee.Zeitkonto[1].Saldo, c.saldo);
    EXPECT_EQ(r->Employee.Zeitkonto[1].Vortrag, c.vortrag);
    EXPECT_EQ(r->AccountCarry[1], c.carry);
    EXPECT_EQ(r->AccountCredits[1], c.credits);
    EXPECT_EQ(r->Employee.Zeitkonto[2].Vortrag, c.otherVortrag);
    EXPECT_EQ(r->AccountCarry[2], c.otherVortrag);
    EXPECT_TRUE(r->Employee.Zeitkonto[1].InUse);
    EXPECT_EQ(r->AccountDate, c.close ? D(2, 6, 2024) : tObDate{});
    if (c.close) {
      EXPECT_EQ(r->AccountDebits[1], 60);
    }

    // The period close starts from the same close without reading it again.
    Exec("DELETE FROM tbl_mar_zkto WHERE AbID <> " + std::to_string(early));
    Exec("DELETE FROM tbl_mar WHERE RecNo <> " + std::to_string(early));
    AccountUpperLimits(*r);
    PeriodClose(*r);
    EXPECT_EQ(r->CloseFound, c.close);
    EXPECT_EQ(r->Employee.Zeitkonto[1].Saldo, c.vortrag);
  }
}

TEST_P(TimeAccountsTest, AutomaticAccountOfTheDay) {
  auto r = Result();
  DayRule(*r).AutoKto = 4;
  DayRule(*r).AutoKtoStd = 30;
  DayRule(*r, 2).AutoKto = 11;  // no account: the weekend stays without
  AutoAccountOfDay(*r);
  EXPECT_EQ(r->Day(Mo).AutoAccount, 4);
  EXPECT_EQ(r->Day(Mo).AutoAmount, 30);
  EXPECT_EQ(r->Day(Su).AutoAccount, 0);

  // An account's own daily share wins on every day.
  auto shared = Result();
  shared->Employee.Zeitkonto[3].TagAnteil = -15;
  shared->Employee.Zeitkonto[5].TagAnteil = 20;
  AutoAccountOfDay(*shared);
  for (std::int32_t i : {shared->FirstIndex, Mo, Su, shared->LastIndex}) {
    EXPECT_EQ(shared->Day(i).AutoAccount, 3);
    EXPECT_EQ(shared->Day(i).AutoAmount, -15);
  }
}

struct AutoPostingCase {
  const char* name;
  std::int32_t amount;
  bool worked;            // gross attendance on the day
  bool opt64, opt65;
  std::int32_t reason;    // absence reason of the day (0 none)
  const char* line;       // wage type of the posting, empty: none
  std::int32_t netTime, target, vacationPay;
};

TEST_P(TimeAccountsTest, AutomaticPostings) {
  Insert("tbl_stamm_fehlgr", {{"Nummer", 7}, {"Bezeichnung", "Unbezahlt"}, {"Art", 4}, {"Lfz", false}});
  WageType("AUTO");
  const AutoPostingCase cases[] = {
      {"credit: net time and continued pay shrink", 60, true, false, false, 0, "99999012", 420, 480, 0},
      {"credit with Opt_65: the target too", 60, true, false, true, 0, "99999012", 420, 420, 0},
      {"credit larger than the net time: not below 0", 600, true, false, false, 0, "99999012", 0, 480, 0},
      {"credit on vacation with pay", 60, true, false, false, 1, "99999012", 420, 480, 420},
      {"debit", -30, true, false, false, 0, "99999011", 480, 480, 0},
      {"debit with Opt_65: net time and target grow", -30, true, false, true, 0, "99999011", 510, 510, 0},
      {"no attendance", 60, false, false, false, 0, "", 480, 480, 0},
      {"no attendance with Opt_64", 60, false, true, false, 0, "99999012", 420, 480, 0},
      {"absence without continued pay", 60, true, false, false, 7, "", 480, 480, 0},
  };
  for (const AutoPostingCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalOptions = tGlobalOptions{};
    GlobalOptions.Opt_64 = c.opt64;
    GlobalOptions.Opt_65 = c.opt65;
    auto r = Result();
    DayRule(*r).AutoKtoStd = c.amount;
    DayRule(*r).AutoKtoLA = "AUTO";
    tErgebnis_Tag& day = r->Day(Mo);
    day.AutoAccount = 2;
    day.AutoAmount = c.amount;
    day.GrossMinutes = c.worked ? 510 : 0;
    day.NetTime = 480;
    day.Target = day.ProfileTarget = 480;
    day.ReasonNumber = c.reason;
    day.VacationPay = c.reason == 1 ? 480 : 0;
    r->AttendanceTotal = r->TargetTotal = 480;
    AutoAccountPostings(*r);

    const tBewertungsEintrag* posted = nullptr;
    for (const tBewertungsEintrag& line : day.Lines) posted = &line;
    if (*c.line == 0) {
      EXPECT_EQ(posted, nullptr);
    } else {
      ASSERT_NE(posted, nullptr);
      EXPECT_EQ(posted->WageType, std::string(c.line));
      EXPECT_EQ(posted->Range.DurationMin, std::abs(c.amount));
      EXPECT_EQ(posted->Account, 2);
      EXPECT_EQ(posted->PairWageType, std::string("AUTO"));
      EXPECT_EQ(posted->Credit, c.amount > 0);
      EXPECT_EQ(posted->Debit, c.amount < 0);
      EXPECT_EQ(posted->Marks[kAutoCreditMark], c.amount > 0);
    }
    EXPECT_EQ(day.NetTime, c.netTime);
    EXPECT_EQ(day.Target, c.target);
    EXPECT_EQ(day.VacationPay, c.vacationPay);
    // The run's totals follow only while the day's value stays above 0.
    EXPECT_EQ(r->AttendanceTotal, c.netTime > 0 ? c.netTime : 480);
    EXPECT_EQ(r->TargetTotal, c.target);
  }
}

// The allocation starts each account from 0 on the day, so it may book
// more undertime than the lower limit allows; the day's limits then move
// the rest to the follow-up account, or cut it and book the lower limit's
// wage type. A booking's special account wins over the plus account.
TEST_P(TimeAccountsTest, MinusSideAndSpecialAccount) {
  WageType("UNT");
  for (const bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "follow-up account 3" : "wage type UNT");
    auto r = Result();
    r->Employee.DefPlusKto = 4;
    r->Employee.DefMinusKto = 1;
    Account(*r, 1).PerLimU_aktiv = true;
    Account(*r, 1).PerLimU = -30;
    if (follow) {
      Account(*r, 1).PerLimU_Kto = 3;
      Account(*r, 3);
    } else {
      Account(*r, 1).PerLimU_LA = "UNT";
    }
    Account(*r, 4);
    Account(*r, 5);
    r->AccountCarry[1] = -20;
    Undertime(*r, Mo, 50);
    Overtime(*r, Tu, 40);
    r->Day(Tu).SpecialAccount = 5;
    AccountUpperLimits(*r);

    AllocateToAccounts(*r);
    EXPECT_EQ(Lines(r->Day(Mo), "99999201"), (Strings{"15:00-15:30"}));
    EXPECT_EQ(Lines(r->Day(Tu), "99999105"), (Strings{"16:30-17:10"}));
    EXPECT_EQ(Lines(r->Day(Tu), "99999104"), Strings{});

    AccountDayLimits(*r);
    EXPECT_EQ(Lines(r->Day(Mo), "99999201"), (Strings{"15:00-15:10"}));
    EXPECT_EQ(r->Day(Mo).Accounts[1].Accepted, -10);
    EXPECT_EQ(Closing(*r, Mo, 1), -30);
    EXPECT_EQ(Closing(*r, Tu, 5), 40);
    if (follow) {
      EXPECT_EQ(Lines(r->Day(Mo), "99999203"), (Strings{"15:10-15:30", "15:30-15:50"}));
      EXPECT_EQ(Closing(*r, Mo, 3), -40);
    } else {
      EXPECT_EQ(Minutes(r->Day(Mo), "UNT"), 40);  // 20 from the allocation, 20 from the limits
      EXPECT_EQ(Lines(r->Day(Mo), "99999203"), Strings{});
    }
  }
}

// Manual changes, the account master's wage types and the balance line.
TEST_P(TimeAccountsTest, PostingsWithTheMastersWageTypes) {
  const std::int32_t stand = WageType("STAND");
  const std::int32_t plus = WageType("PLUS");
  const std::int32_t minus = WageType("MINUS");
  WageType("PAIR", {{"Wert", 150}});
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"StandLA", stand}, {"PlusLA", plus}, {"MinusLA", minus}});
  auto r = Result();
  Account(*r, 1);
  r->AccountCarry[1] = 100;
  Line(*r, Mo, "99999101", T(16, 0), T(17, 0), 1);
  Line(*r, Tu, "99999201", T(15, 0), T(15, 45), 1);
  for (tBewertungsEintrag& line : r->Day(Tu).Lines) line.AccountFactor = -100;
  // A manual credit of 40 minutes recomputed by its pair wage type (150),
  // and a recomputed debit of 10 without a pair: the account's own minus
  // wage type (-100) must not turn it into a credit.
  Line(*r, We, "99999101", T(0, 0), T(0, 40), 1);
  Line(*r, We, "99999201", T(0, 0), T(0, 10), 1);
  for (tBewertungsEintrag& line : r->Day(We).Lines) {
    line.Credit = line.WageType == "99999101";
    line.Debit = !line.Credit;
    line.Recalc = true;
    line.PairWageType = line.Credit ? "PAIR" : "";
  }
  AllocateToAccounts(*r);
  PostAccountLines(*r);

  EXPECT_EQ(r->Day(Mo).Accounts[1].Posted, 60);
  EXPECT_EQ(Minutes(r->Day(Mo), "PLUS"), 60);
  EXPECT_EQ(r->Day(Tu).Accounts[1].Posted, -45);
  EXPECT_EQ(Minutes(r->Day(Tu), "MINUS"), 45);
  EXPECT_EQ(r->Day(We).Accounts[1].Credits, 60);
  EXPECT_EQ(r->Day(We).Accounts[1].Debits, 10);
  EXPECT_EQ(r->Day(We).Accounts[1].NetChange, 50);
  EXPECT_EQ(r->Day(We).AccountTotals.NetChange, 50);
  EXPECT_EQ(r->AccountRunTotal.NetChange, 60 - 45 + 50);
  // The balance of the range's last day by the lines, the manual credit
  // and debit as posted: 100 + 60 - 45 + 60 - 10.
  EXPECT_EQ(Minutes(r->Day(Su), "STAND"), 165);
  EXPECT_EQ(Minutes(r->Day(Mo), "STAND"), 0);
}

KALVEX_INSTANTIATE_DB_TEST(TimeAccountsTest);

}  // namespace
}  // namespace kalvex
