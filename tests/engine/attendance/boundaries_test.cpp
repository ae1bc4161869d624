// The boundary steps from closing simulated sections to frame clamping:
// travel time, rounding, capping, snapping, frame and core checks.
#include "engine/attendance/boundaries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/frame_checks.h"
#include "engine/attendance/planned_values.h"
#include "engine/attendance/rounding.h"
#include "model/lookups/gehtgrund_cache.h"
#include "tests/engine/attendance/evaluation_steps_fixture.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;
using Sections = std::vector<std::string>;

using testing::K, testing::G;

// Opens the frame to the whole day by moving only its outer bounds. A case with a come soon after
// midnight needs this, because a come before the frame start is otherwise raised to it, as 05:30
// becomes 06:00 in the clamping case.
void FullDayFrame(tTagesregeln& r) {
  r.GleitBeginn.Start = T(0, 0);
  r.GleitEnde.End = T(24, 0);
}

// Builds a rounding rule. The time past the last multiple of Step decides: at least Threshold goes
// up to the next multiple, less goes down. With step 0:15, a threshold of one second sends 07:52
// up to 08:00, while a threshold as large as the step sends 16:38 down to 16:30.
tObRound Round(const tObTime& step, const tObTime& threshold) {
  tObRound r;
  r.Step = step;
  r.Threshold = threshold;
  return r;
}

// In the expected texts "--" is a boundary that is not set, a "+" after a time is the next day and
// a "-" the day before. So "23:40--08:30" runs from 23:40 of the previous day to 08:30, and
// "08:15---" is a come at 08:15 still without an end.
class BoundariesTest : public testing::EvaluationStepsTest {};

