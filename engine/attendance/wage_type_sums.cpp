#include "engine/attendance/wage_type_sums.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/base/basefunc.h"
#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"
#include "engine/attendance/time_accounts.h"
#include "model/master/jobdescr.h"
#include "platform/debug_check.h"
#include "platform/trace.h"

namespace kalvex {

namespace {

bool IsBlank(std::string_view nummer) { return nummer.find_first_not_of(' ') == std::string_view::npos; }

// 00:00 to 48:00: every line of real times, none of the off-day lines.
tObTimeRange WholeDays() { return SecondsWindow(0, kEndOfLines); }

// Every line of wage type `from` in every slot becomes `to`.
void RelabelEverywhere(tErgebnis_PZE_Vorstufe& result, std::string_view from, std::string_view to) {
  const tLohnart* source = RunWageType(result, from);
  const tLohnart* target = RunWageType(result, to);
  if (source == nullptr || target == nullptr) return;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    Relabel(result.Day(i).Lines, WholeDays(), *source, 1.0, 0, 0, *target);
  }
}

// A position back into a line's time: off-day positions keep their hours
// past 48, the others are a time of day with the next-day flag. Unlike
// SetLinePositions, which all other steps use: an offset copy may lie among
// the off-day lines.
void SetTime(tObTime& time, bool& nextDay, std::int32_t position) {
  if (position >= kEndOfLines) {
    time.SetSeconds(position);
    nextDay = false;
  } else {
    time.SetSecondsOfDay(position);
    nextDay = position > kSecondsOfDay - 1;
  }
}

void PlaceLine(tBewertungsEintrag& line, std::int32_t start, std::int32_t end) {
  SetTime(line.Range.Start, line.StartNextDay, start);
  SetTime(line.Range.End, line.EndNextDay, end);
  RecalcLineDuration(line);
  line.MakeKey();
}

// A copy of the line over [start, end) with another wage type, marked
// Processed so that the offset does not take it up again.
void InsertOffsetCopy(tBewertungsListe& lines, const tBewertungsEintrag& line, std::int32_t start, std::int32_t end,
                      const tLohnart& wageType, double accountFactor) {
  tBewertungsEintrag copy;
  copy.DayIndex = line.DayIndex;
  copy.Date = line.Date;
  copy.WageType = wageType.Nummer;
  copy.Internal = wageType.Intern;
  copy.AccountFactor = accountFactor;
  copy.Processed = true;
  PlaceLine(copy, start, end);
  lines.Insert(std::move(copy));
}

// The offset level 1..20 of a line's wage type; 0 for internal wage types,
// unknown ones and lines that carry no minutes.
std::int32_t OffsetLevel(tErgebnis_PZE_Vorstufe& result, const tBewertungsEintrag& line, const tLohnart*& wt) {
  wt = nullptr;
  if (line.WageType.empty() || line.Internal || line.Range.DurationMin <= 0) return 0;
  wt = RunWageType(result, line.WageType);
  if (wt == nullptr || wt->Intern) return 0;
  return wt->VerrEbene;
}

// Offsets up to `remaining` minutes of the day against its lines of one
// level, in list order; answers the minutes still to offset.
std::int32_t OffsetDay(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::int32_t level,
                       std::int32_t remaining, const tLohnart& offsetWageType) {
  tBewertungsListe& lines = day.Lines;
  for (bool changed = true; changed && remaining > 0;) {
    changed = false;
    for (std::int32_t n = 0; n < lines.Count(); ++n) {
      tBewertungsEintrag& line = lines.At(n);
      const tLohnart* wt = nullptr;
      if (line.Processed || OffsetLevel(result, line, wt) != level) continue;
      line.Processed = true;
      const tBewertungsEintrag source = line;
      const std::int32_t start = LineStartPosition(line);
      const std::int32_t end = LineEndPosition(line);
      const std::int32_t taken = std::min(remaining, line.Range.DurationMin);
      const std::int32_t cut = taken < line.Range.DurationMin ? start + taken * 60 : end;
      const tLohnart* verr = RunWageType(result, wt->VerrLA);
      const double verrFactor = verr != nullptr ? verr->Wert : 0;
      if (cut < end) {
        // The line keeps its rest and moves to its new place in the list.
        tBewertungsEintrag rest = lines.Remove(n);
        PlaceLine(rest, cut, end);
        lines.Insert(std::move(rest));
      } else {
        // Emptied in its place, as a cut-out line is.
        EmptyLine(line);
      }
      InsertOffsetCopy(lines, source, start, cut, offsetWageType, 0);
      if (verr != nullptr) InsertOffsetCopy(lines, source, start, cut, *verr, verrFactor);
      remaining -= taken;
      changed = true;
      break;
    }
  }
  return remaining;
}

// ---- follow-up wage types ----

class FollowUps {
 public:
  explicit FollowUps(tErgebnis_PZE_Vorstufe& result) : result_(result) {}

