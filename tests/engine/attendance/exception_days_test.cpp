// Exception days of each kind applied to the day slots.
#include "engine/attendance/exception_days.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/attendance/booking_sections.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "model/master/mitarbeiter_table.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;
using testing::T;
using testing::TimeValue;

// The days Monday 3.6. to Sunday 9.6.2024; slots from Monday 27.5. to 16.6.
class ExceptionDaysTest : public testing::AttendanceDbTest {
 protected:
  // The employee starts with Vorbuchen set and department 3, so tests can tell a value changed by
  // an exception from one left alone.
  void SetUp() override {
    AttendanceDbTest::SetUp();
    if (IsSkipped()) return;
    mit_ = Employee(D(1, 1, 2020), tObDate{}, {{"Vorbuchen", true}, {"Abteilung", 3}}).RecNo;
    // Exceptions refer to accounts by RecNo, so the RecNo of each row is kept under its account
    // number.
    for (int n : {2, 5, 12}) account_[n] = Insert("tbl_mit_zkto", {{"MitID", mit_}, {"Nummer", n}});
  }
  // An exception of the kind from `von` to `bis` (a null date: open end).
  void Exception(std::int32_t art, const tObDate& von, const tObDate& bis, testing::Columns more = {}) {
    // The caller's columns come first and the common ones are appended, so `more` should not
    // repeat MitID, Art, Von or Bis.
    more.insert(more.end(), {{"MitID", mit_}, {"Art", art}, {"Von", DateValue(von.Day, von.Month, von.Year)}});
    if (!bis.IsNull()) more.emplace_back("Bis", DateValue(bis.Day, bis.Month, bis.Year));
    Insert("tbl_ausnahme", more);
  }
  // Call this after the exceptions are inserted. Index 1 is Monday 3.6. and 7 is Sunday 9.6.;
  // index 0 is the Sunday before, and 8 is Monday 10.6., after the range.
  std::unique_ptr<tErgebnis_PZE> Result() {
    tMitarbeiter m;
    ReadMitarbeiter(m, mit_);
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(D(3, 6, 2024), D(9, 6, 2024)), m);
    RegisterInternalWageTypes(*r);
    return r;
  }
  // Gives wage type, minutes, account, "+" for credit, "-" for debit and the paired wage type if
  // there is one, as in "99999102 60 k2 + L9".
  static std::vector<std::string> Lines(const tErgebnis_Tag& day) {
    std::vector<std::string> out;
    for (const tBewertungsEintrag& l : day.Lines) {
      out.push_back(l.WageType.Str() + " " + std::to_string(l.Range.DurationMin) + " k" + std::to_string(l.Account) +
                    (l.Credit ? " +" : "") + (l.Debit ? " -" : "") + (l.PairWageType.empty() ? "" : " " + l.PairWageType.Str()));
    }
    return out;
  }

  std::int32_t mit_ = 0;
  // Thirteen entries make account number 12 a valid index; numbers without a row stay 0.
  std::int32_t account_[13] = {};
};