// One table for steps that a single day can show. Each case starts from RuleR (frame 06:00 to
// 19:00) and changes only what it is about, so the expected text is the outcome of all boundary
// steps together and not of one step alone.
TEST_P(BoundariesTest, BoundariesOfOneDay) {
  struct Case {
    const char* name;
    std::function<void(tTagesregeln&)> rule;
    testing::Columns employee;
    std::vector<std::pair<tObTime, std::uint8_t>> bookings;
    Sections expected;
    // The origin of the first section's start and end after the boundary
    // steps; 0: not checked.
    std::uint8_t startOrigin = 0, endOrigin = 0;
  };
  const Case cases[] = {
      {"rounding of come and go",
       [](tTagesregeln& r) {
         // 07:52 is seven minutes past 07:45, over the threshold of one second, and goes up to
         // 08:00. 16:38 is eight minutes past 16:30, under the threshold of fifteen, and goes down
         // to 16:30.
         r.Rundungen[1] = Round(T(0, 15), T(0, 0, 1));
         r.Rundungen[2] = Round(T(0, 15), T(0, 15));
       },
       {},
       {{T(7, 52), K}, {T(16, 38), G}},
       {"08:00-16:30"}},
      // Threshold 00:00 rounds a time on the grid up a step.
      {"threshold zero", [](tTagesregeln& r) { r.Rundungen[1] = Round(T(0, 15), T(0, 0)); }, {}, {{T(8, 0), K}},
       {"08:15---"}},
      {"rounding over midnight",
       [](tTagesregeln& r) {
         // 23:58 is three minutes past 23:55 and over the threshold of 2:30, so it goes up to
         // 24:00. The result must be 00:00 with the next day's mark; without the mark the come
         // would jump back to the start of its own day.
         r.Rundungen[1] = Round(T(0, 5), T(0, 2, 30));
         FullDayFrame(r);
       },
       {},
       {{T(23, 58), K}},
       {"00:00+---"}},
      {"capping windows",
       [](tTagesregeln& r) {
         // A come inside its window moves to the window's end (06:10 to 07:00), a go inside its
         // window to the window's start (18:45 to 17:00). Both moves shorten the section.
         r.KappBeginn.Start = T(5, 0);
         r.KappBeginn.End = T(7, 0);
         r.KappEnde.Start = T(17, 0);
         r.KappEnde.End = T(20, 0);
       },
       {},
       {{T(6, 10), K}, {T(18, 45), G}},
       {"07:00-17:00"},
       kOriginCapped,
       kOriginCapped},
      {"capping window into the next day",
       [](tTagesregeln& r) {
         // The window ends on the next day, so 23:45 lies inside it although 00:30 is the smaller
         // clock time. The capped come has to carry the day offset along with the time.
         r.KappBeginn.Start = T(23, 30);
         r.KappBeginn.End = T(0, 30);
         r.KappBeginn.EndNextDay = true;
       },
       {},
       {{T(23, 45), K}},
       {"00:30+---"}},
      {"clamped into the frame", nullptr, {}, {{T(5, 30), K}, {T(19, 45), G}}, {"06:00-19:00"}, kOriginClamped,
       kOriginClamped},
      {"Vorbuchen keeps an early come", nullptr, {{"Vorbuchen", true}}, {{T(5, 30), K}, {T(16, 30), G}},
       {"05:30-16:30"}},
      {"a late come is not moved", nullptr, {}, {{T(9, 20), K}, {T(19, 0), G}}, {"09:20-19:00"}},
      // A frame of equal ends is the whole day, not a point at midnight.
      {"no frame",
       [](tTagesregeln& r) {
         // Both frame bounds are 00:00 here. If they were applied as a frame, the go at 16:30
         // would lie behind its end and be cut.
         r.KeinRahmen = true;
         r.GleitBeginn.Start = T(0, 0);
         r.GleitEnde.End = T(0, 0);
       },
       {},
       {{T(8, 0), K}, {T(16, 30), G}},
       {"08:00-16:30"}},
      {"travel time added before midnight", FullDayFrame, {{"Wegezeit", 0.5}, {"Weg_Add", true}},
       {{T(0, 10), K}, {T(8, 0), G}}, {"23:40--08:30"}},
      {"travel time taken from a short section", nullptr, {{"Wegezeit", 0.25}}, {{T(8, 0), K}, {T(8, 20), G}},
       {"08:15-08:15"}},
      {"a simulated come ends at the next section",
       nullptr,
       {},
       {{T(8, 0), K}, {T(16, 0), G}, {T(7, 0), 0}},
       {"07:00-08:00", "08:00-16:00"}},
  };
  // Every case builds a fresh result and its own copy of the rule, so no change of one case
  // reaches the next.
  for (const Case& c : cases) {
    auto r = Result(c.employee);
    tTagesregeln rule = testing::RuleR();
    // Cases with nullptr keep RuleR as it is; calling an empty std::function would throw.
    if (c.rule) c.rule(rule);
    UseRule(*r, rule);
    for (const auto& [t, kind] : c.bookings) {
      // Kind 0 stands for a come of a simulated booking here.
      if (kind == 0) {
        Book(*r, 1, t, K, kOriginSimulated);
      } else {
        Book(*r, 1, t, kind);
      }
    }
    testing::RunBoundarySteps(*r);
    MeasureSections(*r);
    EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), c.expected) << c.name;
    // Zero means no check, so this table cannot demand an origin of 0. A case that needs that has
    // to compare it in a test of its own.
    if (c.startOrigin != 0) { EXPECT_EQ(r->Day(1).Sections.At(0).Start.Origin, c.startOrigin) << c.name; }
    if (c.endOrigin != 0) { EXPECT_EQ(r->Day(1).Sections.At(0).End.Origin, c.endOrigin) << c.name; }
  }
}

// Travel time is 0.5 hours. With Weg_Add it widens the section at both ends, without it the
// section shrinks at both ends, and either way a boundary can cross midnight. The minutes prove
// that the day offset is used: a start at 23:40 without its offset would lie after the end.
TEST_P(BoundariesTest, TravelTimeOverMidnightKeepsItsDay) {
  // JoinOverMidnight keeps the night shift below as one section of its first day only with this
  // option; without it the shift is split at midnight.
  GlobalOptions.Opt_08 = true;
  auto r = Result({{"Wegezeit", 0.5}, {"Weg_Add", true}});
  tTagesregeln rule = testing::RuleR();
  FullDayFrame(rule);
  UseRule(*r, rule);
  Book(*r, 1, T(0, 10), K);
  Book(*r, 1, T(8, 0), G);
  testing::RunBoundarySteps(*r);
  MeasureSections(*r);
  EXPECT_EQ(r->Day(1).Sections.At(0).Start.DayOffset, -1);
  // 23:40 of the day before to 08:30 is 8:50, which is 530 minutes.
  EXPECT_EQ(r->Day(1).GrossMinutes, 530);

  // Without Weg_Add a night shift's come moves past midnight with its day.
  auto night = Result({{"Wegezeit", 0.5}});
  UseRule(*night, rule);
  Book(*night, 1, T(23, 50), K);
  Book(*night, 2, T(6, 0), G);
  JoinOverMidnight(*night);
  testing::RunBoundarySteps(*night);
  MeasureSections(*night);
  EXPECT_EQ(testing::ShowSections(night->Day(1).Sections), (Sections{"00:20+-05:30+"}));
  // The come moves from 23:50 to 00:20 and the go from 06:00 to 05:30, both on the next day: 5:10,
  // which is 310 minutes.
  EXPECT_EQ(night->Day(1).GrossMinutes, 310);
}