  // Copies the line onto the follow-up chain of its wage type and cuts the
  // line's range (and each copy's) out of the load wage types. False when
  // the wage type has neither, so that the list is as it was.
  bool Apply(tBewertungsListe& lines, std::int32_t index) {
    tBewertungsEintrag& at = lines.At(index);
    at.Mark3 = 1;
    const tLohnart* wt = RunWageType(result_, at.WageType);
    if (wt == nullptr || (IsBlank(wt->FolgeLA1) && IsBlank(wt->FolgeLA2) && IsBlank(wt->BelastLA1) &&
                          IsBlank(wt->BelastLA2))) {
      return false;
    }
    // Copied only now, for the few lines with a chain: the walk inserts
    // into the list the line lies in.
    const tBewertungsEintrag line = at;
    std::vector<std::string> path{line.WageType.Str()};
    Walk(lines, line, path);
    return true;
  }

 private:
  void Walk(tBewertungsListe& lines, const tBewertungsEintrag& line, std::vector<std::string>& path) {
    const tLohnart* wt = RunWageType(result_, line.WageType);
    if (wt == nullptr) return;
    std::vector<tBewertungsEintrag> copies;
    for (const std::string* next : {&wt->FolgeLA1, &wt->FolgeLA2}) {
      if (IsBlank(*next)) continue;
      const tLohnart* target = RunWageType(result_, *next);
      if (target == nullptr) continue;
      if (std::find(path.begin(), path.end(), target->Nummer) != path.end()) {
        TraceCycle(path.back(), target->Nummer);
        continue;
      }
      tBewertungsEintrag copy = line;
      copy.WageType = target->Nummer;
      copy.Internal = target->Intern;
      copy.Account = 0;
      copy.AccountFactor = 0;
      copy.SetFaktor(1.0);
      copy.Mark3 = 1;
      copy.Processed = false;
      if (!IsNonEmptyLine(copy)) continue;
      lines.Insert(copy);
      copies.push_back(std::move(copy));
    }
    CutLoads(lines, line, *wt);
    // Each copy is a line of its own wage type: its follow-ups and loads
    // apply as well, as long as the chain does not come back.
    for (const tBewertungsEintrag& copy : copies) {
      path.push_back(copy.WageType.Str());
      Walk(lines, copy, path);
      path.pop_back();
    }
  }

  void CutLoads(tBewertungsListe& lines, const tBewertungsEintrag& line, const tLohnart& wt) {
    const tObTimeRange window = LineWindow(line);
    for (const std::string* load : {&wt.BelastLA1, &wt.BelastLA2}) {
      // An empty number would select every line.
      if (IsBlank(*load)) continue;
      tLohnart selector;
      selector.Nummer = *load;
      CutOut(lines, window, selector);
    }
  }

  void TraceCycle(const std::string& from, const std::string& to) {
    if (!traced_.insert(from + ">" + to).second) return;
    Trace("FollowUpWageTypes: follow-up wage type " + to + " of wage type " + from +
          " leads back into its own chain; the chain ends there");
  }

  tErgebnis_PZE_Vorstufe& result_;
  std::set<std::string> traced_;
};

// ---- sums ----

// The wage type a job links a wage type to; asked once per pair and run.
class JobLinks {
 public:
  std::string Linked(const std::string& wageType, std::int32_t job) {
    auto key = std::make_pair(wageType, job);
    auto it = links_.find(key);
    if (it == links_.end()) it = links_.emplace(key, GetJobLohnartNummer(wageType, job)).first;
    return it->second;
  }

