// Break deduction over the attendance lines of one day: clock-window
// breaks (fixed, from the threshold, tolerant of a booked break) and
// duration breaks.
#include "engine/attendance/breaks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "engine/attendance/attendance_lines.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/planned_values.h"
#include "tests/engine/attendance/evaluation_steps_fixture.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::T;
using Lines = std::vector<std::string>;

using testing::K, testing::G;
constexpr std::uint8_t kBookedBreak = 5;  // a leave reason with Pausenersatz

// Searching back from position 0 tests just the prefix. Nine characters are cut, the number and
// what parts it from the times, so "12:00-12:30 30" remains; a number of another length would
// shift the expected texts.
Lines ProfileBreaks(const tBewertungsListe& lines) {
  Lines out;
  for (const std::string& l : testing::ShowLines(lines)) {
    if (l.rfind(std::string(kLA_PauseProfil), 0) == 0) out.push_back(l.substr(9));
  }
  return out;
}

tTagesregeln_Pause DurationBreak(const tObTime& length, const tObTime& threshold) {
  tTagesregeln_Pause p;
  p.Kind.Defined = true;
  p.Abschnitt = testing::Duration(length, T(0, 0));
  p.Schwelle = threshold;
  return p;
}

class BreaksTest : public testing::EvaluationStepsTest {
 protected:
  void SetUp() override {
    EvaluationStepsTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the leave
    // reason would still be set up.
    if (IsSkipped()) return;
    LeaveReason(kBookedBreak, {{"Pausenersatz", true}});
  }
};