// A leave reason with Round2nd takes the third rounding at both of its ends. 12:07 is two minutes
// past 12:05 and goes down, 12:53 is three minutes past 12:50 and goes up. The attendance before
// and after must move to the same times, or minutes would be lost or counted twice.
TEST_P(BoundariesTest, LeaveReasonRoundedAsInterruption) {
  GlobalOptions.Opt_31 = true;
  LeaveReason(3, {{"Round2nd", true}});
  // The leave reason is looked up once without and once with its cache open, and both ways have to
  // give the same sections.
  for (bool cache : {false, true}) {
    if (cache) { ASSERT_TRUE(OpenGehtgrundCache()); }
    auto r = Result();
    tTagesregeln rule = testing::RuleR();
    rule.Rundungen[3] = Round(T(0, 5), T(0, 2, 30));
    UseRule(*r, rule);
    Book(*r, 1, T(8, 0), K);
    Book(*r, 1, T(12, 7), 3);
    Book(*r, 1, T(12, 53), K);
    Book(*r, 1, T(16, 30), G);
    testing::RunBoundarySteps(*r);
    EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), (Sections{"08:00-12:05", "12:05-12:55", "12:55-16:30"}))
        << "cache " << cache;
    // Closed at the end of each pass so that no open cache is left behind for later tests.
    CloseGehtgrundCache();
  }
}

// ShiftEqualizer is a tolerance in minutes around the planned 08:00 and 16:30. Times ten minutes
// off snap to the plan, times twenty minutes off stay. With Opt_42 only times before the planned
// ones snap: 07:50 becomes 08:00, but 08:10 and 16:40 are kept.
TEST_P(BoundariesTest, SnappingToThePlannedStartAndEnd) {
  struct Case {
    bool opt42;
    tObTime come, go;
    Sections expected;
  };
  const Case cases[] = {
      {false, T(7, 50), T(16, 20), {"08:00-16:30"}},
      {false, T(8, 10), T(16, 40), {"08:00-16:30"}},
      {true, T(8, 10), T(16, 40), {"08:10-16:40"}},
      {true, T(7, 50), T(16, 20), {"08:00-16:30"}},
      {false, T(7, 40), T(16, 50), {"07:40-16:50"}},  // beyond the tolerance
  };
  for (const Case& c : cases) {
    GlobalOptions.Opt_42 = c.opt42;
    auto r = Result();
    tTagesregeln rule = testing::RuleR();
    rule.ShiftEqualizer = 15;
    UseRule(*r, rule);
    Book(*r, 1, c.come, K);
    Book(*r, 1, c.go, G);
    testing::RunBoundarySteps(*r);
    EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), c.expected) << c.opt42;
    const TZeitAbschnitt& s = r->Day(1).Sections.At(0);
    // No case books exactly 08:00 or 16:30, so a boundary found there was moved by snapping and
    // must say so in its origin.
    if (s.Start.Time == T(8, 0)) { EXPECT_EQ(s.Start.Origin, kOriginSnapped); }
    if (s.End.Time == T(16, 30)) { EXPECT_EQ(s.End.Origin, kOriginSnapped); }
  }
}

// A come at 05:30 lies in the capping window, which would make it 07:00, and before the frame
// start, which would make it 06:00. Gen_Zeit on the booking exempts it from both, and a StartFlag
// of 0 shows that no frame cut is recorded either.
TEST_P(BoundariesTest, GeneratedBoundariesStay) {
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  rule.ShiftEqualizer = 15;
  rule.KappBeginn.Start = T(5, 0);
  rule.KappBeginn.End = T(7, 0);
  UseRule(*r, rule);
  tZeitbuchung_PZE b;
  b.Datum = r->Day(1).Date;
  b.Zeit = T(5, 30);
  b.Art = K;
  b.Gen_Zeit = true;
  AddBookingToDay(r->Day(1), b, true);
  Book(*r, 1, T(16, 30), G);
  testing::RunBoundarySteps(*r);
  EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), (Sections{"05:30-16:30"}));
  EXPECT_EQ(r->Day(1).Sections.At(0).StartFlag, 0);
}

