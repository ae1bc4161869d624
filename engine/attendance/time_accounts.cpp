#include "engine/attendance/time_accounts.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/rules/reasons.h"
#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"
#include "model/master/mit_abschluss_io.h"
#include "model/master/stamm_tables.h"
#include "platform/debug_check.h"

namespace kalvex {

namespace {

// Everything a day's lines may hold: 00:00 to 48:00.
tObTimeRange WholeDay() { return SecondsWindow(0, kEndOfLines); }
tObTimeRange UpTo(const tObTime& end) { return SecondsWindow(0, end.GetSeconds()); }
tObTimeRange FromOn(const tObTime& start) { return SecondsWindow(start.GetSeconds(), kEndOfLines); }

// The time at which the wage type's lines reach `minutes`; when they never
// do, the end of all lines, so that a window from there holds none of them.
tObTime TimeAt(tBewertungsListe& lines, std::int32_t minutes, std::string_view wageType) {
  tObTime at;
  if (!TimeAtWageType(lines, minutes, wageType, at)) at.SetSeconds(kEndOfLines);
  return at;
}

// Moves the first `minutes` of the wage type's lines, counted from 00:00
// over the gaps between them, to another wage type.
void RelabelFirst(tBewertungsListe& lines, std::int32_t minutes, const tLohnart& wageType, double accountFactor,
                  std::int32_t account, const tLohnart& newWageType) {
  Relabel(lines, UpTo(TimeAt(lines, minutes, wageType.Nummer)), wageType, 1.0, accountFactor, account, newWageType);
}

struct AccountWageTypes {
  const tLohnart* plus = nullptr;
  const tLohnart* minus = nullptr;
};

AccountWageTypes WageTypesOf(tErgebnis_PZE_Vorstufe& result, std::int32_t account) {
  if (!ValidAccount(account)) return {};
  return {RunWageType(result, kPlusLA[account]), RunWageType(result, kMinusLA[account])};
}

// The account that takes the day's unassigned time when the employee names
// none: the first account in use and not switched off on the day.
std::int32_t DefaultAccount(const tErgebnis_PZE_Vorstufe& result, const tErgebnis_Tag& day) {
  if (GlobalOptions.Opt_29 || result.Employee.NoAutoKto) return 0;
  for (std::int32_t k = 1; k <= 10; ++k) {
    if (result.Employee.Zeitkonto[k].InUse && !tErgebnis_PZE_Vorstufe::IsAccountOff(day, k)) return k;
  }
  return 0;
}

// The minutes a line marked Credit or Debit books, as the postings count
// them: its duration, recomputed by its pair wage type's value (or its own
// when it has no pair) under Recalc. The mark decides the direction; the
// value only scales: its sign would turn a debit recomputed by the
// account's own minus wage type (-100) into a credit.
std::int32_t ManualMinutes(tErgebnis_PZE_Vorstufe& result, const tBewertungsEintrag& line) {
  const std::int32_t m = line.Range.DurationMin;
  if (!line.Recalc) return m;
  const WageTypeNumber& w = line.PairWageType.empty() ? line.WageType : line.PairWageType;
  const tLohnart* wt = RunWageType(result, w);
  return WeightedMinutes(m, wt != nullptr ? std::abs(wt->Wert) : 0.0);
}

// What a day's lines book on each account, in one walk over them: the
// weighted minutes of the lines booked to the account less its own minus
// lines (SumAccountMinutes), and the minutes of its minus wage type.
//
// A line marked Credit or Debit counts as the postings book it: a credit
// raises `booked`, a debit lowers it (an automatic debit "99999011" is no
// time the account gains), and a debit on the account's own minus wage
// type counts among `minus`. Weighting a debit by its account factor
// would count it as a credit: the closing balance and the day's limits
// would then go up where the postings go down.
struct AccountMinutes {
  IndexedArray<std::int32_t, 1, 10> booked;
  IndexedArray<std::int32_t, 1, 10> minus;
  // The debits among `booked` (as a positive number), for the day's upper
  // limit: the account's plus lines may fill the room they leave.
  IndexedArray<std::int32_t, 1, 10> debited;
};

AccountMinutes MeasureAccounts(tErgebnis_PZE_Vorstufe& result, const tBewertungsListe& lines) {
  AccountMinutes out;
  for (const tBewertungsEintrag& line : lines) {
    const std::int32_t minusOf = AccountOfMinusLA(line.WageType);
    if ((line.Credit || line.Debit) && ValidAccount(line.Account)) {
      const std::int32_t m = ManualMinutes(result, line);
      if (line.Credit) {
        out.booked[line.Account] += m;
      } else if (minusOf == line.Account) {
        out.minus[line.Account] += m;
      } else {
        out.booked[line.Account] -= m;
        out.debited[line.Account] += m;
      }
      continue;
    }
    if (minusOf != 0) out.minus[minusOf] += line.Range.DurationMin;
    if (ValidAccount(line.Account)) out.booked[line.Account] += BookedAccountMinutes(line);
  }
  return out;
}

// The balance at the end of the day from its lines: the balance before the
// day, what the lines book on the account (weighted), less its minus lines.
// `measured`: MeasureAccounts of the day's lines as they are now.
void SetClosingBalances(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day,
                        const IndexedArray<std::int32_t, 1, 10>& before, const AccountMinutes& measured) {
  if constexpr (kDebugChecks) {
    const AccountMinutes now = MeasureAccounts(result, day.Lines);
    for (std::int32_t k = 1; k <= 10; ++k) {
      KALVEX_CHECK_RULE(now.booked[k] == measured.booked[k] && now.minus[k] == measured.minus[k],
                        "SetClosingBalances: the day's lines changed after they were measured");
    }
  }
  for (std::int32_t k = 1; k <= 10; ++k) {
    day.Accounts[k].ClosingBalance = before[k] + measured.booked[k] - measured.minus[k];
  }
}

void SetClosingBalances(tErgebnis_PZE_Vorstufe& result, std::int32_t i) {
  tErgebnis_Tag& day = result.Day(i);
  // The balances before the day: they read the day before and the day's
  // fixed values, never a closing balance of this day.
  IndexedArray<std::int32_t, 1, 10> before;
  result.GetAccountBalances(i, before);
  SetClosingBalances(result, day, before, MeasureAccounts(result, day.Lines));
}

// ---- allocation ----

void AllocatePlus(tErgebnis_PZE_Vorstufe& result, std::int32_t i, std::int32_t p, std::int32_t plusAccount,
                  const tLohnart& open) {
  tErgebnis_Tag& day = result.Day(i);
  const AccountWageTypes own = WageTypesOf(result, p);
  if (own.plus == nullptr) return;
  const std::int32_t d = SumMinutes(day.Lines, open);
  const std::int32_t e = SumMinutes(day.Lines, *own.plus);
  if (d <= 0 && e <= 0) {
    day.Accounts[p].RunningBalance = result.GetAccountBalance(p, i);
    if (p != plusAccount && ValidAccount(plusAccount)) {
      day.Accounts[plusAccount].RunningBalance = result.GetAccountBalance(plusAccount, i);
    }
    return;
  }
  if (d <= 0 || tErgebnis_PZE_Vorstufe::IsAccountOff(day, p)) return;

  // f is the day's running balance so far, which no earlier step sets: the
  // day's limits look at the real balance afterwards.
  const std::int32_t f = day.Accounts[p].RunningBalance;
  const std::int32_t h = result.AccountMax[p];
  std::int32_t r = 0;
  if (f >= h) {
    r = d;
  } else if (h - f < d) {
    RelabelFirst(day.Lines, h - f, open, 100, p, *own.plus);
    day.Accounts[p].RunningBalance = h;
    r = d - (h - f);
  } else {
    Relabel(day.Lines, WholeDay(), open, 1.0, 100, p, *own.plus);
    day.Accounts[p].RunningBalance = f + d;
  }
  if (r <= 0) return;

  const tMitZeitkonto& account = result.Employee.Zeitkonto[p];
  const std::int32_t o = account.PerLimO_Kto;
  if (ValidAccount(o)) {
    if (const tLohnart* follow = WageTypesOf(result, o).plus) {
      const double factor = account.PerLimO_Fak == 0.0 ? 100.0 : account.PerLimO_Fak;
      RelabelFirst(day.Lines, r, open, factor, o, *follow);
      day.Accounts[o].RunningBalance = result.GetAccountBalance(o, i) + WeightedMinutes(r, factor);
    }
  } else if (const tLohnart* la = RunWageType(result, account.PerLimO_LA)) {
    RelabelFirst(day.Lines, r, open, 100, 0, *la);
  }
}

void AllocateMinus(tErgebnis_PZE_Vorstufe& result, std::int32_t i, std::int32_t m, std::int32_t p,
                   const tLohnart& missing) {
  tErgebnis_Tag& day = result.Day(i);
  const AccountWageTypes own = WageTypesOf(result, m);
  if (own.minus == nullptr) return;
  const std::int32_t d = SumMinutes(day.Lines, missing);
  const std::int32_t e = SumMinutes(day.Lines, *own.minus);
  if (d <= 0 && e <= 0) {
    if (m != p) day.Accounts[m].RunningBalance = result.GetAccountBalance(m, i);
    return;
  }
  if (d <= 0 || tErgebnis_PZE_Vorstufe::IsAccountOff(day, m)) return;

  const std::int32_t f = day.Accounts[m].RunningBalance;
  const std::int32_t l = result.Employee.Zeitkonto[m].GetPerLimU();
  std::int32_t r = 0;
  if (f > l && f - l >= d) {
    Relabel(day.Lines, WholeDay(), missing, 1.0, -100, m, *own.minus);
    day.Accounts[m].RunningBalance = f - d;
  } else if (f > l) {
    RelabelFirst(day.Lines, f - l, missing, -100, m, *own.minus);
    day.Accounts[m].RunningBalance = l;
    r = d - (f - l);
  } else {
    r = d;
  }
  if (r <= 0) return;

  const tMitZeitkonto& account = result.Employee.Zeitkonto[m];
  const std::int32_t u = account.PerLimU_Kto;
  if (ValidAccount(u)) {
    if (const tLohnart* follow = WageTypesOf(result, u).minus) {
      RelabelFirst(day.Lines, r, missing, -100, u, *follow);
      day.Accounts[u].RunningBalance = result.GetAccountBalance(u, i) - r;
    }
  } else if (const tLohnart* la = RunWageType(result, account.PerLimU_LA)) {
    RelabelFirst(day.Lines, r, missing, 100, 0, *la);
  }
}

// ---- limits of the day ----

// h: the weighted minutes the day books on the account, debits taken off;
// debited: those debits. True when an excess left the account.
bool LimitUpwards(tErgebnis_PZE_Vorstufe& result, std::int32_t i, std::int32_t o, std::int32_t h,
                  std::int32_t debited) {
  tErgebnis_Tag& day = result.Day(i);
  tKontoTag& value = day.Accounts[o];
  if (h < 1 || tErgebnis_PZE_Vorstufe::IsAccountOff(day, o)) return false;
  const std::int32_t room = std::max(result.AccountMax[o] - value.RunningBalance, 0);
  if (room >= h) {
    value.RunningBalance += h;
    value.Accepted = h;
    return false;
  }
  value.Accepted = room;
  const std::int32_t x = h - room;
  const tMitZeitkonto& account = result.Employee.Zeitkonto[o];
  const tLohnart* plus = WageTypesOf(result, o).plus;
  if (plus == nullptr) return false;
  // The plus lines keep the room and what the day's debits took off it.
  const tObTimeRange range = FromOn(TimeAt(day.Lines, room + debited, plus->Nummer));
  const std::int32_t t = account.PerLimO_Kto;
  if (ValidAccount(t)) {
    if (const tLohnart* follow = WageTypesOf(result, t).plus) {
      const double factor = account.PerLimO_Fak == 0.0 ? 100.0 : account.PerLimO_Fak;
      Relabel(day.Lines, range, *plus, 1.0, factor, t, *follow);
    }
    if (account.PerLimO_Komb) {
      if (const tLohnart* la = RunWageType(result, account.PerLimO_LA)) {
        // A follow-up account already over its own limit leaves no room: a
        // negative line would take time away instead of booking the excess.
        const std::int32_t followRoom =
            std::max(result.Employee.Zeitkonto[t].GetPerLimO() - result.GetAccountBalance(t, i), 0);
        const std::int32_t minutes = std::min(x, followRoom);
        if (minutes > 0) AddOffDayLine(day.Lines, i, day.Date, 0, minutes, 0, *la);
      }
    }
  } else {
    const tLohnart* open = RunWageType(result, kLA_MehrarbeitOffen);
    const tLohnart* assigned = RunWageType(result, kLA_MehrarbeitZugeordnet);
    if (open != nullptr) Relabel(day.Lines, range, *plus, 1.0, 100, 0, *open);
    if (assigned != nullptr) CutOut(day.Lines, range, *assigned);
    if (const tLohnart* la = RunWageType(result, account.PerLimO_LA)) {
      AddOffDayLine(day.Lines, i, day.Date, 0, x, 0, *la);
    }
  }
  value.RunningBalance = account.GetPerLimO();
  return true;
}

// l: the minutes of the account's minus lines. True when an excess left it.
bool LimitDownwards(tErgebnis_PZE_Vorstufe& result, std::int32_t i, std::int32_t o, std::int32_t l) {
  tErgebnis_Tag& day = result.Day(i);
  tKontoTag& value = day.Accounts[o];
  const tLohnart* minus = WageTypesOf(result, o).minus;
  if (minus == nullptr || l < 1 || tErgebnis_PZE_Vorstufe::IsAccountOff(day, o)) return false;
  const tMitZeitkonto& account = result.Employee.Zeitkonto[o];
  const std::int32_t room = std::max(value.RunningBalance - account.GetPerLimU(), 0);
  if (room >= l) {
    value.RunningBalance -= l;
    value.Accepted -= l;
    return false;
  }
  value.Accepted -= room;
  const std::int32_t x = l - room;
  const tObTimeRange range = FromOn(TimeAt(day.Lines, room, minus->Nummer));
  const std::int32_t u = account.PerLimU_Kto;
  if (ValidAccount(u)) {
    if (const tLohnart* follow = WageTypesOf(result, u).minus) Relabel(day.Lines, range, *minus, 1.0, -100, u, *follow);
  } else {
    CutOut(day.Lines, range, *minus);
    if (const tLohnart* la = RunWageType(result, account.PerLimU_LA)) {
      AddOffDayLine(day.Lines, i, day.Date, 0, x, 0, *la);
    }
  }
  value.RunningBalance = account.GetPerLimU();
  return true;
}

// A line of the day's automatic posting from 00:00 on its account: a debit,
// or a credit with the automatic-credit mark; the rule's wage type pairs it.
void AddAutoLine(tErgebnis_Tag& day, std::int32_t minutes, const tLohnart& wageType, bool credit,
                 const std::string& pair) {
  tBewertungsEintrag line;
  line.DayIndex = day.Index;
  line.Date = day.Date;
  line.Range.End.SetMinutes(minutes);
  line.Range.DurationMin = minutes;
  line.Range.DurationSec = minutes * 60;
  line.WageType = wageType.Nummer;
  line.Internal = wageType.Intern;
  line.Account = ValidAccount(day.AutoAccount) ? day.AutoAccount : 0;
  line.Credit = credit;
  line.Debit = !credit;
  line.Marks[kAutoCreditMark] = credit;
  line.PairWageType = pair;
  line.MakeKey();
  day.Lines.Insert(std::move(line));
}

// ---- postings ----

// Whether the week's last day lies ahead of a slot before the range, and
// how far: d := E - weekday, and d := -d + 1 when negative. That is how the
// evaluation has always counted (d + 7 would reach the week's end): for a
// week that does not end on a Sunday, a day after the week's last weekday
// number lands short of the week's end; results stay as they always were.
bool CarryOutDistance(const tErgebnis_PZE_Vorstufe& result, const tErgebnis_Tag& day, std::int32_t& d) {
  const std::int32_t calcDow = WeekEndWeekday(result.Employee);
  if (day.Weekday == calcDow) return false;
  tObDateRange ahead;
  ahead.From = day.Date;
  ahead.To = result.To;
  if (!ahead.ContainsWeekday(static_cast<std::uint8_t>(calcDow))) return false;
  const std::int32_t e = calcDow == 0 ? 7 : calcDow;
  d = e - day.Weekday;
  if (d < 0) d = -d + 1;
  return true;
}

// Minutes that leave an account over its credit limit: a line of the
// overall-limit wage type where the client and the account use one. Only
// the line: the wage-type sums count it with the day's other lines, and a
// sum added here as well would count the excess twice.
void CreditExcess(tErgebnis_PZE_Vorstufe& result, const tMitZeitkonto& account, std::int32_t x,
                  std::vector<std::pair<const tLohnart*, std::int32_t>>& excessLines) {
  if (x <= 0 || !GlobalSettings.UseTotalAccounts || !account.UseGesLim || account.GesLimO_LA.empty()) return;
  if (const tLohnart* la = RunWageType(result, account.GesLimO_LA)) excessLines.emplace_back(la, x);
}

void PostLine(tErgebnis_PZE_Vorstufe& result, std::int32_t i, tBewertungsEintrag& line,
              std::vector<std::pair<const tLohnart*, std::int32_t>>& excessLines) {
  tErgebnis_Tag& day = result.Day(i);
  const std::int32_t k = line.Account;
  tKontoTag& value = day.Accounts[k];
  const tMitZeitkonto& account = result.Employee.Zeitkonto[k];

  if (line.Credit || line.Debit) {
    (line.Credit ? value.Credits : value.Debits) += ManualMinutes(result, line);
    return;
  }
  if (tErgebnis_PZE_Vorstufe::IsAccountOff(day, k)) return;

  RecalcLineDuration(line);
  const std::int32_t o = line.Range.DurationMin;
  std::int32_t m = o;
  if (line.AccountFactor == 0) {
    if (const tLohnart* wt = RunWageType(result, line.WageType)) line.AccountFactor = wt->Wert;
  }
  if (!line.Marks[4]) m = WeightedMinutes(o, line.AccountFactor);

  // Weighted weekly-level time of the days before the range moves to the
  // end of their week; the day keeps the plain minutes.
  std::int32_t d = 0;
  if (i < 1 && line.Marks[3] && m != o && CarryOutDistance(result, day, d) && i + d >= result.FirstIndex &&
      i + d <= result.LastIndex) {
    result.Day(i + d).Accounts[k].Carried += m - o;
    m = o;
  }

  if (account.VorfilterArt == 1 && account.Vorfilter > 0 && m > 0 &&
      result.AccountRunTotals[k].Prefiltered < account.Vorfilter) {
    const std::int32_t room = account.Vorfilter - (result.AccountRunTotals[k].Prefiltered + value.Prefiltered);
    value.Prefiltered += std::min(m, room);
    value.Posted += m >= room ? m - room : 0;
    return;
  }

  // The last day of the range is not capped.
  if (GlobalOptions.Opt_30 && m >= 0 && i >= 1 && i <= result.DayCount - 1) {
    std::int32_t& credits = result.AccountCredits[k];
    if (credits < account.ZuLimit) {
      const std::int32_t room = account.ZuLimit - credits;
      if (room < m) {
        CreditExcess(result, account, m - room, excessLines);
        credits = account.ZuLimit;
        m = room;
      } else {
        credits += m;
      }
    } else {
      CreditExcess(result, account, m, excessLines);
      m = 0;
    }
  }
  value.Posted += m;
}

void AddTotals(tKontoTagSumme& totals, const tKontoTag& value) {
  AddPostedValues(totals, value);
  totals.PeriodAmount += value.PeriodAmount;
}

}  // namespace

// ---- start balances ----

void StartBalances(tErgebnis_PZE_Vorstufe& result) {
  tObDate date = result.From;
  date.PrevDay();
  result.CarryMode = date.Compare(GlobalSettings.LastPerAb.To) != kDateEqual;
  // Only a close that ends exactly on the day before counts; the period
  // close runs this logic again on the same copy.
  if (!result.StartCloseRead) {
    result.CloseFound = ReadMitAbschlussByBis(result.Employee.RecNo, date, result.StartClose);
    result.StartCloseRead = true;
  }
  const bool opt30 = GlobalOptions.Opt_30;
  if (result.CloseFound) {
    for (std::int32_t k = 1; k <= 10; ++k) {
      tMitZeitkonto& account = result.Employee.Zeitkonto[k];
      const tMitZeitkonto& closed = result.StartClose.Zeitkonto[k];
      // Only the balances move over; the account keeps its own row and
      // in-use mark.
      const bool fromClose = result.CarryMode && (closed.InUse || !account.InUse);
      if (fromClose) {
        account.Saldo = closed.Saldo;
        account.Vortrag = closed.Vortrag;
        account.VortragDat = closed.VortragDat;
      }
      result.AccountCarry[k] = account.Vortrag;
      if (opt30) {
        result.AccountCredits[k] = closed.ZuSumme;
        result.AccountDebits[k] = closed.EntSumme;
      }
    }
    result.AccountDate = result.StartClose.Bis;
    return;
  }
  for (std::int32_t k = 1; k <= 10; ++k) {
    tMitZeitkonto& account = result.Employee.Zeitkonto[k];
    account.Saldo = 0;
    if (result.CarryMode) {
      account.Vortrag = 0;
      if (opt30) {
        account.ZuSumme = 0;
        account.EntSumme = 0;
        result.AccountCredits[k] = 0;
        result.AccountDebits[k] = 0;
      }
    } else if (opt30) {
      result.AccountCredits[k] = account.ZuSumme;
      result.AccountDebits[k] = account.EntSumme;
    }
    result.AccountCarry[k] = account.Vortrag;
  }
}

// ---- automatic account, limits, automatic postings ----

void AutoAccountOfDay(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t k = 1; k <= 10; ++k) {
    const std::int32_t share = result.Employee.Zeitkonto[k].TagAnteil;
    if (share == 0) continue;
    for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
      result.Day(i).AutoAccount = static_cast<std::uint8_t>(k);
      result.Day(i).AutoAmount = share;
    }
    return;
  }
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    if (!RuleReady(result.LoadDayRule(i))) continue;
    const tTagesregeln& rule = result.CurDayRule();
    if (!ValidAccount(rule.AutoKto)) continue;
    tErgebnis_Tag& day = result.Day(i);
    day.AutoAccount = rule.AutoKto;
    if (rule.AutoKtoStd != 0) day.AutoAmount = rule.AutoKtoStd;
  }
}

