// A day rule whose valuation profile books an automatic amount on an
// account, through the whole run: what the day owes, what it is worth,
// where its undertime and overtime go and what both accounts close at.
// A 30-minute debit has to cost 30 minutes, once, on its own account; a
// 30-minute credit has to be worth exactly 30.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/attendance/day_checks.h"
#include "engine/attendance/evaluation_run.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/mitprofil.h"
#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "tests/engine/attendance/evaluation_run_fixture.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;
using Strings = std::vector<std::string>;

// Day rule 1: 08:00-16:00 without a break (target 480), its valuation
// profile books -0:30 on account 3 ("Zeitkonto 3"); day rule 2 the same
// with +0:30; day rule 3 free. Week rules 1 (debit) and 2 (credit) give
// their rule to Monday to Friday. Each case has its own employee with
// account 1 (flexitime, the default account for overtime and undertime)
// carried in at 0 and account 3 carried in at 1:40; the client's last
// period ended the day before the evaluated Monday 3.6.2024.
class AutomaticPostingDayTest : public testing::EvaluationRunTest {
 protected:
  void SetUp() override {
    EvaluationRunTest::SetUp();
    if (IsSkipped()) return;
    Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}});
    const std::int32_t account3 = Insert("tbl_stamm_zkto", {{"Nummer", 3}, {"Bezeichnung", "Zeitkonto 3"}});
    const auto rule = [&](std::int32_t nummer, double hours) {
      return FullDayRule(nummer, {}, {Section(T(8, 0), T(16, 0))}, {},
                         {{"UseAutoKto", true}, {"AutoKto", account3}, {"AutoKtoStd", hours}});
    };
    const std::int32_t debit = rule(1, -0.5);
    const std::int32_t credit = rule(2, 0.5);
    const std::int32_t free = FullDayRule(3, {}, {}, {});
    debitWeek_ = WeekRule(1, {free, debit, debit, debit, debit, debit, free});
    creditWeek_ = WeekRule(2, {free, credit, credit, credit, credit, credit, free});
    GlobalSettings.LastPerAb.To = D(2, 6, 2024);
  }

  tMitarbeiter Worker(std::int32_t weekRule) {
    const std::int32_t mit = Employee(D(1, 1, 2020), {}, {{"DefCalendar", 1}}).RecNo;
    Profile(mit, kProfilArtWochenregel, weekRule, D(1, 1, 2020));
    Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 1}, {"InUse", true}});
    Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 3}, {"InUse", true}, {"Vortrag", 100 / 60.0}});
    tMitarbeiter m;
    ReadMitarbeiter(m, mit);
    return m;
  }

  // The lines of the wage types a posting or a balance can touch, by wage
  // type; wage types without a line are left out.
  static std::map<std::string, Strings> LinesOfTheDay(const tErgebnis_Tag& day) {
    std::map<std::string, Strings> out;
    for (const char* wageType : {"99999000", "99999003", "99999004", "99999007", "99999008", "99999010", "99999011",
                                 "99999012", "99999101", "99999103", "99999201", "99999203"}) {
      Strings lines = testing::LineTimes(day, wageType);
      if (!lines.empty()) out[wageType] = std::move(lines);
    }
    return out;
  }

  std::int32_t debitWeek_ = 0, creditWeek_ = 0;
};

struct AccountValues {
  std::int32_t flexitime, account3;
  friend bool operator==(const AccountValues&, const AccountValues&) = default;
};

std::ostream& operator<<(std::ostream& os, const AccountValues& v) {
  return os << "account 1: " << v.flexitime << ", account 3: " << v.account3;
}

struct DayCase {
  const char* name;
  bool debit;  // else the credit
  bool opt65;
  bool worked;
  tObTime go;  // from 08:00
  std::int32_t target, net, balance;
  std::map<std::string, Strings> lines;
  AccountValues accounts;  // closing balances of the day, and Saldo
};