// A simulated come at 07:00 before the day's come at 08:00: its section
// ends where the next one starts, at a time only. The end is no go and no
// leave reason, so the core time (09:00-15:00) sees no one leaving at
// 08:00, and the day's minutes stay those of the two sections.
TEST_P(BoundariesTest, ASimulatedSectionClosedByTheNextStartIsNoLeaving) {
  auto r = Result();
  UseRule(*r, testing::RuleR());
  Book(*r, 1, T(8, 0), K);
  Book(*r, 1, T(16, 0), G);
  Book(*r, 1, T(7, 0), K, kOriginSimulated);
  testing::RunBoundarySteps(*r);
  testing::RunLineSteps(*r);
  const tErgebnis_Tag& day = r->Day(1);
  ASSERT_EQ(testing::ShowSections(day.Sections), (Sections{"07:00-08:00", "08:00-16:00"}));
  const TZeitAbschnittElement& end = day.Sections.At(0).End;
  EXPECT_EQ(end.Kind, kKindClosedEnd);
  EXPECT_EQ(end.Origin, 0);
  EXPECT_EQ(day.Sections.At(0).EndOriginal.Kind, kKindClosedEnd);
  EXPECT_EQ(day.Sections.At(0).EndValue, 0);
  EXPECT_DOUBLE_EQ(day.CoreViolationHours, 0);
  EXPECT_FALSE(r->CoreViolation);
  // 07:00 to 08:00 gives 60 minutes and 08:00 to 16:00 gives 480.
  EXPECT_EQ(day.GrossMinutes, 540);
  for (std::int32_t minutes : day.LeaveMinutes) EXPECT_EQ(minutes, 0);
}

// With rounding, the closed end and the start that closed it stay one
// point in time: no minute falls between the two sections.
TEST_P(BoundariesTest, AClosedEndStaysJoinedToTheNextStartWhenRounded) {
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  rule.Rundungen[1] = Round(T(0, 15), T(0, 0, 1));  // come: up
  rule.Rundungen[2] = Round(T(0, 15), T(0, 15));    // go: down
  UseRule(*r, rule);
  // As a come of its own 08:07 would go up to 08:15. Here it is also the closed end of the
  // simulated section, and both sides come out at 08:00, the value that the go's rounding gives.
  Book(*r, 1, T(8, 7), K);
  Book(*r, 1, T(16, 0), G);
  Book(*r, 1, T(7, 0), K, kOriginSimulated);
  testing::RunBoundarySteps(*r);
  EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), (Sections{"07:00-08:00", "08:00-16:00"}));
}

// StartValue and EndValue are seconds: positive for time cut off outside the frame, negative for a
// come that is late for the core. 05:30 against 06:00 gives 1800, 09:20 against the core start
// 09:00 gives -1200. The flag is set for either sign, so it does not by itself mean a frame
// violation.
TEST_P(BoundariesTest, FrameAndCoreViolations) {
  struct Case {
    const char* name;
    testing::Columns employee;
    tObTime come, go;
    std::int32_t startCut, endCut;
    double frameHours, coreHours;
  };
  const Case cases[] = {
      {"outside the frame", {}, T(5, 30), T(19, 45), 1800, 2700, 0.75, 0},
      {"Vorbuchen", {{"Vorbuchen", true}}, T(5, 30), T(16, 30), 0, 0, 0, 0},
      {"late for the core", {}, T(9, 20), T(19, 0), -1200, 0, 0, 1200.0 / 3600},
      {"end exactly at the frame end", {}, T(8, 0), T(19, 0), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto r = Result(c.employee);
    UseRule(*r, testing::RuleR());
    Book(*r, 1, c.come, K);
    Book(*r, 1, c.go, G);
    testing::RunBoundarySteps(*r);
    const tErgebnis_Tag& day = r->Day(1);
    const TZeitAbschnitt& s = day.Sections.At(0);
    EXPECT_EQ(s.StartValue, c.startCut) << c.name;
    EXPECT_EQ(s.StartFlag, c.startCut != 0 ? 1 : 0) << c.name;
    EXPECT_EQ(s.EndValue, c.endCut) << c.name;
    EXPECT_DOUBLE_EQ(day.FrameViolationHours, c.frameHours) << c.name;
    EXPECT_DOUBLE_EQ(day.CoreViolationHours, c.coreHours) << c.name;
    EXPECT_EQ(r->FrameViolation, c.frameHours > 0) << c.name;
    EXPECT_EQ(r->CoreViolation, c.coreHours > 0) << c.name;
  }
}

// With no planned section, the day's free stretches around the attendance are recorded as out of
// frame: 00:00 to 08:00 before it, 16:30 to 24:00 (27000 seconds) after it. StartTime2 and
// EndTime2 hold their far ends. The attendance itself is not cut.
TEST_P(BoundariesTest, UnplannedDayOutOfFrameWithOpt19) {
  GlobalOptions.Opt_19 = true;
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  rule.Abschnitte[1].Clear();
  FullDayFrame(rule);
  rule.KeinKern = true;
  UseRule(*r, rule);
  Book(*r, 1, T(8, 0), K);
  Book(*r, 1, T(16, 30), G);
  testing::RunBoundarySteps(*r);
  const TZeitAbschnitt& s = r->Day(1).Sections.At(0);
  EXPECT_EQ(s.StartValue, 8 * 3600);
  EXPECT_EQ(s.StartTime2, T(0, 0));
  EXPECT_EQ(s.EndValue, 86400 - (16 * 3600 + 1800));
  EXPECT_EQ(s.EndTime2, T(24, 0));
  EXPECT_TRUE(r->Day(1).FrameViolation);
  EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), (Sections{"08:00-16:30"}));
}

