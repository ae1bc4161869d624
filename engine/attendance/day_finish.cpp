#include "engine/attendance/day_finish.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/basefunc.h"
#include "engine/attendance/boundary_position.h"
#include "engine/attendance/day_text.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/step_support.h"
#include "model/lookups/gehtgrund_io.h"
#include "platform/utf8.h"

namespace kalvex {

namespace {

void AddDay(tErgebnis_Woche& week, const tErgebnis_Tag& day) {
  week.GrossMinutes += day.GrossMinutes;
  week.BreakMinutes += day.BreakMinutes;
  week.NetTime += day.NetTime;
  week.Target += day.Target;
  week.Balance += day.Balance;
  week.BalanceTotal += day.Balance;
  for (std::int32_t k = 1; k <= 10; ++k) {
    if (HasTotalsValues(day.Accounts[k])) AddPostedValues(week.Accounts[k], day.Accounts[k]);
  }
  AddPostedValues(week.AccountTotals, day.AccountTotals);
  week.OvertimeTotal += day.OvertimeTotal;
  week.NightMinutes += day.NightMinutes;
  week.VacationPay += day.VacationPay;
}

// The boundary as a date-time of its own day; 0 when it is not set.
// serialDay: the day's date as a date-time, worked out once for its four
// boundaries.
TDateTime BoundaryDateTime(TDateTime serialDay, const TZeitAbschnittElement& e) {
  if (!e.IsSet) return 0;
  return serialDay + e.DayOffset + e.Time.GetSeconds() / static_cast<double>(kSecondsOfDay);
}

// Leave-reason names, read once per step: a day has many sections.
class LeaveReasonNames {
 public:
  const std::string& Of(std::uint8_t kind) {
    std::optional<std::string>& name = names_[kind];
    if (!name) name = GetGehtgrundBezeichnung(kind);
    return *name;
  }

 private:
  std::array<std::optional<std::string>, 30> names_;
};

// "<account> (+) * Faktor 1,50 (LA 4711)": the account the line books and
// the factor it counts with, for a wage type that is not the account's own.
std::string AccountLineText(tErgebnis_PZE_Vorstufe& result, const tBewertungsEintrag& line) {
  const tLohnart* plus = RunWageType(result, kPlusLA[line.Account]);
  const std::string name = plus != nullptr ? plus->Bezeichnung : std::string();
  return utf8::Left(name + " * Faktor " + FloatToShortStr(line.AccountFactor / 100.0, 2) + " (LA " +
                        line.WageType.Str() + ")",
                    255);
}

}  // namespace

void WeekSums(tErgebnis_PZE_Vorstufe& result) {
  const std::uint8_t lastWeekday = WeekEndWeekday(result.Employee);
  std::int32_t week = 1;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    const tErgebnis_Tag& day = result.Day(i);
    // The week objects end at 1430: the days of a longest range beyond
    // them have no week to go to.
    if (week >= kWeekCount) break;
    AddDay(result.Week(week), day);
    if (day.Weekday == lastWeekday) ++week;
  }
}

void FirstAndLastTimes(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.Sections.IsEmpty()) continue;
    const TZeitAbschnitt& first = day.Sections.At(0);
    const TZeitAbschnitt& last = day.Sections.At(day.Sections.Count() - 1);
    const TDateTime serialDay = day.Date.GetDateTime();
    day.FirstStart = BoundaryDateTime(serialDay, first.Start);
    day.FirstStartOriginal = BoundaryDateTime(serialDay, first.StartOriginal);
    day.LastEnd = BoundaryDateTime(serialDay, last.End);
    day.LastEndOriginal = BoundaryDateTime(serialDay, last.EndOriginal);
  }
}

void DayTexts(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    day.Text = DayText(day);
  }
}

void SectionAndLineTexts(tErgebnis_PZE_Vorstufe& result) {
  LeaveReasonNames reasons;
  // An internal wage type's lines all show its name: one text of the
  // result's store serves them all (a line's text is only read).
  std::vector<std::pair<const tLohnart*, LineText>> names;
  const auto nameOf = [&](const tLohnart& wt) {
    for (const auto& [type, text] : names) {
      if (type == &wt) return text;
    }
    LineText text;
    result.SetLineText(text, wt.Bezeichnung);
    names.emplace_back(&wt, text);
    return text;
  };
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    for (TZeitAbschnitt& s : day.Sections) {
      // An unset start has kind 0 as well: it is no leave.
      if (s.Start.IsSet && IsLeaveReasonKind(s.Start.Kind)) s.Text = reasons.Of(s.Start.Kind);
    }
    for (tBewertungsEintrag& line : day.Lines) {
      if (line.WageType.empty()) continue;
      if (line.Internal) {
        if (const tLohnart* wt = RunWageType(result, line.WageType)) line.Text = nameOf(*wt);
      } else if (tErgebnis_PZE_Vorstufe::IsValidAccount(line.Account) && line.AccountFactor != 0) {
        result.SetLineText(line.Text, AccountLineText(result, line));
        line.WageType.Clear();
      }
    }
  }
}

void FillDayWageTypes(tErgebnis_PZE_Vorstufe& result) {
  if (!result.DayWageTypes) return;
  tLA_Tagesliste& list = *result.DayWageTypes;
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    const tErgebnis_Tag& day = result.Day(i);
    for (const tBewertungsEintrag& line : day.Lines) {
      if (line.WageType != kLA_Anwesenheit) continue;
      tLA_TagEintrag entry;
      entry.Date = day.Date;
      entry.Time1 = line.Range.Start;
      entry.Time2 = line.Range.End;
      // The factor in percent: whole percent and hundredths.
      const std::int32_t hundredths = static_cast<std::int32_t>(std::lround(line.AccountFactor * 100.0));
      entry.Value1 = hundredths / 100;
      entry.Value2 = hundredths % 100;
      entry.MakeKey();
      list.Insert(entry);
    }
  }
}

}  // namespace kalvex