TEST_P(BreaksTest, BreaksOfOneDay) {
  struct Case {
    const char* name;
    // Null leaves the fixture's rule as it is: 12:00-12:30 once more than six hours are attended.
    std::function<void(tTagesregeln&)> rule;
    std::vector<std::pair<tObTime, std::uint8_t>> bookings;
    Lines deducted;
    std::int32_t net;
    // Booked and deducted breaks together, so a booked 20 and a deducted 10 give 30.
    std::int32_t breaks;
    bool shortened;
  };
  // Attendance of 08:00-12:15 is 255 minutes, under the rule's six hours, so without this the
  // window would deduct nothing.
  const auto noThreshold = [](tTagesregeln& r) { r.Pausen[1].Schwelle = T(0, 0); };
  // Limits the deduction to the time above the threshold: 06:00-12:10 is 370 minutes, so only ten
  // of the window's thirty go and 360 stay.
  const auto fromThreshold = [](tTagesregeln& r) { r.Pausen[1].Kind.AbSchwelle = true; };
  // A booked break counts towards the 30 minutes: after 12:05-12:25 ten are missing and are taken
  // from 12:25 on. Two booked breaks are not simply added up, as 10 and 20 minutes still lead to
  // ten more, 40 in all.
  const auto tolerant = [](tTagesregeln& r) {
    r.Pausen[1].Kind.Tolerant = true;
    r.Pausen[1].MinLaenge = T(0, 30);
  };
  // The nine hours count without the first break: from 07:00 they are full at 16:30, not 16:00,
  // and a day until 16:20 has 560 minutes less 30, which is under 540.
  const auto secondBreak = [](tTagesregeln& r) { r.Pausen[2] = DurationBreak(T(0, 15), T(9, 0)); };
  // Six hours from 08:00 end at 14:00, but a go at 14:10 leaves only ten minutes, so the break is
  // moved back whole to 13:40-14:10.
  const auto durationAlone = [](tTagesregeln& r) { r.Pausen[1] = DurationBreak(T(0, 30), T(6, 0)); };
  const Case cases[] = {
      {"below the threshold", nullptr, {{T(8, 0), K}, {T(13, 59), G}}, {}, 359, 0, false},
      {"at the threshold", nullptr, {{T(8, 0), K}, {T(14, 0), G}}, {}, 360, 0, false},
      {"above the threshold", nullptr, {{T(8, 0), K}, {T(14, 1), G}}, {"12:00-12:30 30"}, 331, 30, false},
      {"ends inside the window", noThreshold, {{T(8, 0), K}, {T(12, 15), G}}, {"12:00-12:15 15"}, 240, 15, false},
      {"starts inside the window", noThreshold, {{T(12, 10), K}, {T(17, 0), G}}, {"12:10-12:40 30"}, 260, 30,
       false},
      {"from the threshold, short day", fromThreshold, {{T(6, 0), K}, {T(12, 10), G}}, {"12:00-12:10 10"}, 360, 10,
       false},
      {"from the threshold, long day", fromThreshold, {{T(8, 0), K}, {T(17, 0), G}}, {"12:00-12:30 30"}, 510, 30,
       false},
      {"tolerant, booked 20 minutes",
       tolerant,
       {{T(8, 0), K}, {T(12, 5), kBookedBreak}, {T(12, 25), K}, {T(16, 30), G}},
       {"12:25-12:35 10"},
       480,
       30,
       true},
      {"tolerant, booked 30 minutes",
       tolerant,
       {{T(8, 0), K}, {T(12, 0), kBookedBreak}, {T(12, 30), K}, {T(16, 30), G}},
       {},
       480,
       30,
       false},
      {"tolerant, booked twice",
       tolerant,
       {{T(8, 0), K},
        {T(12, 0), kBookedBreak},
        {T(12, 10), K},
        {T(12, 20), kBookedBreak},
        {T(12, 40), K},
        {T(16, 30), G}},
       {"12:10-12:20 10"},
       470,
       40,
       true},
      {"duration break from 9:00", secondBreak, {{T(7, 0), K}, {T(17, 0), G}}, {"12:00-12:30 30", "16:30-16:45 15"},
       555, 45, false},
      {"duration break below its threshold", secondBreak, {{T(7, 0), K}, {T(16, 20), G}}, {"12:00-12:30 30"}, 530,
       30, false},
      {"duration break moved before the end", durationAlone, {{T(8, 0), K}, {T(14, 10), G}}, {"13:40-14:10 30"}, 340,
       30, false},
  };
  for (const Case& c : cases) {
    auto r = Result();
    tTagesregeln rule = testing::RuleR();
    if (c.rule) c.rule(rule);
    UseRule(*r, rule);
    for (const auto& [t, kind] : c.bookings) Book(*r, 1, t, kind);
    testing::RunBoundarySteps(*r);
    testing::RunLineSteps(*r);
    const tErgebnis_Tag& day = r->Day(1);
    EXPECT_EQ(ProfileBreaks(day.Lines), c.deducted) << c.name;
    EXPECT_EQ(testing::NetMinutes(day.Lines), c.net) << c.name;
    EXPECT_EQ(day.BreakMinutes, c.breaks) << c.name;
    EXPECT_EQ(day.BreakShortened, c.shortened) << c.name;
    // Only day 1 has bookings, so the total over the result equals that day's breaks.
    EXPECT_EQ(r->BreakTotal, c.breaks) << c.name;
  }
}

TEST_P(BreaksTest, DurationBreakOverAGapStopsAfterTenRounds) {
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  // The hour is full at 07:00, just where the first attendance ends; the ten minutes from 09:00
  // cannot hold 30, so the break has to start 20 minutes earlier.
  rule.Pausen[1] = DurationBreak(T(0, 30), T(1, 0));
  UseRule(*r, rule);
  Book(*r, 1, T(6, 0), K);
  Book(*r, 1, T(7, 0), G);
  Book(*r, 1, T(9, 0), K);
  Book(*r, 1, T(9, 10), G);
  testing::RunBoundarySteps(*r);
  testing::RunLineSteps(*r);
  // Moved back to 06:40, the range grows by ten minutes a round and never
  // reaches the attendance at 09:00; what it has is the break's length.
  EXPECT_EQ(ProfileBreaks(r->Day(1).Lines), (Lines{"06:40-07:00 20", "09:00-09:10 10"}));
  EXPECT_EQ(testing::NetMinutes(r->Day(1).Lines), 40);
}