// The frame bounds are narrowed to the planned window, 06:00 to 14:00. Each booking lies twenty
// minutes outside, so both ends are clamped and each cut is kept as 1200 seconds.
TEST_P(BoundariesTest, PlanRuleClampsToItsSectionAndRecordsTheCut) {
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  rule.NoFullDayRahmen = true;
  rule.Abschnitte[1] = testing::ClockWindow(T(6, 0), T(14, 0));
  rule.GleitBeginn.Start = rule.GleitBeginn.End = T(6, 0);
  rule.GleitEnde.Start = rule.GleitEnde.End = T(14, 0);
  UseRule(*r, rule);
  Book(*r, 1, T(5, 40), K);
  Book(*r, 1, T(14, 20), G);
  testing::RunBoundarySteps(*r);
  const TZeitAbschnitt& s = r->Day(1).Sections.At(0);
  EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), (Sections{"06:00-14:00"}));
  EXPECT_EQ(s.StartValue, 1200);
  EXPECT_EQ(s.EndValue, 1200);
  EXPECT_TRUE(r->Day(1).FrameViolation);
}

// Day 1 has no booking at all: its section comes from the planned window alone. The window's end
// is earlier by the clock than its start, so it belongs to the next day, and 22:00 to 06:00 makes
// 480 minutes in one section on the first day.
TEST_P(BoundariesTest, PlannedNightShiftIsOneSection) {
  auto r = Result({{"EPEnforceVirtIst", true}});
  tTagesregeln rule = testing::RuleR();
  rule.Nummer = 990000;
  rule.NoFullDayRahmen = true;
  rule.Abschnitte[1] = testing::ClockWindow(T(22, 0), T(6, 0));
  UseRule(*r, rule);
  // The planned times replace the bookings only when the day is marked and its derived rule number
  // equals the number of its rule; day 2 fails the second condition.
  r->Day(1).PlannedTimesMark = true;
  r->Day(1).DerivedRuleNumber = rule.Nummer;
  // A day whose derived rule is not its rule keeps its bookings.
  r->Day(2).PlannedTimesMark = true;
  r->Day(2).DerivedRuleNumber = 990001;
  Book(*r, 2, T(8, 0), K);
  testing::RunBoundarySteps(*r);
  MeasureSections(*r);
  EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), (Sections{"22:00-06:00+"}));
  EXPECT_EQ(r->Day(1).Sections.At(0).Start.Origin, kOriginPlanned);
  EXPECT_EQ(r->Day(1).Sections.At(0).End.Origin, kOriginPlanned);
  EXPECT_EQ(r->Day(1).GrossMinutes, 480);
  EXPECT_EQ(testing::ShowSections(r->Day(2).Sections), (Sections{"08:00---"}));
}

