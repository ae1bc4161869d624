/*
 * Turns the valuation slots of each day's rule into value lines, in one of two passes chosen by a
 * flag. A slot becomes a time range, from clock times or from attended minutes, and the attendance
 * inside it is copied under the slot's wage type. Slots run in ascending order, so an exclusive
 * one can cut its range out of lines that earlier slots made. The when-full pass reads the day's
 * running balances and accepted minutes, so the accounts must be posted first.
 */
#include "engine/attendance/value_lines.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/settings/global_options.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"

namespace kalvex {

namespace {

// The result may pass 24:00: 06:00 moved by a day is 30:00.
void MoveBy(tObTime& time, std::int32_t seconds) { time.SetSeconds(time.GetSeconds() + seconds); }

// A blank wage type falls back to the plus wage type of the slot's account, or to an empty text
// without a valid account.
std::string_view SlotWageType(const tTagesregeln_Werte& slot) {
  std::string_view nummer = slot.Lohnart;
  const auto first = nummer.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return tErgebnis_PZE_Vorstufe::IsValidAccount(slot.Konto) ? kPlusLA[slot.Konto] : std::string_view();
  }
  return slot.Lohnart;
}

bool SlotUsed(const tTagesregeln_Werte& slot, const tErgebnis_Tag& day, bool whenFull) {
  if (!slot.Kind.IsDefined()) return false;
  if (slot.UseWeek && !slot.Week[day.Weekday]) return false;
  if (slot.Gen && !day.HasSurcharge) return false;
  const bool fullSlot = slot.Konto != 0 && slot.UseWennVoll;
  // This puts a slot in exactly one pass; without an account UseWennVoll has no effect and the
  // slot runs in the first.
  return whenFull == fullSlot;
}

// The threshold cases of a window: from the threshold on, up to it, or the
// whole window. False when the slot makes no line.
bool ApplyThreshold(tBewertungsListe& lines, const tTagesregeln_Werte& slot, tObTimeRange& range) {
  // With a window of 15:00 to 20:00 and the threshold reached at 16:00, a from-threshold slot
  // keeps 16:00 to 20:00 and an up-to-threshold slot 15:00 to 16:00.
  const std::int32_t threshold = slot.Schwelle.GetMinutes();
  if (threshold == 0) return true;
  tObTimeRange window = range;
  tObTime reached;
  const bool ok = TimeAtAttendance(lines, threshold, reached);
  // Below its threshold a from-threshold slot has nothing to count; the
  // not-found time would start it at midnight.
  if (slot.AbSchwelle && !ok) return false;
  if (slot.AbSchwelle) range.Start = reached;
  if (slot.BisSchwelle) {
    tObTime first;
    if (TimeAtAttendance(lines, 0, first)) range.Start = first;
    if (ok) range.End = reached;
  }
  if (!ok) return true;
  // A window of 22:00 to 06:00 must end at 30:00 to be intersected as one stretch.
  if (window.End.GetSeconds() < window.Start.GetSeconds()) MoveBy(window.End, kSecondsOfDay);
  tObTimeRange cut;
  if (range.GetIntersection(window, cut) <= 0) return false;
  range = cut;
  return true;
}

bool ClockRange(tErgebnis_PZE_Vorstufe& result, std::int32_t i, const tTagesregeln_Werte& slot, tObTimeRange& range) {
  range.Start = slot.Range.Start;
  range.End = slot.Range.End;
  // Equal times mean a full day: 06:00 to 06:00 becomes 06:00 to 30:00.
  if (range.Start.GetSeconds() == range.End.GetSeconds()) MoveBy(range.End, kSecondsOfDay);
  if (slot.Folgetag) {
    MoveBy(range.Start, kSecondsOfDay);
    MoveBy(range.End, kSecondsOfDay);
  }
  // A window through midnight stops at 24:00 when the slot does not apply to the following day:
  // 22:00 to 06:00 leaves 22:00 to 24:00.
  if (GlobalOptions.Opt_17 && !slot.Folgetag && range.End.GetSeconds() < range.Start.GetSeconds() &&
      !result.SlotApplies(slot.Kind, i, slot.FStufe, true)) {
    range.End.SetTime(24, 0, 0);
  }
  return ApplyThreshold(result.Day(i).Lines, slot, range);
}

bool AmountRange(tErgebnis_PZE_Vorstufe& result, std::int32_t i, const tTagesregeln_Werte& slot, tObTimeRange& range) {
  tErgebnis_Tag& day = result.Day(i);
  const std::int32_t threshold = slot.Schwelle.GetMinutes();
  if (threshold != 0 && slot.AbSchwelle && day.NetTime >= threshold) {
    range.Start = slot.Range.Start;
    range.End = slot.Range.End;
    return ApplyThreshold(day.Lines, slot, range);
  }
  tObTime at;
  // This only asks whether the day has any attendance, or enough to reach the threshold; the time
  // found is not used.
  if (threshold == 0 ? !TimeAtAttendance(day.Lines, 1, at) : !TimeAtAttendance(day.Lines, threshold, at)) return false;
  // Here the slot's start and end are amounts, not clock times: 8:00 and 2:00 select the
  // attendance after the first 480 minutes, for at most 120 minutes.
  const std::int32_t from = slot.Range.Start.GetMinutes();
  if (!TimeAtAttendance(day.Lines, from, range.Start)) return false;
  const std::int32_t maximum = slot.Range.End.GetMinutes();
  // Without a maximum, or when attendance ends before it, the range stays open to the end of the
  // lines.
  if (maximum == 0 || !TimeAtAttendance(day.Lines, from + maximum, range.End)) range.End.SetSeconds(kEndOfLines);
  return true;
}

// The account is full when its running balance reached the upper period
// limit; what it accepted on the day moves the start on.
bool AccountFull(tErgebnis_PZE_Vorstufe& result, std::int32_t i, std::int32_t account, tObTimeRange& range) {
  if (!tErgebnis_PZE_Vorstufe::IsValidAccount(account)) return false;
  const tKontoTag& value = result.Day(i).Accounts[account];
  if (value.RunningBalance < result.Employee.Zeitkonto[account].GetPerLimO()) return false;
  if (value.Accepted > 0) {
    // With 60 minutes accepted, 16:00 to 20:00 shrinks to 17:00 to 20:00; the cap at the end keeps
    // the range from reversing.
    const std::int32_t start = std::min(range.Start.GetSeconds() + value.Accepted * 60, range.End.GetSeconds());
    range.Start.SetSeconds(start);
  }
  return true;
}

void CutEarlierExclusives(tErgebnis_PZE_Vorstufe& result, std::int32_t i, const tTagesregeln& rule, std::int32_t j,
                          std::string_view target, const tObTimeRange& range) {
  for (std::int32_t k = j - 1; k >= 1; --k) {
    const tTagesregeln_Werte& visited = rule.Werte[k];
    const std::string visitedType(SlotWageType(visited));
    // The cut selects lines by wage type, so a slot sharing the target's type is skipped, or the
    // lines just copied would go too.
    if (result.SlotApplies(visited.Kind, i, 0, visited.Folgetag) && visitedType != target &&
        CompareWageTypes(result.WageTypes, target, visitedType) != 2) {
      if (const tLohnart* wt = RunWageType(result, visitedType)) CutOut(result.Day(i).Lines, range, *wt);
    }
    // Tested after the cut, so the nearest non-exclusive slot is still handled before the walk
    // stops.
    if (!visited.Kind.IsExclusive()) break;
  }
}

void Evaluate(tErgebnis_PZE_Vorstufe& result, bool whenFull) {
  const tLohnart* attendance = RunWageType(result, kLA_Anwesenheit);
  if (attendance == nullptr) return;
  // The rule's defined slots, found once for the days that share the rule:
  // most rules define a few of their fifty.
  const tTagesregeln* slotsOf = nullptr;
  std::array<std::int32_t, 50> definedSlots{};
  std::size_t definedCount = 0;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.Sections.IsEmpty() || !RuleReady(result.LoadDayRule(i))) continue;
    const tTagesregeln& rule = result.CurDayRule();
    // The slot list is rebuilt only when the rule object changes from the last evaluated day.
    if (&rule != slotsOf) {
      slotsOf = &rule;
      definedCount = 0;
      for (std::int32_t j = 1; j <= 50; ++j) {
        if (rule.Werte[j].Kind.IsDefined()) definedSlots[definedCount++] = j;
      }
    }
    for (std::size_t n = 0; n < definedCount; ++n) {
      const std::int32_t j = definedSlots[n];
      const tTagesregeln_Werte& slot = rule.Werte[j];
      if (!SlotUsed(slot, day, whenFull) || !result.SlotApplies(slot.Kind, i, slot.FStufe, slot.Folgetag)) continue;
      const std::string target(SlotWageType(slot));
      const tLohnart* wt = RunWageType(result, target);
      if (wt == nullptr) continue;
      tObTimeRange range;
      const bool clock = slot.Kind.IsUhrzeit();
      if (!(clock ? ClockRange(result, i, slot, range) : AmountRange(result, i, slot, range))) continue;
      // Only amount slots depend on the account being full; a clock slot in this pass is valued
      // whatever the balance.
      if (whenFull && !clock && !AccountFull(result, i, slot.Konto, range)) continue;
      if (!whenFull) {
        CopyOverlap(day.Lines, range, *attendance, slot.Faktor(), wt->Wert, slot.Konto, *wt);
      } else if (clock) {
        CopyOverlap(day.Lines, range, *attendance, slot.Faktor(), 0, slot.Konto, *wt);
      } else {
        // The line carries no account, so the wage-type sums count it as plain minutes.
        CopyOverlap(day.Lines, range, *attendance, 1.0, 0, 0, *wt);
      }
      if (slot.Kind.IsExclusive() && j > 1) CutEarlierExclusives(result, i, rule, j, target, range);
    }
  }
}

}  // namespace

void ValueLines(tErgebnis_PZE_Vorstufe& result) { Evaluate(result, false); }
void ValueLinesWhenFull(tErgebnis_PZE_Vorstufe& result) { Evaluate(result, true); }

}  // namespace kalvex