 private:
  std::map<std::pair<std::string, std::int32_t>, std::string> links_;
};

void AddSumAndOffDayLine(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::string_view wageType,
                         std::int32_t minutes) {
  if (IsBlank(wageType)) return;
  AddWageTypeSum(result.WageTypeSums, wageType, 0, minutes);
  if (const tLohnart* wt = RunWageType(result, wageType)) {
    AddOffDayLine(day.Lines, day.Index, day.Date, 1, minutes, 0, *wt);
  }
}

// A manual credit or debit or an automatic credit with a pair wage type:
// the pair wage type's sum and an off-day line, and with FolBelZKto its
// follow-up and load wage types.
void SumPairLine(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, const tBewertungsEintrag& line) {
  const bool plus = line.Debit || line.Marks[kAutoCreditMark];
  const std::int32_t minutes = plus ? line.Range.DurationMin : -line.Range.DurationMin;
  const std::string pair = line.PairWageType.Str();
  AddSumAndOffDayLine(result, day, pair, minutes);
  const tLohnart* wt = RunWageType(result, pair);
  if (wt == nullptr || !wt->FolBelZKto || minutes == 0) return;
  AddSumAndOffDayLine(result, day, wt->FolgeLA1, minutes);
  AddSumAndOffDayLine(result, day, wt->FolgeLA2, minutes);
  AddSumAndOffDayLine(result, day, wt->BelastLA1, -minutes);
  AddSumAndOffDayLine(result, day, wt->BelastLA2, -minutes);
}

bool IsPairLine(const tBewertungsEintrag& line) {
  return (line.Credit || line.Debit || line.Flag3) && !line.PairWageType.empty() &&
         tErgebnis_PZE_Vorstufe::IsValidAccount(line.Account);
}

// Sums one line; answers true when the day's list changed.
bool SumLine(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::int32_t n, JobLinks& jobs) {
  tBewertungsEintrag& line = day.Lines.At(n);
  line.Mark2 = 1;
  if (line.WageType.empty() || line.Account != 0) {
    if (!IsPairLine(line)) return false;
    const tBewertungsEintrag copy = line;
    SumPairLine(result, day, copy);
    return true;
  }
  const std::int32_t minutes = line.Range.DurationMin;
  const std::int32_t job = day.JobDescr[1];
  const std::string linked = job > 0 ? jobs.Linked(line.WageType.Str(), job) : std::string();
  if (linked.empty()) {
    AddWageTypeSum(result.WageTypeSums, line.WageType, 0, minutes);
    return false;
  }
  const tLohnart* linkedWt = RunWageType(result, linked);
  AddWageTypeSum(result.WageTypeSums, linked, 0, minutes);
  if (GlobalOptions.Opt_22) {
    AddWageTypeSum(result.WageTypeSums, line.WageType, 0, minutes);
    tBewertungsEintrag copy = line;
    copy.WageType = linked;
    copy.Internal = linkedWt != nullptr && linkedWt->Intern;
    day.Lines.Insert(std::move(copy));
    return true;
  }
  line.WageType = linked;
  line.Internal = linkedWt != nullptr && linkedWt->Intern;
  line.AccountFactor = 100;
  return false;
}

}  // namespace

void StatisticsWageTypes(tErgebnis_PZE_Vorstufe& result) {
  const tGlobalSettings& s = GlobalSettings;
  if (!IsBlank(s.FehlLA)) RelabelEverywhere(result, kLA_FehlOffen, s.FehlLA);
  const tLohnart* anw = RunWageType(result, s.LA_Anw);
  const tLohnart* soll = RunWageType(result, s.SollLA);
  const tLohnart* ist = RunWageType(result, s.LA_Ist);
  const tLohnart* diff = RunWageType(result, s.LA_Diff);
  const tLohnart* pausen = RunWageType(result, s.LA_Pausen);
  const tLohnart* ueber = RunWageType(result, s.LA_Ueber);
  const tLohnart* anwTg = RunWageType(result, s.LA_AnwTg);
  const tLohnart* sollTg = RunWageType(result, s.LA_SollTg);
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // A day without the value gets no line: an empty line would only put a
    // sum of nothing into the list.
    const auto add = [&](const tLohnart* wt, std::int32_t minutes, bool keepSign = false) {
      if (wt == nullptr || minutes == 0) return;
      AddDurationLine(day.Lines, i, day.Date, keepSign, 0, minutes, 0, *wt);
    };
    add(anw, day.GrossMinutes);
    add(soll, day.Target);
    add(ist, day.NetTime);
    add(diff, day.Balance, diff != nullptr && diff->NegAllow);
    add(pausen, day.BreakMinutes);
    // LA_Nacht waits for the night minutes: NightStatisticsLine.
    add(ueber, day.OvertimeTotal);
    if (day.GrossMinutes > 0) add(anwTg, 60);
    const bool calendarWorkday = day.CalendarKind != 0 && day.CalendarKind != 7;
    if (day.ProfileTarget > 0 && (calendarWorkday || day.WorksOnHolidays)) add(sollTg, 60);
  }
  if (!IsBlank(s.KurzarbLA)) RelabelEverywhere(result, kLA_Kurzarbeit, s.KurzarbLA);
}

void NightStatisticsLine(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* nacht = RunWageType(result, GlobalSettings.LA_Nacht);
  if (nacht == nullptr) return;
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.NightMinutes != 0) AddDurationLine(day.Lines, i, day.Date, false, 0, day.NightMinutes, 0, *nacht);
  }
}