void AccountUpperLimits(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t k = 1; k <= 10; ++k) {
    const tMitZeitkonto& account = result.Employee.Zeitkonto[k];
    std::int32_t limit = account.GetPerLimO();
    if (account.LimOSollDiff) limit = std::max(limit - result.TargetTotal, 0);
    result.AccountMax[k] = limit;
  }
}

void AutoAccountPostings(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* debit = RunWageType(result, kLA_AutoBelastung);
  const tLohnart* credit = RunWageType(result, kLA_AutoGutschrift);
  if (debit == nullptr || credit == nullptr) return;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (!RuleReady(result.LoadDayRule(i))) continue;
    if ((day.GrossMinutes <= 0 && !GlobalOptions.Opt_64) || day.AutoAmount == 0) continue;
    // An absence or sickness without continued pay leaves the day alone.
    const std::int32_t reasonNumber =
        day.ReasonNumber > 0 ? day.ReasonNumber : (day.ReasonNumber2 > 0 ? day.ReasonNumber2 : 0);
    if (reasonNumber > 0) {
      std::optional<tFehlgrund> read;
      const tFehlgrund* reason = FindReason(reasonNumber, read);
      if (reason == nullptr || !reason->Lfz) continue;
    }
    const tTagesregeln& rule = result.CurDayRule();
    const bool counted = result.IsCountedDay(i);
    const std::int32_t amount = day.AutoAmount;
    if (amount < 0) {
      AddAutoLine(day, -amount, *debit, false, rule.AutoKtoLA);
      if (GlobalOptions.Opt_65) {
        const std::int32_t grow = std::abs(rule.AutoKtoStd);
        day.NetTime += grow;
        day.Target += grow;
        if (counted) {
          result.AttendanceTotal += grow;
          result.TargetTotal += grow;
        }
      }
    } else if (day.ProfileTarget > 0) {
      AddAutoLine(day, amount, *credit, true, rule.AutoKtoLA);
      const auto shrink = [&](std::int32_t& value, std::int32_t& total) {
        value = std::max(value - amount, 0);
        if (counted && value > 0) total -= amount;
      };
      shrink(day.NetTime, result.AttendanceTotal);
      if (GlobalOptions.Opt_65) shrink(day.Target, result.TargetTotal);
      shrink(day.VacationPay, result.VacationPayTotal);
      shrink(day.SickPay, result.SickPayTotal);
    }
  }
}