// Each kind gets its own day, so that an effect can be traced to one exception and the
// neighbouring slots show that it did not spread.
TEST_P(ExceptionDaysTest, KindsOfTheSlots) {
  Exception(2, D(4, 6, 2024), D(4, 6, 2024), {{"alt_Abteilung", 7}});
  Exception(3, D(5, 6, 2024), D(5, 6, 2024), {{"alt_Kalender", 9}});
  Exception(5, D(6, 6, 2024), D(6, 6, 2024));
  // Open: every later slot. The column holds the RecNo of account 5's row.
  ASSERT_NE(account_[5], 5);
  Exception(9, D(7, 6, 2024), tObDate{}, {{"Account2_Off", account_[5]}});
  Exception(10, D(8, 6, 2024), D(8, 6, 2024), {{"Gen_TBegin", false}, {"Gen_TEnd", true}});
  // Half an hour becomes 30 minutes per day. The two days straddle the end of the range, so a
  // total of 60 would mean that slot 8 was counted as well.
  Exception(12, D(9, 6, 2024), D(10, 6, 2024), {{"add_NettoZeit", 0.5}});
  // Kinds no step reads change nothing.
  for (int art : {4, 13, 15, 16}) Exception(art, D(3, 6, 2024), D(9, 6, 2024), {{"alt_Abteilung", 99}});
  auto r = Result();
  r->Day(6).JobDescr[1] = 4;
  ExceptionDepartment(*r);
  ExceptionCalendar(*r);
  ExceptionJobDescr(*r);
  ExceptionAccountsOff(*r);
  ExceptionGeneratedTimes(*r);
  ExceptionExtraNet(*r);
  EXPECT_EQ(r->Day(2).Department, 7);
  // Wednesday still has the employee's own department, since the exception ends on Tuesday.
  EXPECT_EQ(r->Day(3).Department, 3);
  EXPECT_EQ(r->Day(3).CalendarID, 9);
  EXPECT_EQ(r->Day(4).JobDescr[1], 0);
  EXPECT_EQ(r->Day(4).JobDescr[3], 0);
  for (std::int32_t i = 5; i <= r->LastIndex; ++i) {
    // The slot holds the account number, not the RecNo. It sits in entry 1 although the second
    // column was filled, so the entries are packed from the front.
    EXPECT_EQ(r->Day(i).AccountsOff[1], 5) << i;
    EXPECT_EQ(r->Day(i).AccountsOff[2], 0) << i;
  }
  EXPECT_EQ(r->Day(4).AccountsOff[1], 0);
  EXPECT_FALSE(r->Day(6).AllowBefore);  // cleared against the employee's Vorbuchen
  // Gen_TEnd governs the time after, independently of Gen_TBegin, which is false in the same row.
  EXPECT_TRUE(r->Day(6).AllowAfter);
  EXPECT_TRUE(r->Day(5).AllowBefore);
  EXPECT_EQ(r->Day(7).ExtraNet, 30);
  // Slot 8 lies after the range but still receives its minutes; they are just left out of the
  // total below.
  EXPECT_EQ(r->Day(8).NetTime, 30);
  EXPECT_EQ(r->ExtraNetTotal, 30);  // only the days of the range count
}

// Kind 6 credits an account, kind 7 debits one, kind 8 moves time between two, and kind 17 fixes a
// balance. Amounts are in hours, so 1.0 is booked as 60 minutes.
TEST_P(ExceptionDaysTest, AccountPostingsOfTheRange) {
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "L9"}});
  // The exception starts on Sunday 2.6., one day before the range, so only its second day may be
  // posted.
  Exception(6, D(2, 6, 2024), D(3, 6, 2024), {{"AccChg_Dest", account_[2]}, {"AccChg_Amount", 1.0},
                                              {"AccChg_LA", la}, {"AccChg_Recalc", true}});
  Exception(7, D(4, 6, 2024), D(5, 6, 2024), {{"AccChg_Source", account_[5]}, {"AccChg_Amount", 0.5}});
  Exception(8, D(6, 6, 2024), D(6, 6, 2024), {{"AccChg_Source", account_[2]}, {"AccChg_Dest", account_[5]},
                                              {"AccChg_Amount", 1.0}, {"AccChg_LA", la}});
  Exception(6, D(7, 6, 2024), D(7, 6, 2024), {{"AccChg_Dest", account_[12]}, {"AccChg_Amount", 1.0}});  // no account 12
  Exception(17, D(8, 6, 2024), D(8, 6, 2024), {{"AccChg_Dest", account_[5]}, {"AccChg_Amount", -2.0}});
  Exception(17, D(9, 6, 2024), D(9, 6, 2024), {{"AccChg_Dest", account_[12]}, {"AccChg_Amount", 2.0}});
  auto r = Result();
  for (std::uint8_t kind : {6, 7, 8}) ExceptionAccountChanges(*r, kind);
  ExceptionFixedBalance(*r);
  EXPECT_TRUE(r->Day(0).Lines.IsEmpty());  // before From
  EXPECT_EQ(Lines(r->Day(1)), (std::vector<std::string>{"99999102 60 k2 + L9"}));
  EXPECT_TRUE(r->Day(1).Lines.At(0).Recalc);
  EXPECT_EQ(Lines(r->Day(2)), (std::vector<std::string>{"99999205 30 k5 -"}));
  // Kind 7 covers Tuesday and Wednesday, each with 30 minutes, so the manual debits add up to 60.
  EXPECT_EQ(r->ManualDebits[5], 60);
  // A transfer books two lines on the same day: the credit to account 5, then the debit from
  // account 2. The wage type L9 is paired with the debit alone.
  EXPECT_EQ(Lines(r->Day(4)), (std::vector<std::string>{"99999105 60 k5 +", "99999202 60 k2 - L9"}));
  // The debit half of a transfer does not count as a manual debit, unlike the kind 7 postings
  // above.
  EXPECT_EQ(r->ManualDebits[2], 0);
  EXPECT_TRUE(r->Day(5).Lines.IsEmpty());
  EXPECT_TRUE(r->Day(6).AccountFixed[5]);
  // The amount keeps its sign: -2.0 hours become -120 minutes.
  EXPECT_EQ(r->Day(6).AccountFixedValue[5], -120);
  EXPECT_EQ(r->GetAccountBalance(5, 6), -120);
  // Account 12 has a row but cannot be fixed. Checking the whole array also catches a value
  // written to a wrong entry.
  for (bool fixed : r->Day(7).AccountFixed) EXPECT_FALSE(fixed);
}