// A leave reason booked without a come before it gets a start: the start of the rule's section 1
// when that has clock times (08:00), else the core start (09:00). Calendar kind 0 is the holiday
// case, which adds nothing, and reason 12 is left out even though its AutoStart is set.
TEST_P(BoundariesTest, AutomaticStartOfALeaveReason) {
  LeaveReason(3, {{"AutoStart", true}});
  LeaveReason(12, {{"AutoStart", true}});
  tTagesregeln duration = testing::RuleR();
  duration.Abschnitte[1] = testing::Duration(T(8, 0), T(10, 0));
  struct Case {
    const char* name;
    tTagesregeln rule;
    std::uint8_t reason;
    std::int32_t calendarKind;
    Sections expected;
  };
  const Case cases[] = {
      // The go with the reason also opens the reason's own section.
      {"clock-window rule", testing::RuleR(), 3, -1, {"08:00-10:00", "10:00---"}},
      {"duration rule", duration, 3, -1, {"09:00-10:00", "10:00---"}},
      {"holiday", duration, 3, 0, {"---10:00", "10:00---"}},
      {"reason 12 never", testing::RuleR(), 12, -1, {"---10:00", "10:00---"}},
  };
  for (const Case& c : cases) {
    auto r = Result();
    UseRule(*r, c.rule);
    r->Day(1).CalendarKind = c.calendarKind;
    Book(*r, 1, T(10, 0), c.reason);
    // Called directly and without the other boundary steps, so the expected sections show only
    // what this step adds.
    AutoStartStopLeaveReasons(*r);
    EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), c.expected) << c.name;
    if (r->Day(1).Sections.At(0).Start.IsSet) {
      EXPECT_EQ(r->Day(1).Sections.At(0).Start.Origin, kOriginAutoLeaveReason) << c.name;
    }
  }
}

// The mirror of the automatic start: here the open section of the reason gets an end, while the
// attendance before it keeps its missing start.
TEST_P(BoundariesTest, AutomaticStopOfALeaveReason) {
  LeaveReason(3, {{"AutoStop", true}});
  LeaveReason(12, {{"AutoStop", true}});
  tTagesregeln duration = testing::RuleR();
  duration.Abschnitte[1] = testing::Duration(T(8, 0), T(10, 0));
  struct Case {
    const char* name;
    tTagesregeln rule;
    std::uint8_t reason;
    std::int32_t calendarKind;
    Sections expected;
  };
  const Case cases[] = {
      // The reason's section ends at section 1's end, or at the core end.
      {"clock-window rule", testing::RuleR(), 3, -1, {"---10:00", "10:00-16:30"}},
      {"duration rule", duration, 3, -1, {"---10:00", "10:00-15:00"}},
      {"holiday", duration, 3, 0, {"---10:00", "10:00---"}},
      {"reason 12 never", testing::RuleR(), 12, -1, {"---10:00", "10:00---"}},
  };
  for (const Case& c : cases) {
    auto r = Result();
    UseRule(*r, c.rule);
    r->Day(1).CalendarKind = c.calendarKind;
    Book(*r, 1, T(10, 0), c.reason);
    AutoStartStopLeaveReasons(*r);
    EXPECT_EQ(testing::ShowSections(r->Day(1).Sections), c.expected) << c.name;
    // The first section ends with the booked reason, so the end that may be added is that of the
    // second one. On the holiday and for reason 12 it stays open and there is no origin to
    // compare.
    const TZeitAbschnittElement& end = r->Day(1).Sections.At(1).End;
    if (end.IsSet) {
      EXPECT_EQ(end.Origin, kOriginAutoLeaveReason) << c.name;
    }
  }
}

// UebStdGen of the employee marks both ends of a section and the day that holds it. Day 2 has no
// bookings and must stay unmarked, although it belongs to the same employee.
TEST_P(BoundariesTest, SurchargeMarks) {
  auto r = Result({{"UebStdGen", true}});
  UseRule(*r, testing::RuleR());
  Book(*r, 1, T(8, 0), K);
  Book(*r, 1, T(16, 0), G);
  MarkSurcharges(*r);
  EXPECT_EQ(r->Day(1).Sections.At(0).Start.Surcharge, 1);
  EXPECT_EQ(r->Day(1).Sections.At(0).End.Surcharge, 1);
  EXPECT_TRUE(r->Day(1).HasSurcharge);
  EXPECT_FALSE(r->Day(2).HasSurcharge);
}

KALVEX_INSTANTIATE_DB_TEST(BoundariesTest);

}  // namespace
}  // namespace kalvex