// ---- allocation, limits and postings ----

void AllocateToAccounts(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* open = RunWageType(result, kLA_MehrarbeitOffen);
  const tLohnart* missing = RunWageType(result, kLA_FehlOffen);
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    const std::int32_t byDefault = DefaultAccount(result, day);
    const std::int32_t plus = result.Employee.DefPlusKto != 0 ? result.Employee.DefPlusKto : byDefault;
    const std::int32_t minus = result.Employee.DefMinusKto != 0 ? result.Employee.DefMinusKto : byDefault;
    if (plus != 0 || minus != 0) {
      // A booking's special account wins over the plus account.
      const std::int32_t p = ValidAccount(day.SpecialAccount) ? day.SpecialAccount : plus;
      if (ValidAccount(p) && open != nullptr) AllocatePlus(result, i, p, plus, *open);
      if (ValidAccount(minus) && missing != nullptr) AllocateMinus(result, i, minus, p, *missing);
    }
    SetClosingBalances(result, i);
  }
}

void AccountDayLimits(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* missing = RunWageType(result, kLA_FehlOffen);
  const std::int32_t defMinus = result.Employee.DefMinusKto;
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (RuleReady(result.LoadDayRule(i))) {
      if (missing != nullptr && ValidAccount(defMinus) && SumMinutes(day.Lines, *missing) > 0) {
        if (const tLohnart* minus = WageTypesOf(result, defMinus).minus) {
          Relabel(day.Lines, WholeDay(), *missing, 1.0, -100, defMinus, *minus);
        }
      }
      // An account's lines change only when an account before it passed
      // an excess on; measure again then.
      AccountMinutes measured = MeasureAccounts(result, day.Lines);
      // The limits below change this day's running balances and lines
      // only, never what the balances before the day are read from.
      IndexedArray<std::int32_t, 1, 10> before;
      result.GetAccountBalances(i, before);
      for (std::int32_t o = 1; o <= 10; ++o) {
        day.Accounts[o].RunningBalance = before[o];
        if (measured.booked[o] < 1 && measured.minus[o] < 1) continue;
        const bool passedUp = LimitUpwards(result, i, o, measured.booked[o], measured.debited[o]);
        const bool passedDown = LimitDownwards(result, i, o, measured.minus[o]);
        if (passedUp || passedDown) measured = MeasureAccounts(result, day.Lines);
      }
      // The limits moved time between the accounts and off them: the day's
      // closing balance must follow, or the next day starts from a balance
      // above the limit and a follow-up account that is too low. `measured`
      // is of the lines as the limits left them.
      SetClosingBalances(result, day, before, measured);
      continue;
    }
    SetClosingBalances(result, i);
  }
}