TEST_P(ExceptionDaysTest, DeviatingBreakAndValuedTime) {
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "L7"}});
  // The break is due after 6 hours and lasts 0.75 hours, or 45 minutes. Monday has 540 minutes of
  // attendance and qualifies; Tuesday has 300 and does not.
  Exception(1, D(3, 6, 2024), D(4, 6, 2024), {{"alt_PauseAb", 6.0}, {"alt_Pause", 0.75}});
  Exception(14, D(5, 6, 2024), D(6, 6, 2024), {{"add_BewZeit", 1.5}, {"add_BewLA", la}});
  // On Thursday this deduction of 30 minutes meets the 90 added by the exception above.
  Exception(14, D(6, 6, 2024), D(6, 6, 2024), {{"add_BewZeit", 0.5}, {"add_BewLA", la}, {"add_BewDecr", true}});
  // Without a wage type: nothing is booked.
  Exception(14, D(8, 6, 2024), D(8, 6, 2024), {{"add_BewZeit", 1.0}});
  // No wage type has been inserted under this record number, so the reference leads nowhere and
  // nothing is booked.
  Exception(14, D(9, 6, 2024), D(9, 6, 2024), {{"add_BewZeit", 1.0}, {"add_BewLA", la + 100}});
  auto r = Result();
  tLohnart attendance;
  attendance.Nummer = std::string(kLA_Anwesenheit);
  tObTimeRange day;
  day.Start = T(7, 0);
  day.End = T(16, 0);
  AddLine(r->Day(1).Lines, 1, r->Day(1).Date, day, 0, attendance);
  // Only the end changes; the start stays at 07:00, which gives Tuesday its 300 minutes.
  day.End = T(12, 0);
  AddLine(r->Day(2).Lines, 2, r->Day(2).Date, day, 0, attendance);
  ExceptionBreak(*r);
  ExceptionValuedTime(*r);
  EXPECT_TRUE(r->Day(1).HasDeviatingBreak);
  // The single attendance line has become three, with the break in the middle.
  ASSERT_EQ(r->Day(1).Lines.Count(), 3);
  const tBewertungsEintrag& moved = r->Day(1).Lines.At(1);
  EXPECT_EQ(moved.WageType, kLA_PauseAusnahme);
  // The break begins when the 6 hours are reached: 07:00 + 6:00 = 13:00, and 45 minutes later it
  // ends.
  EXPECT_EQ(moved.Range.Start, T(13, 0));
  EXPECT_EQ(moved.Range.End, T(13, 45));
  EXPECT_FALSE(r->Day(2).HasDeviatingBreak);  // 300 minutes only
  EXPECT_EQ(r->Day(2).Lines.Count(), 1);
  EXPECT_EQ(r->Day(3).Lines.Last().Range.DurationMin, 90);
  // Valued time has no clock time of its own; its line starts at 48:00, clear of the day's
  // attendance.
  EXPECT_EQ(r->Day(3).Lines.Last().Range.Start, T(48, 0));
  // Addition and deduction stay separate lines on Thursday and are netted only in the sums.
  EXPECT_EQ(r->Day(4).Lines.Count(), 2);
  EXPECT_EQ(r->WageTypeSums.FindSum("L7")->Minutes, 90 + 90 - 30);
  // L7 is the only sum, so neither the attendance added by hand nor the break line has entered the
  // sums.
  EXPECT_EQ(r->WageTypeSums.Count(), 1);
  EXPECT_TRUE(r->Day(6).Lines.IsEmpty());
  EXPECT_TRUE(r->Day(7).Lines.IsEmpty());
}