// Worked out by hand. The debit without Opt_65 leaves the target at 480
// and costs its 30 minutes on account 3 only: the flexitime account sees
// just the day's own overtime or undertime. With Opt_65 the debit raises
// net time and target alike; the credit lowers the target (without
// Opt_65 when the target is made, with it at the posting) and net time.
//
// The two days with Opt_65 not worked exactly to the target show what that
// option does today: net time grows by 30 minutes that no attendance line
// stands behind, so the overtime step finds no time at which the ten
// minutes of overtime (16:10) or undertime (15:50) begin, books no line,
// and the ten minutes are lost to the flexitime account.
TEST_P(AutomaticPostingDayTest, OneDayWithTheAutomaticAmount) {
  const Strings worked = {"08:00-16:00"};
  const Strings posting = {"00:00-00:30"};
  const DayCase cases[] = {
      {"debit", true, false, true, T(16, 0), 480, 480, 0,
       {{"99999000", worked}, {"99999010", worked}, {"99999011", posting}}, {0, 70}},
      {"debit with Opt_65", true, true, true, T(16, 0), 510, 510, 0,
       {{"99999000", worked}, {"99999010", worked}, {"99999011", posting}}, {0, 70}},
      {"credit", false, false, true, T(16, 0), 450, 450, 0,
       {{"99999000", worked}, {"99999010", {"08:00-15:30"}}, {"99999012", posting}}, {0, 130}},
      {"credit with Opt_65", false, true, true, T(16, 0), 450, 450, 0,
       {{"99999000", worked}, {"99999010", worked}, {"99999012", posting}}, {0, 130}},
      {"debit, ten minutes longer", true, false, true, T(16, 10), 480, 490, 10,
       {{"99999000", {"08:00-16:10"}},
        {"99999003", {"16:00-16:10"}},
        {"99999010", worked},
        {"99999011", posting},
        {"99999101", {"16:00-16:10"}}},
       {10, 70}},
      {"debit, ten minutes shorter", true, false, true, T(15, 50), 480, 470, -10,
       {{"99999000", {"08:00-15:50"}},
        {"99999007", {"15:50-16:00"}},
        {"99999010", worked},
        {"99999011", posting},
        {"99999201", {"15:50-16:00"}}},
       {-10, 70}},
      // No attendance: no posting, and the day owes what it owes without
      // the debit.
      {"debit, not worked", true, false, false, T(0, 0), 480, 0, -480,
       {{"99999007", {"00:00-08:00"}}, {"99999010", worked}, {"99999201", {"00:00-08:00"}}}, {-480, 100}},
      {"debit with Opt_65, ten minutes longer", true, true, true, T(16, 10), 510, 520, 0,
       {{"99999000", {"08:00-16:10"}}, {"99999010", worked}, {"99999011", posting}}, {0, 70}},
      {"debit with Opt_65, ten minutes shorter", true, true, true, T(15, 50), 510, 500, 0,
       {{"99999000", {"08:00-15:50"}}, {"99999010", worked}, {"99999011", posting}}, {0, 70}},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalOptions = tGlobalOptions{};
    GlobalOptions.Opt_65 = c.opt65;
    const tMitarbeiter m = Worker(c.debit ? debitWeek_ : creditWeek_);
    if (c.worked) Shift(m.RecNo, D(3, 6, 2024), T(8, 0), c.go);
    const auto r = Run(m, D(3, 6, 2024), D(3, 6, 2024));
    ASSERT_FALSE(r->Stopped);
    const tErgebnis_Tag& day = r->Day(1);
    EXPECT_EQ(day.DayError, c.worked ? 0 : kErrorNoBookings);
    EXPECT_EQ(day.Target, c.target);
    EXPECT_EQ(day.NetTime, c.net);
    EXPECT_EQ(day.Balance, c.balance);
    EXPECT_EQ(LinesOfTheDay(day), c.lines);
    EXPECT_EQ((AccountValues{day.Accounts[1].ClosingBalance, day.Accounts[3].ClosingBalance}), c.accounts);
    EXPECT_EQ((AccountValues{r->Employee.Zeitkonto[1].Saldo, r->Employee.Zeitkonto[3].Saldo}), c.accounts);
    EXPECT_EQ(r->TargetTotal, c.target);
    EXPECT_EQ(r->OvertimeTotal, c.balance);
  }
}

// An account's daily share (TagAnteil) gives the amount to every day, the
// free weekend too. A debit share owes nothing more on any day: the
// weekend keeps target 0 and counts no working day; each worked day books
// its debit on the account and nothing on the flexitime account.
TEST_P(AutomaticPostingDayTest, ADebitShareOfAnAccountOwesNothingOnFreeDays) {
  const tMitarbeiter worker = Worker(debitWeek_);
  Exec("UPDATE tbl_mit_zkto SET TagAnteil = -0.5 WHERE Nummer = 3");
  tMitarbeiter m;
  ReadMitarbeiter(m, worker.RecNo);
  for (int d = 3; d <= 7; ++d) Shift(m.RecNo, D(d, 6, 2024), T(8, 0), T(16, 0));
  const auto r = Run(m, D(3, 6, 2024), D(9, 6, 2024));
  ASSERT_FALSE(r->Stopped);
  for (std::int32_t i = 1; i <= 7; ++i) {
    const tErgebnis_Tag& day = r->Day(i);
    SCOPED_TRACE(day.Date.GetDateStr());
    const bool weekday = i <= 5;
    EXPECT_EQ(day.AutoAmount, -30);
    EXPECT_EQ(day.Target, weekday ? 480 : 0);
    EXPECT_EQ(day.Balance, 0);
    EXPECT_EQ(day.WorkingDay, weekday);
    EXPECT_EQ(testing::LineTimes(day, "99999011"), weekday ? Strings{"00:00-00:30"} : Strings{});
  }
  EXPECT_EQ(r->WorkingDayCount, 5);
  EXPECT_EQ((AccountValues{r->Employee.Zeitkonto[1].Saldo, r->Employee.Zeitkonto[3].Saldo}),
            (AccountValues{0, 100 - 5 * 30}));
}

KALVEX_INSTANTIATE_DB_TEST(AutomaticPostingDayTest);

}  // namespace
}  // namespace kalvex
