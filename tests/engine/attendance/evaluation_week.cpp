/*
 * Prepares a result as the earlier evaluation steps would leave it, so that later steps can be
 * tested without running those. SetUp writes the master rows, and Result then reads the employee
 * back and fills rules and plans into the slots. Work, Attendance and Line add to a day of that
 * result, while Absence and Calendar insert database rows instead. Work goes through Attendance,
 * which keeps lines, sections and gross minutes in step.
 */
#include "tests/engine/attendance/evaluation_week.h"

#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "model/master/mitarbeiter_table.h"

namespace kalvex::testing {

namespace {

tTagesregeln MakeDayRule(std::int32_t nummer, bool withSection) {
  tTagesregeln rule;
  rule.SetDefaults();
  rule.Nummer = nummer;
  if (withSection) {
    tTagesregeln_Abschnitt& s = rule.Abschnitte[1];
    s.Kind.SetAll(true, true, false, false);
    s.Range.Start = T(8, 0);
    s.Range.End = T(16, 30);
  }
  return rule;
}

}  // namespace

void EvaluationWeekTest::SetUp() {
  AttendanceDbTest::SetUp();
  // A skip in the base SetUp only returns from that call, so it has to be checked before the
  // inserts below.
  if (IsSkipped()) return;
  mit_ = Employee(D(1, 1, 2020), tObDate{}, {{"DefCalendar", 1}}).RecNo;
  // The wage types come first because the rows below refer to them by the numbers answered here.
  const std::int32_t u1 = WageType("U1");
  const std::int32_t ut = WageType("UT");
  vacation_ = Insert("tbl_stamm_fehlgr", {{"Nummer", 1},
                                          {"Bezeichnung", "Urlaub"},
                                          {"Art", 0},
                                          {"Lfz", true},
                                          {"InStunden", true},
                                          {"StundenLA", u1},
                                          {"InTagen", true},
                                          {"TageLA", ut}});
  sickness_ = Insert("tbl_stamm_fehlgr", {{"Nummer", 2}, {"Bezeichnung", "Krank"}, {"Art", 1}, {"Lfz", true}});
  Insert("tbl_stamm_fstufe", {{"Nummer", 1}, {"LfzLAStd", WageType("F1")}, {"LfzLATg", WageType("FT")}});
}

std::unique_ptr<tErgebnis_PZE> EvaluationWeekTest::Result(const tObDate& to, bool everyDay) {
  tMitarbeiter m;
  ReadMitarbeiter(m, mit_);
  auto r = std::make_unique<tErgebnis_PZE>();
  r->Create(Range(D(3, 6, 2024), to), m);
  RegisterInternalWageTypes(*r);
  r->DayRules.InsertRecord(std::make_unique<tTagesregeln>(MakeDayRule(1, true)));
  r->DayRules.InsertRecord(std::make_unique<tTagesregeln>(MakeDayRule(2, false)));
  auto week = std::make_unique<tWochenregeln>();
  week->Nummer = 1;
  week->ArbTage = 5;
  r->WeekRules.InsertRecord(std::move(week));
  // The slots before and after the evaluated days get rules and plans too, not just the days from
  // 3.6. to `to`.
  for (std::int32_t i = r->FirstIndex; i <= r->LastIndex; ++i) {
    tErgebnis_Tag& day = r->Day(i);
    const bool workday = everyDay || (day.Weekday >= 1 && day.Weekday <= 5);
    day.RuleKind = kRuleWeekRule;
    day.RuleNumber = 1;
    day.DayRuleNumber = workday ? 1 : 2;
    // 510 minutes is the whole span 08:00-16:30; less the 30 planned break minutes it gives the
    // target of 480.
    day.PlannedMinutes = workday ? 510 : 0;
    day.PlannedBreaks = workday ? 30 : 0;
  }
  return r;
}

tWochenregeln& EvaluationWeekTest::WeekRule(tErgebnis_PZE& r) {
  // Lend answers a read-only record. The cast lets a test change the result's own copy, which
  // Result has inserted under number 1.
  return const_cast<tWochenregeln&>(*r.WeekRules.Lend(1));
}

tTagesregeln& EvaluationWeekTest::DayRule(tErgebnis_PZE& r, std::int32_t nummer) {
  // Result inserts rules 1 and 2 only, and the pointer is dereferenced unchecked, so nummer has to
  // be one of them.
  return const_cast<tTagesregeln&>(*r.DayRules.Lend(nummer));
}

void EvaluationWeekTest::Attendance(tErgebnis_PZE& r, std::int32_t index, const tObTime& from, const tObTime& to) {
  tErgebnis_Tag& day = r.Day(index);
  tObTimeRange range;
  range.Start = from;
  range.End = to;
  AddLine(day.Lines, index, day.Date, range, 0, *r.WageTypes.Lend(kLA_Anwesenheit));
  TZeitAbschnitt section;
  section.Start.IsSet = section.End.IsSet = true;
  section.Start.Kind = 'K';
  section.End.Kind = 'G';
  section.Start.Time = from;
  section.End.Time.SetSecondsOfDay(to.GetSeconds());
  // An end given as 25:00 is 90000 seconds, which is at least 86400, so it falls on the next day.
  section.End.DayOffset = to.GetSeconds() >= 86400 ? 1 : 0;
  // The key is made once both boundaries are filled in, before the section goes into the list.
  section.MakeKey();
  day.Sections.Insert(section);
  std::int32_t end = to.GetSeconds();
  // An end earlier than the start counts as past midnight: 22:00 to 06:00 gives 108000 - 79200
  // seconds, or 480 gross minutes.
  if (end < from.GetSeconds()) end += 86400;
  day.GrossMinutes += (end - from.GetSeconds()) / 60;
}

void EvaluationWeekTest::Work(tErgebnis_PZE& r, std::int32_t index, const tObTime& from, const tObTime& to) {
  // The split needs the whole break strictly inside the range: 08:00-12:15 stays one piece, while
  // 08:00-16:30 becomes two pieces of 240 minutes, each with its own line and section.
  if (from.GetSeconds() < T(12, 0).GetSeconds() && to.GetSeconds() > T(12, 30).GetSeconds()) {
    Attendance(r, index, from, T(12, 0));
    Attendance(r, index, T(12, 30), to);
    // Gross time includes the break that the two pieces leave out: 240 + 240 + 30 = 510.
    r.Day(index).GrossMinutes += 30;
  } else {
    Attendance(r, index, from, to);
  }
}

void EvaluationWeekTest::Line(tErgebnis_PZE& r, std::int32_t index, const std::string& wageType, const tObTime& from,
                              const tObTime& to, std::int32_t account) {
  tErgebnis_Tag& day = r.Day(index);
  tObTimeRange range;
  range.Start = from;
  range.End = to;
  // Only a line is added; sections and gross minutes stay as they are. The wage type must already
  // be in the result's list, since the lent pointer is dereferenced.
  AddLine(day.Lines, index, day.Date, range, account, *r.WageTypes.Lend(wageType));
}

void EvaluationWeekTest::Absence(std::int32_t reasonRecNo, const tObDate& from, const tObDate& to, double tage) {
  Insert("tbl_abwesenheit", {{"MitID", mit_},
                             {"Von", DateValue(from.Day, from.Month, from.Year)},
                             {"Bis", DateValue(to.Day, to.Month, to.Year)},
                             {"Art", reasonRecNo},
                             {"Tage", tage}});
}

void EvaluationWeekTest::Calendar(std::int32_t art, const tObDate& day, Columns more) {
  // KalID 1 matches the employee's DefCalendar from SetUp. The entry covers a single day, from its
  // start to 23:59.
  more.insert(more.end(), {{"KalID", 1},
                           {"Art", art},
                           {"Bezeichnung", "Tag"},
                           {"Von", DateTimeValue(day.Day, day.Month, day.Year)},
                           {"Bis", DateTimeValue(day.Day, day.Month, day.Year, 23, 59)}});
  Insert("tbl_bkal_entry", more);
}

std::vector<std::string> EvaluationWeekTest::Lines(const tErgebnis_Tag& day, const std::string& wageType) {
  return LineTimes(day, wageType);
}

}  // namespace kalvex::testing