TEST_P(ExceptionDaysTest, SurchargeMarksOfTheBookings) {
  // Only the begin mark is requested, so the end of the section has to stay unmarked.
  Exception(10, D(3, 6, 2024), D(3, 6, 2024), {{"Gen_BewBegin", true}});
  auto r = Result();
  tZeitbuchung_PZE come;
  come.Datum = D(3, 6, 2024);
  come.Zeit = T(8, 0);
  come.Art = kBuchungKommen;
  AddBookingToDay(r->Day(1), come, true);
  // Copying the come booking carries over the date; time and kind are replaced.
  tZeitbuchung_PZE go = come;
  go.Zeit = T(16, 0);
  go.Art = kBuchungGehen;
  AddBookingToDay(r->Day(1), go, true);
  ExceptionSurchargeMarks(*r);
  EXPECT_EQ(r->Day(1).Sections.At(0).Start.Origin, kOriginSurchargeByException);
  EXPECT_EQ(r->Day(1).Sections.At(0).End.Origin, 0);
  EXPECT_TRUE(r->Day(1).HasSurcharge);
}

TEST_P(ExceptionDaysTest, SimulatedBookings) {
  // Monday to Wednesday: come 08:00, go 16:00; the others unused (kind 12).
  const testing::Columns sim = {{"Sim_Mo", true},        {"Sim_Di", true},        {"Sim_Mi", true},
                                {"Sim_Time1", TimeValue(8, 0)}, {"Sim_Kind1", 0}, {"Sim_Time2", TimeValue(16, 0)},
                                {"Sim_Kind2", 1},        {"Sim_Kind3", 12},       {"Sim_Kind4", 12}};
  Exception(11, D(3, 6, 2024), D(5, 6, 2024), sim);
  testing::Columns second = sim;
  // Sim_Anw1 makes simulation depend on the absence of real bookings, which is why these days wait
  // for the second pass.
  second.emplace_back("Sim_Anw1", true);
  // Monday 10.6. to Wednesday 12.6. are slots 8 to 10: after the evaluated range, but still
  // simulated.
  Exception(11, D(10, 6, 2024), D(12, 6, 2024), second);
  Insert("tbl_abwesenheit", {{"MitID", mit_}, {"Von", DateValue(4, 6, 2024)}, {"Bis", DateValue(4, 6, 2024)},
                             {"Tage", 1.0}});
  auto r = Result();
  r->Day(3).CalendarKind = 0;   // a legal holiday: needs Sim_Fe
  r->Day(9).CalendarKind = 0;
  // False runs the first pass, for exceptions without a presence condition; true runs the second,
  // for those with one.
  ExceptionSimulatedBookings(*r, false);
  EXPECT_EQ(r->Day(1).Sections.Count(), 1);
  EXPECT_EQ(r->Day(1).Sections.At(0).Start.Origin, kOriginSimulated);
  EXPECT_EQ(r->Day(1).Sections.At(0).End.Time, T(16, 0));
  EXPECT_TRUE(r->Day(2).Sections.IsEmpty());  // absent
  EXPECT_TRUE(r->Day(3).Sections.IsEmpty());  // holiday
  EXPECT_TRUE(r->Day(8).Sections.IsEmpty());  // presence condition: second pass only

  // A lone come is enough to count as a real booking; it opens one section without an end.
  tZeitbuchung_PZE real;
  real.Datum = D(10, 6, 2024);
  real.Zeit = T(9, 0);
  real.Art = kBuchungKommen;
  AddBookingToDay(r->Day(8), real, true);
  ExceptionSimulatedBookings(*r, true);
  EXPECT_EQ(r->Day(8).Sections.Count(), 1);  // a real booking: nothing simulated
  EXPECT_EQ(r->Day(1).Sections.Count(), 1);  // the first exception adds nothing now
  EXPECT_TRUE(r->Day(9).Sections.IsEmpty()); // holiday
  // No booking on Wednesday 12.6.: the presence condition simulates the day.
  ASSERT_EQ(r->Day(10).Sections.Count(), 1);
  EXPECT_EQ(r->Day(10).Sections.At(0).Start.Time, T(8, 0));
  EXPECT_EQ(r->Day(10).Sections.At(0).End.Time, T(16, 0));
  EXPECT_EQ(r->Day(10).Sections.At(0).End.Origin, kOriginSimulated);
}

