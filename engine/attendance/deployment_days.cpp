/*
 * Turns an employee's planned shifts into day rules in two steps that must run in this order.
 * DeploymentPlan marks the planned days, spreads the mark over weeks with work, and then gives
 * each marked day its rule number, shift times and tolerance. DeploymentDayRules reads those day
 * fields, copies the day's rule, replaces its sections with the shifts and stores the copy under a
 * new number. LoadDayRuleFromList later prefers that derived number on deployment days.
 */
#include "engine/attendance/deployment_days.h"

#include <map>

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "model/lookups/wochenregeln_io.h"
#include "model/master/jobdescr.h"
#include "model/roster/einsatz.h"
#include "model/roster/einsatz_io.h"

namespace kalvex {

namespace {

// The months of the run's deployment plan, each read once (also when empty).
class DeploymentMonths {
 public:
  explicit DeploymentMonths(std::int32_t mitID) : mitID_(mitID) {}

  // The plan of the day's month; nullptr when that month has no rows.
  const TEinsatzPlan* Of(const tObDate& date) {
    // One number per month across years: 12/2024 gives 24300 and 1/2025 gives 24301. Map entries
    // keep their place, so a plan handed out stays valid while further months are read.
    const std::int32_t key = date.Year * 12 + date.Month;
    auto it = months_.find(key);
    if (it == months_.end()) {
      Month m;
      m.read = ReadEinsatzPlan(m.plan, mitID_, static_cast<std::uint8_t>(date.Month), date.Year);
      if (m.read && GlobalOptions.Opt_77) m.plan.Compact();
      it = months_.emplace(key, std::move(m)).first;
    }
    return it->second.read ? &it->second.plan : nullptr;
  }