TEST_P(BreaksTest, AttendanceStartingInTheWindowTakesTheBreakAgain) {
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  rule.Pausen[1].Kind.AbSchwelle = true;
  UseRule(*r, rule);
  // 6:01 in all: the threshold leaves one minute of the window, but the
  // attendance that starts inside the window takes the break from its
  // start with the break's full length.
  Book(*r, 1, T(6, 0), K);
  Book(*r, 1, T(11, 55), G);
  Book(*r, 1, T(12, 15), K);
  Book(*r, 1, T(12, 21), G);
  testing::RunBoundarySteps(*r);
  testing::RunLineSteps(*r);
  // Thirty minutes from 12:15 would run to 12:45; the go at 12:21 cuts them to six.
  EXPECT_EQ(ProfileBreaks(r->Day(1).Lines), (Lines{"12:15-12:21 6"}));
}

TEST_P(BreaksTest, BreakOnTheNextDayOfANightShift) {
  GlobalOptions.Opt_08 = true;
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  rule.GleitBeginn.Start = T(0, 0);
  rule.GleitEnde.End = T(24, 0);
  rule.Pausen[1].Abschnitt = testing::ClockWindow(T(0, 30), T(1, 0));
  rule.Pausen[1].Folgetag = true;
  UseRule(*r, rule);
  Book(*r, 1, T(22, 0), K);
  Book(*r, 2, T(6, 0), G);
  // Needed before the other steps: it ties the go booked on day 2 to the come of day 1, whose
  // results then hold the whole shift.
  JoinOverMidnight(*r);
  testing::RunBoundarySteps(*r);
  testing::RunLineSteps(*r);
  EXPECT_EQ(ProfileBreaks(r->Day(1).Lines), (Lines{"00:30+-01:00+ 30"}));
  EXPECT_EQ(r->Day(1).BreakMinutes, 30);
  // 22:00 to 06:00 is 480 minutes gross, less the 30 of the break.
  EXPECT_EQ(r->Day(1).GrossMinutes - r->Day(1).BreakMinutes, 450);
}

// Calls the line steps one by one, because the relabelling has to fall between making the
// attendance lines and deducting the breaks. The 8:30 attended would otherwise bring the rule's
// 12:00-12:30; the 45 minutes come from the relabelled window alone.
TEST_P(BreaksTest, DeviatingBreakReplacesTheRule) {
  auto r = Result();
  UseRule(*r, testing::RuleR());
  Book(*r, 1, T(8, 0), K);
  Book(*r, 1, T(16, 30), G);
  testing::RunBoundarySteps(*r);
  MeasureSections(*r);
  MakeAttendanceLines(*r);
  tErgebnis_Tag& day = r->Day(1);
  tLohnart attendance;
  attendance.Nummer = kLA_Anwesenheit;
  tLohnart deviating;
  deviating.Nummer = kLA_PauseAusnahme;
  tObTimeRange window;
  window.Start = T(12, 0);
  window.End = T(12, 45);
  Relabel(day.Lines, window, attendance, 1.0, 0, 0, deviating);
  day.HasDeviatingBreak = true;
  DeductBreaks(*r);
  EXPECT_EQ(ProfileBreaks(day.Lines), Lines{});
  EXPECT_EQ(day.BreakMinutes, 45);
}

TEST_P(BreaksTest, DaysWithoutAttendanceOrRuleDeductNothing) {
  auto r = Result();
  // No rule for any slot, and one day with a break rule but no bookings.
  Book(*r, 1, T(8, 0), K);
  Book(*r, 1, T(16, 30), G);
  testing::RunBoundarySteps(*r);
  testing::RunLineSteps(*r);
  EXPECT_EQ(ProfileBreaks(r->Day(1).Lines), Lines{});
  EXPECT_EQ(r->Day(1).BreakMinutes, 0);
  // Well above the six hours after which the fixture's rule deducts, so it is the missing rule
  // that keeps the break at zero.
  EXPECT_EQ(r->Day(1).GrossMinutes, 510);
}

KALVEX_INSTANTIATE_DB_TEST(BreaksTest);

}  // namespace
}  // namespace kalvex