// The second pass with Sim_Anw2: only the times away from every real
// section (30 minutes) are simulated. Sim_Fe simulates on a holiday too.
TEST_P(ExceptionDaysTest, SimulatedBookingsNearARealSectionAndOnAHoliday) {
  const testing::Columns times = {{"Sim_Time1", TimeValue(8, 0)}, {"Sim_Kind1", 0}, {"Sim_Time2", TimeValue(16, 0)},
                                  {"Sim_Kind2", 1},               {"Sim_Kind3", 12}, {"Sim_Kind4", 12}};
  testing::Columns near = times;
  near.insert(near.end(), {{"Sim_Do", true}, {"Sim_Anw2", true}});
  Exception(11, D(13, 6, 2024), D(13, 6, 2024), near);
  testing::Columns holiday = times;
  holiday.insert(holiday.end(), {{"Sim_Fr", true}, {"Sim_Fe", true}});
  Exception(11, D(14, 6, 2024), D(14, 6, 2024), holiday);
  auto r = Result();
  // Thursday 13.6. and Friday 14.6. are slots 11 and 12, both after the range.
  tErgebnis_Tag& thursday = r->Day(11);
  tErgebnis_Tag& friday = r->Day(12);
  friday.CalendarKind = 0;
  tZeitbuchung_PZE real;
  real.Datum = thursday.Date;
  real.Zeit = T(8, 10);
  real.Art = kBuchungKommen;
  AddBookingToDay(thursday, real, true);
  real.Zeit = T(12, 0);
  real.Art = kBuchungGehen;
  AddBookingToDay(thursday, real, true);

  ExceptionSimulatedBookings(*r, false);
  EXPECT_EQ(thursday.Sections.Count(), 1);  // presence condition: second pass only
  // Friday is marked as a holiday, yet Sim_Fe lets the first pass fill it.
  ASSERT_EQ(friday.Sections.Count(), 1);
  EXPECT_EQ(friday.Sections.At(0).Start.Time, T(8, 0));
  EXPECT_EQ(friday.Sections.At(0).End.Time, T(16, 0));

  ExceptionSimulatedBookings(*r, true);
  // 08:00 lies 10 minutes from the real come: not simulated; the go at
  // 16:00 is, after the real section.
  ASSERT_EQ(thursday.Sections.Count(), 2);
  EXPECT_EQ(thursday.Sections.At(0).Start.Time, T(8, 10));
  EXPECT_EQ(thursday.Sections.At(0).Start.Origin, 0);
  // The second section takes the real go at 12:00 as its start and the simulated go as its end, so
  // the afternoon is covered without a simulated come.
  EXPECT_EQ(thursday.Sections.At(1).Start.Time, T(12, 0));
  EXPECT_EQ(thursday.Sections.At(1).End.Time, T(16, 0));
  EXPECT_EQ(thursday.Sections.At(1).End.Origin, kOriginSimulated);
  EXPECT_EQ(friday.Sections.Count(), 1);  // no presence condition: nothing more
}

// TEST_P only defines the cases; without this instantiation none of them would run.
KALVEX_INSTANTIATE_DB_TEST(ExceptionDaysTest);

}  // namespace
}  // namespace kalvex