 private:
  struct Month {
    bool read = false;
    TEinsatzPlan plan;
  };
  std::int32_t mitID_;
  std::map<std::int32_t, Month> months_;
};

// A shift from 00:00 to 06:00 is not empty; only 00:00 to 00:00 counts as unused.
bool IsEmptyWindow(const tObTimeRange& r) { return r.Start.IsZero() && r.End.IsZero(); }

}  // namespace

void DeploymentPlan(tErgebnis_PZE_Vorstufe& result) {
  const tMitarbeiterAusw& employee = result.Employee;
  if (!employee.UseEPlan) return;
  DeploymentMonths months(employee.RecNo);
  // Six days past the range, so that a week whose Monday is day DayCount can still be looked at up
  // to its Sunday.
  const std::int32_t last = result.DayCount + 6;

  for (std::int32_t i = result.FirstIndex; i <= last; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (const TEinsatzPlan* plan = months.Of(day.Date)) {
      day.DeployPlanned = true;
      day.DeployFree = plan->Days[day.Date.Day].IsEmpty();
    }
  }

  // A Monday-to-Sunday week with one working day counts as planned as a whole.
  for (std::int32_t i = result.FirstIndex; i <= result.DayCount; ++i) {
    if (result.Day(i).Weekday != 1) continue;
    bool work = false;
    for (std::int32_t j = i; j <= i + 6; ++j) {
      const tErgebnis_Tag& d = result.Day(j);
      work = work || (d.DeployPlanned && !d.DeployFree);
    }
    // One shift on Wednesday is enough to mark all seven days as planned, including free days and
    // days in a month without rows.
    for (std::int32_t j = i; j <= i + 6; ++j) {
      tErgebnis_Tag& d = result.Day(j);
      d.DeployWeekFlag = work;
      if (work) d.DeployPlanned = true;
    }
  }

  for (std::int32_t i = result.FirstIndex; i <= last; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // A day whose rule an exception has already set keeps it.
    if (!day.DeployPlanned || !day.DeployWeekFlag || day.RuleByException) continue;
    const TEinsatzPlan* plan = months.Of(day.Date);
    static const tEinsatzTag kNoShifts;
    // A day marked only through its week may have no plan; it then goes on as a day without shifts
    // and still gets a week rule below.
    const tEinsatzTag& planned = plan != nullptr ? plan->Days[day.Date.Day] : kNoShifts;
    day.DeployKind = static_cast<std::uint8_t>(planned.CountEinsaetze());
    std::int32_t weekRule = 0;
    // The first source that is set wins: the planned day, the employee's standard setting, the
    // employee's own plan, then the global default. WocheID is a record number and has to be
    // turned into a rule number first; the last two are used as they are.
    if (planned.WocheID > 0) {
      weekRule = GetWochenregelnNummerByRecNo(planned.WocheID);
    } else if (employee.EPPlanStandard) {
      // With -2 the week rule lookup below is skipped, but the day still becomes a deployment day
      // with its shift times. DeploymentDayRules passes over it as long as the number is not
      // positive.
      day.DayRuleNumber = -2;
      day.DeployWeekRule = -2;
    } else if (employee.EPPLanID > 0) {
      weekRule = employee.EPPLanID;
    } else if (GlobalSettings.StdEWPlan > 0) {
      weekRule = GlobalSettings.StdEWPlan;
    } else {
      continue;  // no week rule at all: the day stays as it is
    }
    if (day.DeployWeekRule != -2) {
      // A week rule that cannot be read leaves the day without a day rule:
      // the link steps may fill it, else loading it gives error 14.
      result.WeekRules.FindOrLoad(weekRule, result.CurWeekRule);
      day.DayRuleNumber = result.CurWeekRule.Tagesregeln[day.Weekday];
      day.DeployWeekRule = result.CurWeekRule.Nummer;
    }
    day.RuleKind = kRuleDeployment;
    for (int l = 1; l <= 3; ++l) {
      const tEinsatz& shift = planned.Einsatz[l];
      if (!shift.IsActive()) continue;
      day.DeployTimes[l] = shift.Range;
      // Replaces the employee's default job that Create put into this slot; a shift without a job
      // leaves the default.
      if (shift.TaetID > 0) day.JobDescr[l] = GetJobDescrNummerByRecNo(shift.TaetID);
    }
    day.RuleByException = true;
    day.DeployTolerance = planned.TolMinsActive;
    day.DeployToleranceBefore = planned.TolMinsStart;
    day.DeployToleranceAfter = planned.TolMinsFinish;
    day.PlannedTimesMark = planned.VirtIstActive;
  }
}

void DeploymentDayRules(tErgebnis_PZE_Vorstufe& result) {
  const bool frameFromStart = GlobalOptions.Opt_46;
  const bool frameToEnd = GlobalOptions.Opt_47;
  for (std::int32_t i = result.FirstIndex; i <= result.DayCount + 6; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.RuleKind != kRuleDeployment || day.DayRuleNumber <= 0) continue;
    day.DeployBaseRule = day.DayRuleNumber;
    result.LoadCurDayRule(day.DayRuleNumber);
    // Works on a copy, because other days may use the same base rule and must not see this day's
    // shifts.
    auto derived = std::make_unique<tTagesregeln>(result.CurDayRule());
    tTagesregeln& r = *derived;
    for (auto& section : r.Abschnitte) section.Clear();
    tObTimeRange window;
    bool haveWindow = false;
    for (int l = 1; l <= 3; ++l) {
      const tObTimeRange& shift = day.DeployTimes[l];
      if (IsEmptyWindow(shift)) continue;
      // The window starts at the first planned shift, whichever slot holds it.
      if (!haveWindow) window.Start = shift.Start;
      window.End = shift.End;
      haveWindow = true;
      tTagesregeln_Abschnitt& section = r.Abschnitte[l];
      section.Kind.SetAll(true, true, false, false);
      section.Range = shift;
      section.CalcDuration();
      // Slot 1 alone sets the start of the frame, to a single point without any flexible span.
      if (l == 1 && frameFromStart) {
        r.GleitBeginn.Start = shift.Start;
        r.GleitBeginn.End = shift.Start;
      }
      // Runs for each used slot, so the end of the last used shift is what remains.
      if (frameToEnd) {
        if (l == 2) r.NoFullDayRahmen = frameFromStart;
        r.GleitEnde.Start = shift.End;
        r.GleitEnde.End = shift.End;
      }
    }
    // Tolerances are in minutes. With 15 before, a first shift at 08:00 moves the window start
    // from 28800 to 27900 seconds, which is 07:45. A side without a positive tolerance keeps the
    // plain shift time.
    if (day.DeployTolerance && (day.DeployToleranceBefore != 0 || day.DeployToleranceAfter != 0)) {
      r.NoFullDayRahmen = false;
      if (day.DeployToleranceBefore > 0) {
        window.Start.SetSecondsOfDay(window.Start.GetSeconds() - day.DeployToleranceBefore * 60);
      }
      if (day.DeployToleranceAfter > 0) {
        window.End.SetSecondsOfDay(window.End.GetSeconds() + day.DeployToleranceAfter * 60);
      }
      // Only the outer edges are set here; GleitBeginn.End and GleitEnde.Start stay as the base
      // rule or the options above left them.
      r.GleitBeginn.Start = window.Start;
      r.GleitEnde.End = window.End;
    } else {
      r.NoFullDayRahmen = true;
    }
    // The counter belongs to the result and goes up with each derived rule, so no two days of a
    // run share a number: counter 3 gives 990003.
    r.Nummer = kDerivedRuleBase + result.DerivedRuleCounter;
    ++result.DerivedRuleCounter;
    day.DerivedRuleNumber = r.Nummer;
    // The list takes over the rule, so its number has to be set and noted in the day before this.
    result.DayRules.InsertRecord(std::move(derived));
  }
}

}  // namespace kalvex