void PostAccountLines(tErgebnis_PZE_Vorstufe& result) {
  IndexedArray<tZeitkontoLohnarten, 1, 10> master;
  ReadZeitkontenLohnarten(master);
  IndexedArray<const tLohnart*, 1, 10> standLA, plusLA, minusLA;
  for (std::int32_t k = 1; k <= 10; ++k) {
    standLA[k] = RunWageType(result, master[k].StandLA);
    plusLA[k] = RunWageType(result, master[k].PlusLA);
    minusLA[k] = RunWageType(result, master[k].MinusLA);
  }

  std::vector<std::pair<const tLohnart*, std::int32_t>> excessLines;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    for (std::int32_t k = 1; k <= 10; ++k) {
      const std::int32_t carried = day.Accounts[k].Carried;
      if (carried <= 0 || tErgebnis_PZE_Vorstufe::IsAccountOff(day, k)) continue;
      if (const tLohnart* plus = WageTypesOf(result, k).plus) {
        AddDurationLine(day.Lines, i, day.Date, false, 0, carried, k, *plus);
      }
    }

    excessLines.clear();
    for (tBewertungsEintrag& line : day.Lines) {
      if (line.DayIndex < result.FirstIndex || line.DayIndex > result.LastIndex) continue;
      if (line.WageType.empty() || !ValidAccount(line.Account)) continue;
      PostLine(result, i, line, excessLines);
    }
    for (const auto& [la, minutes] : excessLines) AddDurationLine(day.Lines, i, day.Date, false, 0, minutes, 0, *la);

    const bool counted = result.IsCountedDay(i);
    for (std::int32_t k = 1; k <= 10; ++k) {
      tKontoTag& value = day.Accounts[k];
      value.NetChange = value.Posted + value.Credits - value.Debits;
      if (HasTotalsValues(value)) {
        AddTotals(day.AccountTotals, value);
        if (counted) {
          AddTotals(result.AccountRunTotals[k], value);
          AddTotals(result.AccountRunTotal, value);
        }
      }
      if (i != result.DayCount) continue;
      const tMitZeitkonto& account = result.Employee.Zeitkonto[k];
      tKontoTagSumme& run = result.AccountRunTotals[k];
      if (account.VorfilterArt == 2 && account.Vorfilter > 0 && run.Posted > 0) {
        const std::int32_t p = std::min(account.Vorfilter, run.Posted);
        run.Prefiltered += p;
        value.Prefiltered += p;
        run.NetChange -= p;
        value.NetChange -= p;
      }
    }

    for (std::int32_t k = 1; k <= 10; ++k) {
      const std::int32_t posted = day.Accounts[k].Posted;
      if (posted < 0 && minusLA[k] != nullptr) {
        AddDurationLine(day.Lines, i, day.Date, false, 0, -posted, 0, *minusLA[k]);
      } else if (posted > 0 && plusLA[k] != nullptr) {
        AddDurationLine(day.Lines, i, day.Date, false, 0, posted, 0, *plusLA[k]);
      }
    }
  }

  if (result.DayCount < 1) return;
  tErgebnis_Tag& last = result.Day(result.DayCount);
  for (std::int32_t k = 1; k <= 10; ++k) {
    if (standLA[k] == nullptr) continue;
    AddDurationLine(last.Lines, last.Index, last.Date, true, 0, last.Accounts[k].ClosingBalance, 0, *standLA[k]);
  }
}

}  // namespace kalvex