void OffsetUndertime(tErgebnis_PZE_Vorstufe& result) {
  const std::string undertime = IsBlank(GlobalSettings.FehlLA) ? std::string(kLA_FehlOffen) : GlobalSettings.FehlLA;
  // By handle, as equal handles are equal texts; a text longer than a
  // line's number is no line's.
  const bool fits = undertime.size() <= WageTypeNumber::kMaxLength;
  const WageTypeHandle handle = fits ? WageTypeHandleOf(undertime) : 0;
  std::int32_t total = 0;
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    for (const tBewertungsEintrag& line : result.Day(i).Lines) {
      const bool undertimeLine = fits && line.WageType.Handle() == handle;
      KALVEX_CHECK_RULE(undertimeLine == (line.WageType == undertime),
                        "OffsetUndertime: a line's handle is the undertime's exactly when its number is");
      if (undertimeLine) total += line.Range.DurationMin;
    }
  }
  const tLohnart* offset = RunWageType(result, kLA_FehlVerrechnet);
  if (total == 0 || offset == nullptr) return;
  std::set<std::int32_t> levels;
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    for (const tBewertungsEintrag& line : result.Day(i).Lines) {
      const tLohnart* wt = nullptr;
      const std::int32_t level = OffsetLevel(result, line, wt);
      if (level >= 1 && level <= 20) levels.insert(level);
    }
  }
  std::int32_t remaining = std::abs(total);
  for (const std::int32_t level : levels) {
    for (std::int32_t i = 1; i <= result.DayCount && remaining > 0; ++i) {
      remaining = OffsetDay(result, result.Day(i), level, remaining, *offset);
    }
  }
  for (std::int32_t i = 1; i <= result.DayCount; ++i) ClearProcessed(result.Day(i).Lines);
}

void FollowUpWageTypes(tErgebnis_PZE_Vorstufe& result) {
  FollowUps followUps(result);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tBewertungsListe& lines = result.Day(i).Lines;
    // Each line is visited once; its copies come in visited. A line that
    // changed the list starts the walk again, as the lines may have moved.
    for (std::int32_t n = 0; n < lines.Count(); ++n) {
      const tBewertungsEintrag& line = lines.At(n);
      if (line.Mark3 != 0 || line.WageType.empty()) continue;
      if (followUps.Apply(lines, n)) n = -1;
    }
  }
}

void SumWageTypes(tErgebnis_PZE_Vorstufe& result) {
  JobLinks jobs;
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    ClearMark2(day.Lines);
    for (std::int32_t n = 0; n < day.Lines.Count(); ++n) {
      const tBewertungsEintrag& line = day.Lines.At(n);
      if (line.Marks[4] || line.Mark2 != 0) continue;
      // A line that added lines starts the walk again; the lines handled
      // so far carry Mark2.
      if (SumLine(result, day, n, jobs)) n = -1;
    }
    ClearMark2(day.Lines);
  }
}

void FilterByMarks(tErgebnis_PZE_Vorstufe& result) {
  const std::string& marks = result.Employee.Merkmale;
  // A wage type without a record is a cleared one: no marks, no NegAllow.
  // By the number's handle where a line carries one: no look-up by text.
  const auto matches = [&](const auto& nummer) {
    const tLohnart* wt = RunWageType(result, nummer);
    return wt == nullptr || wt->MatchesMerkmale(marks);
  };
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tBewertungsListe& lines = result.Day(i).Lines;
    for (std::int32_t n = lines.Count() - 1; n >= 0; --n) {
      const tBewertungsEintrag& line = lines.At(n);
      if (!line.WageType.empty() && !matches(line.WageType)) (void)lines.Remove(n);
    }
  }
  result.WageTypeSums.SetDuplicates(true);
  for (tLASummenEintrag* sum : result.WageTypeSums) {
    const tLohnart* wt = RunWageType(result, sum->WageType);
    const bool negAllow = wt != nullptr && wt->NegAllow;
    if (!matches(sum->WageType) || (sum->Minutes < 0 && !negAllow)) sum->Minutes = 0;
  }
}

void PayrollWageTypes(tErgebnis_PZE_Vorstufe& result) {
  // The moves are taken from the sums as they stand and applied after
  // every source is emptied: a sum moves once, and one moved into another
  // that moves on stays where it arrived.
  std::vector<std::pair<std::string, std::int32_t>> moves;
  for (tLASummenEintrag* sum : result.WageTypeSums) {
    const tLohnart* wt = RunWageType(result, sum->WageType);
    if (wt == nullptr) continue;
    const std::string payroll = TrimLeadingZeros(wt->LohnLA);
    if (payroll.empty() || payroll == TrimLeadingZeros(sum->WageType)) continue;
    moves.emplace_back(payroll, sum->Minutes);
    sum->Minutes = 0;
  }
  for (const auto& [payroll, minutes] : moves) AddWageTypeSum(result.WageTypeSums, payroll, 0, minutes);
}

}  // namespace kalvex
