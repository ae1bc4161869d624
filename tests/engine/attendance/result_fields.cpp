/*
 * Turns a result into text by passing one string stream through small helpers, each of which
 * appends its part. The run's own fields come first, then the lists, and for a run that was not
 * stopped the day slots and the weeks that differ from a new one. Nothing is sorted, so a
 * different order of sections, lines or sums shows as a difference. Floating-point values are
 * written with the stream's default of six significant digits, so two that agree that far read the
 * same.
 */
#include "tests/engine/attendance/result_fields.h"

#include <cstdint>
#include <sstream>

namespace kalvex::testing {

namespace {

// Works on anything a range-based for can walk. Elements go out as they are, so a container of
// bytes would print characters instead of numbers. The comma after each value keeps 1,23 apart
// from 12,3.
template <class Array>
void Values(std::ostringstream& out, const char* name, const Array& values) {
  out << name << '=';
  for (const auto& v : values) out << v << ',';
  out << '\n';
}

// The values carry no names, so a reader finds the differing one by its position between the
// slashes. A new field is best put at the end to keep the known positions.
void Account(std::ostringstream& out, const tKontoTag& a) {
  out << a.Posted << '/' << a.Credits << '/' << a.Debits << '/' << a.Prefiltered << '/' << a.NetChange << '/'
      << a.PeriodAmount << '/' << a.RunningBalance << '/' << a.ClosingBalance << '/' << a.Accepted << '/' << a.Carried
      << ' ';
}

// Same order as the first six values of an account, without the balances and what follows them.
// Days, weeks and the run share this form.
void Totals(std::ostringstream& out, const tKontoTagSumme& s) {
  out << s.Posted << '/' << s.Credits << '/' << s.Debits << '/' << s.Prefiltered << '/' << s.NetChange << '/'
      << s.PeriodAmount << ' ';
}

// The casts matter: a stream prints an 8-bit integer as a character, so a day offset of 1 would
// come out as a control character instead of a digit.
void Element(std::ostringstream& out, const TZeitAbschnittElement& e) {
  out << e.IsSet << ':' << e.Time.GetSeconds() << '+' << static_cast<int>(e.DayOffset) << ':'
      << static_cast<int>(e.Kind) << ':' << static_cast<int>(e.Origin) << ' ';
}

// Plain fields go on one line with a label before each value or group. Accounts, leave minutes,
// sections and lines follow on indented lines of their own, so a difference in one section does
// not disturb the long line.
void Day(std::ostringstream& out, const tErgebnis_Tag& d) {
  out << "day " << d.Index << ' ' << d.Date.GetDateTime() << " wd " << static_cast<int>(d.Weekday) << " gross "
      << d.GrossMinutes << " break " << d.BreakMinutes << " planned breaks " << d.PlannedBreaks << " net " << d.NetTime
      << " credited " << d.CreditedMinutes << " planned " << d.PlannedMinutes << " target " << d.Target
      << " profile target " << d.ProfileTarget << " working " << d.WorkingDay << " balance " << d.Balance
      << " overtime " << d.DayOvertime << " total overtime " << d.OvertimeTotal << " night " << d.NightMinutes
      << " reason " << d.ReasonNumber << '/' << d.ReasonArt << " reason2 " << d.ReasonNumber2 << '/' << d.Reason2Art
      << " vacation pay " << d.VacationPay << " sick pay " << d.SickPay << " holiday pay " << d.HolidayPay
      << " calendar " << d.CalendarID << '/' << d.CalendarKind << " weekend " << d.Weekend << " error "
      << static_cast<int>(d.DayError) << " rule " << d.DayRuleNumber << '/' << d.RuleNumber << '/'
      << static_cast<int>(d.RuleKind) << " plan week " << static_cast<int>(d.PlanWeek) << " first "
      << d.FirstStart << " last " << d.LastEnd << " text " << d.Text << " department " << d.Department << '\n';
  out << "  accounts ";
  for (const tKontoTag& a : d.Accounts) Account(out, a);
  Totals(out, d.AccountTotals);
  out << '\n';
  Values(out, "  leave", d.LeaveMinutes);
  for (const TZeitAbschnitt& s : d.Sections) {
    out << "  section ";
    Element(out, s.Start);
    Element(out, s.End);
    out << s.Minutes << ' ' << s.Text << '\n';
  }
  for (const tBewertungsEintrag& l : d.Lines) {
    // The plus after a time is followed by the next-day flag, which separates 01:00 today from
    // 01:00 tomorrow. The four marks stand without separators, as a group such as 0100.
    out << "  line " << l.WageType.Str() << ' ' << l.Range.Start.GetSeconds() << '+' << l.StartNextDay << '-'
        << l.Range.End.GetSeconds() << '+' << l.EndNextDay << " account " << static_cast<int>(l.Account) << ' '
        << l.AccountFactor << " faktor " << l.Faktor() << " internal " << l.Internal << " pair "
        << l.PairWageType.Str() << " marks " << l.Marks[1] << l.Marks[2] << l.Marks[3] << l.Marks[4] << ' '
        << static_cast<int>(l.Mark2) << ' ' << static_cast<int>(l.Mark3) << " text " << l.Text << '\n';
  }
}

}  // namespace

// Reads the result without changing it. Two results are equal in the fields written here exactly
// when their texts are, up to the precision of floating-point values.
std::string ResultFields(const tErgebnis_PZE& r) {
  std::ostringstream out;
  out << "stopped " << r.Stopped << " code " << r.ResultCode << " from " << r.From.GetDateTime() << " to "
      << r.To.GetDateTime() << " requested " << r.ReqFrom.GetDateTime() << '-' << r.ReqTo.GetDateTime() << " days "
      << r.DayCount << " slots " << r.FirstSlotDate.GetDateTime() << '-' << r.LastSlotDate.GetDateTime() << ' '
      << r.SlotCount << ' ' << r.FirstIndex << ' ' << r.LastIndex << '\n';
  out << "employee " << r.Employee.RecNo << ' ' << r.Employee.Nachname << " extra net " << r.ExtraNetTotal
      << " gross " << r.GrossTotal << " leave " << r.LeaveTotal << " breaks " << r.BreakTotal << " core "
      << r.CoreViolation << " frame " << r.FrameViolation << " derived rules " << r.DerivedRuleCounter
      << " close at end " << r.CloseAtEnd << " close time " << r.CloseTime.GetSeconds() << '\n';
  Values(out, "leave totals", r.LeaveTotals);
  Values(out, "day counters", r.DayCounters);
  Values(out, "carry", r.AccountCarry);
  Values(out, "credits", r.AccountCredits);
  Values(out, "debits", r.AccountDebits);
  Values(out, "credits start", r.AccountCreditsStart);
  Values(out, "debits start", r.AccountDebitsStart);
  Values(out, "manual debits", r.ManualDebits);
  Values(out, "account max", r.AccountMax);
  Values(out, "absence to account", r.AbsenceToAccount);
  // One group per account and then the group over all accounts, on one line.
  out << "run totals ";
  for (const tKontoTagSumme& s : r.AccountRunTotals) Totals(out, s);
  Totals(out, r.AccountRunTotal);
  out << "\ntarget " << r.TargetTotal << " profile target " << r.ProfileTargetTotal << " attendance "
      << r.AttendanceTotal << " working days " << r.WorkingDayCount << " unpaid " << r.UnpaidTotal << " sick "
      << r.SickPayTotal << " vacation " << r.VacationPayTotal << " holiday " << r.HolidayPayTotal << " overtime "
      << r.OvertimeTotal << " undertime " << r.UndertimeTotal << " overtime lines " << r.OvertimeLinesTotal
      << " unplaced rest " << r.UnplacedRestDays << " carry mode " << r.CarryMode << " close found " << r.CloseFound
      << '\n';
  for (const tMitZeitkonto& k : r.Employee.Zeitkonto) {
    out << "account " << static_cast<int>(k.Nummer) << ' ' << k.MitID << ' ' << k.Saldo << ' ' << k.Vortrag << ' '
        << k.ZuSumme << ' ' << k.EntSumme << '\n';
  }
  // These lists enter with their number of entries only, so a changed entry in a list of the same
  // length does not show. A day list that does not exist gives -1, which keeps it apart from an
  // empty one with 0.
  out << "links " << r.Links.Count() << " manual starts " << r.ManualStarts.Count() << " reason sums "
      << r.ReasonSums.Count() << " day rules " << r.DayRules.Count() << " week rules " << r.WeekRules.Count()
      << " shift plans " << r.ShiftPlans.Count() << " day list " << (r.DayWageTypes ? r.DayWageTypes->Count() : -1)
      << '\n';
  for (std::int32_t i = 0; i < r.WageTypeSums.Count(); ++i) {
    const tLASummenEintrag& s = *r.WageTypeSums.At(i);
    out << "sum " << s.WageType << ' ' << static_cast<int>(s.Flag) << ' ' << s.Minutes << ' ' << s.Value << ' '
        << s.Percent << ' ' << static_cast<int>(s.Mark) << '\n';
  }
  // A stopped run ends here, so two stopped results compare by the run's fields and lists alone.
  if (r.Stopped) return out.str();
  // The slots start at FirstIndex, which is zero or negative when the week begins before the
  // range, and end seven days after it. For a range of 7 days the last one is 14, and Day throws
  // beyond that.
  for (std::int32_t i = r.FirstIndex; i <= r.DayCount + 7; ++i) Day(out, r.Day(i));
  // A week as a new result holds it is left out, so that a difference in
  // the weeks stands out.
  const auto week = [](const tErgebnis_Woche& w) {
    // Each week gets a stream of its own because its text is compared before it is known whether
    // it will be written.
    std::ostringstream line;
    line << static_cast<int>(w.WeekNumber) << '/' << static_cast<int>(w.WeekYear) << ' ' << w.GrossMinutes << ' '
         << w.BreakMinutes << ' ' << w.NetTime << ' ' << w.Target << ' ' << w.Balance << ' ' << w.BalanceTotal << ' '
         << w.OvertimeTotal << ' ' << w.NightMinutes << ' ' << w.VacationPay << ' ';
    Totals(line, w.AccountTotals);
    for (const tKontoTagSumme& s : w.Accounts) Totals(line, s);
    return line.str();
  };
  // Made by the same lambda as the texts it is compared with, so a field added there needs no
  // second change here.
  const std::string unused = week(tErgebnis_Woche{});
  for (std::int32_t j = 0; j < kWeekCount; ++j) {
    const tErgebnis_Woche& w = r.Week(j);
    const std::string text = week(w);
    // The index is not part of the text and is checked separately. An otherwise new week at
    // position 3 is left out while its index is 3, but written if the index is 0.
    if (text != unused || w.Index != j) out << "week " << j << ' ' << w.Index << ' ' << text << '\n';
  }
  return out.str();
}

}  // namespace kalvex::testing
