/*
 * Applies an employee's exception records to the evaluation: they change day settings, mark
 * section ends, add lines and sums, and create simulated bookings. Each step names a numeric kind
 * and a window and passes an action to ForEachExceptionDay, which reads the records and calls the
 * action for each shared day. The steps share no state except the result, and their places in the
 * run come from the step table in evaluation_run.cpp. When several records cover one day they
 * apply in list order, so a later record replaces a value that is simply assigned.
 */
#include "engine/attendance/exception_days.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/attendance/booking_sections.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/ausnahme.h"
#include "model/lookups/lohnart_io.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/ausnahme_io.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// Slots spans the days from the first to the last slot of the result, Range the dates From to To
// of the evaluation. Account changes, valued time and fixed balances use Range, the other steps
// Slots.
enum class Window { Slots, Range };

// Calls action(exception, day) for every day an exception of the kind
// shares with the window. An open or unreadable end runs to the window's end.
template <class Action>
void ForEachExceptionDay(tErgebnis_PZE_Vorstufe& result, std::uint8_t kind, Window which, Action action) {
  const tObDateRange window = which == Window::Slots ? tObDateRange{result.FirstSlotDate, result.LastSlotDate}
                                                     : tObDateRange{result.From, result.To};
  std::unique_ptr<tAusn_Liste> list;
  // A failed read and a missing list are treated alike: the step changes nothing and reports
  // nothing.
  if (!ReadAusnListe(result.Employee.RecNo, kind, window, list) || list == nullptr) return;
  for (const tAusnahme* e : *list) {
    tObDate from, to;
    if (!ClipToWindow(e->Zeitraum, window, from, to)) continue;
    const std::int32_t first = result.IndexOfDate(from);
    const std::int32_t last = result.IndexOfDate(to);
    // Starts no earlier than FirstIndex and ends at the first index without a day instead of
    // skipping it. With first 2, FirstIndex 5 and last 9, the action runs for days 5 to 9 if all
    // of them exist.
    for (std::int32_t i = std::max(first, result.FirstIndex); i <= last && result.HasDay(i); ++i) {
      action(*e, result.Day(i));
    }
  }
}

// Returns a copy, so the caller does not depend on the pointer lent by the table. An unknown
// number gives a default tLohnart, which ExceptionValuedTime detects by its empty Nummer.
tLohnart WageTypeOf(tErgebnis_PZE_Vorstufe& result, std::string_view nummer) {
  tLohnart w;
  if (const tLohnart* found = result.WageTypes.Lend(nummer)) w = *found;
  return w;
}

// Adds a line that carries an amount of minutes and no real clock time. The direction is told by
// Credit and Debit, exactly one of which is set. Callers check the account with IsValidAccount
// first, as it is narrowed to eight bits here.
void AddAccountLine(tErgebnis_Tag& day, std::string_view wageType, std::int32_t account, std::int32_t minutes,
                    bool credit, const std::string& pair, bool recalc) {
  tBewertungsEintrag line;
  line.DayIndex = day.Index;
  line.Date = day.Date;
  // The end is the size of the amount without its sign, while the durations below keep the sign:
  // -90 gives an end at 90 minutes and a DurationMin of -90. The cap of 3,000,000 minutes is
  // 50,000 hours, which still fits the 16 bits the line key has for an hour.
  line.Range.End.SetMinutes(std::min(std::abs(minutes), 3'000'000));
  line.Range.DurationMin = minutes;
  line.Range.DurationSec = minutes * 60;
  line.WageType = wageType;
  line.Internal = true;
  line.Account = static_cast<std::uint8_t>(account);
  line.Credit = credit;
  line.Debit = !credit;
  line.PairWageType = pair;
  line.Recalc = recalc;
  // Needs the final Range and must precede Insert, because the list sorts by Key.
  line.MakeKey();
  day.Lines.Insert(std::move(line));
}

// Maps the kind stored in the exception to a booking kind: 0 and 1 are the two fixed cases, higher
// values are shifted down by 2, so 5 becomes 3. The caller passes only values below 12, which
// keeps the shifted result between 0 and 9.
std::uint8_t SimulatedKind(std::uint8_t simKind) {
  if (simKind == 0) return kBuchungKommen;
  if (simKind == 1) return kBuchungGehen;
  return static_cast<std::uint8_t>(simKind - 2);
}

}  // namespace

void ExceptionBreak(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart attendance = WageTypeOf(result, kLA_Anwesenheit);
  const tLohnart deviating = WageTypeOf(result, kLA_PauseAusnahme);
  ForEachExceptionDay(result, 1, Window::Slots, [&](const tAusnahme& e, tErgebnis_Tag& day) {
    tObTime t;
    // If no start time can be found the day stays as it is, without the mark set below.
    if (!TimeAtAttendance(day.Lines, e.alt_PauseAb, t)) return;
    day.HasDeviatingBreak = true;
    tObTimeRange window;
    window.Start = t;  // hours past 23 stay: the window lies on the next day
    // A negative alt_Pause counts as 0 and gives an empty window. A value of 30 puts the end 1800
    // seconds after the start.
    window.End.SetSeconds(t.GetSeconds() + std::max(e.alt_Pause, 0) * 60);
    Relabel(day.Lines, window, attendance, 1.0, 0, 0, deviating);
  });
}

void ExceptionDepartment(tErgebnis_PZE_Vorstufe& result) {
  ForEachExceptionDay(result, 2, Window::Slots,
                      [](const tAusnahme& e, tErgebnis_Tag& day) { day.Department = e.alt_Abteilung; });
}

void ExceptionCalendar(tErgebnis_PZE_Vorstufe& result) {
  ForEachExceptionDay(result, 3, Window::Slots,
                      [](const tAusnahme& e, tErgebnis_Tag& day) { day.CalendarID = e.alt_Kalender; });
}

void ExceptionJobDescr(tErgebnis_PZE_Vorstufe& result) {
  ForEachExceptionDay(result, 5, Window::Slots, [](const tAusnahme&, tErgebnis_Tag& day) {
    // No field of the exception is read: its presence on the day is enough to clear all three
    // entries.
    for (int j = 1; j <= 3; ++j) day.JobDescr[j] = 0;
  });
}

// Books manual changes of time accounts: kind 6 is a credit, 7 a debit and 8 a transfer. The run
// calls it once for each kind, in that order.
void ExceptionAccountChanges(tErgebnis_PZE_Vorstufe& result, std::uint8_t kind) {
  if (kind < 6 || kind > 8) return;
  // The accounts and the pair wage type, converted once per exception.
  const tAusnahme* looked = nullptr;
  std::int32_t source = 0;
  std::int32_t dest = 0;
  std::string pair;
  ForEachExceptionDay(result, kind, Window::Range, [&](const tAusnahme& e, tErgebnis_Tag& day) {
    // All days of one exception come in a row, so comparing the address is enough to repeat the
    // lookups only when the next exception begins.
    if (looked != &e) {
      looked = &e;
      source = kind == 6 ? 0 : GetMitZeitkontoNummerByRecNo(e.AccChg_Source);
      dest = kind == 7 ? 0 : GetMitZeitkontoNummerByRecNo(e.AccChg_Dest);
      pair = GetLohnartNummerByRecNo(e.AccChg_LA);
    }
    // Checks just the accounts the kind uses; the unused side is 0 and ignored. A transfer needs
    // both, so it is never booked on one side only.
    if ((kind != 6 && !tErgebnis_PZE::IsValidAccount(source)) || (kind != 7 && !tErgebnis_PZE::IsValidAccount(dest))) {
      return;
    }
    if (kind == 6) {
      AddAccountLine(day, kPlusLA[dest], dest, e.AccChg_Amount, true, pair, e.AccChg_Recalc);
    } else if (kind == 7) {
      AddAccountLine(day, kMinusLA[source], source, e.AccChg_Amount, false, pair, e.AccChg_Recalc);
      // Counts debits of kind 7 only; the debit side of a transfer is left out of this total.
      result.ManualDebits[source] += e.AccChg_Amount;
    } else {
      // A transfer becomes two lines with the same amount: 60 minutes from account 2 to 5 give a
      // debit line on 2 and a credit line on 5. Only the debit line carries the pair wage type,
      // and neither is marked for recalculation.
      AddAccountLine(day, kMinusLA[source], source, e.AccChg_Amount, false, pair, false);
      AddAccountLine(day, kPlusLA[dest], dest, e.AccChg_Amount, true, "", false);
    }
  });
}

void ExceptionAccountsOff(tErgebnis_PZE_Vorstufe& result) {
  // The three columns hold RecNos of the employee's account rows
  // (tbl_mit_zkto), as the schema describes them, not account numbers:
  // each is turned into its account's number.
  ForEachExceptionDay(result, 9, Window::Slots, [](const tAusnahme& e, tErgebnis_Tag& day) {
    int position = 1;
    for (const std::int32_t ref : {e.Account1_Off, e.Account2_Off, e.Account3_Off}) {
      // The position moves on only for a filled reference, so the entries close up: with 0, 17, 0
      // the account of row 17 lands in entry 1.
      if (ref != 0) day.AccountsOff[position++] = GetMitZeitkontoNummerByRecNo(ref);
    }
  });
}

void ExceptionGeneratedTimes(tErgebnis_PZE_Vorstufe& result) {
  ForEachExceptionDay(result, 10, Window::Slots, [](const tAusnahme& e, tErgebnis_Tag& day) {
    day.AllowBefore = e.Gen_TBegin;
    day.AllowAfter = e.Gen_TEnd;
  });
}

void ExceptionSurchargeMarks(tErgebnis_PZE_Vorstufe& result) {
  ForEachExceptionDay(result, 10, Window::Slots, [](const tAusnahme& e, tErgebnis_Tag& day) {
    for (TZeitAbschnitt& s : day.Sections) {
      // Only ends that are set get the new origin, and HasSurcharge is raised only when at least
      // one end was marked.
      if (e.Gen_BewBegin && s.Start.IsSet) {
        s.Start.Origin = kOriginSurchargeByException;
        day.HasSurcharge = true;
      }
      if (e.Gen_BewEnd && s.End.IsSet) {
        s.End.Origin = kOriginSurchargeByException;
        day.HasSurcharge = true;
      }
    }
  });
}

// Called twice per run, before and after the real bookings are loaded. Exceptions without Sim_Anw1
// and Sim_Anw2 act in the first pass, those with either flag in the second, since their conditions
// compare with real bookings.
void ExceptionSimulatedBookings(tErgebnis_PZE_Vorstufe& result, bool afterBookings) {
  static constexpr std::array<std::uint8_t, 32> kRealKinds = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, kBuchungGehen, kBuchungKommen};
  static constexpr std::array<std::uint8_t, 1> kSkipSimulated = {kOriginSimulated};
  ForEachExceptionDay(result, 11, Window::Slots, [&](const tAusnahme& e, tErgebnis_Tag& day) {
    if (!afterBookings && (e.Sim_Anw1 || e.Sim_Anw2)) return;
    if (!e.SimTag(day.Weekday)) return;
    if (!e.Sim_Fe && day.CalendarKind == 0) return;  // a legal holiday
    std::unique_ptr<db::Query> absences;
    // An absence found on the day suppresses all four simulated bookings of the exception.
    if (OpenAbwesenheitenByDate(result.Employee.RecNo, day.Date, e.Sim_HalbTage, absences)) return;
    const tObTime times[4] = {e.Sim_Time1, e.Sim_Time2, e.Sim_Time3, e.Sim_Time4};
    const std::uint8_t kinds[4] = {e.Sim_Kind1, e.Sim_Kind2, e.Sim_Kind3, e.Sim_Kind4};
    for (int i = 0; i < 4; ++i) {
      // Such an entry creates no booking; the other entries of the exception are still looked at.
      if (kinds[i] >= 12) continue;
      if (afterBookings) {
        const bool noRealBooking = e.Sim_Anw1 && !HasBookingOfKinds(day.Sections, kRealKinds, kSkipSimulated);
        const bool awayFromReal = e.Sim_Anw2 && !IsTimeNearSection(day.Sections, times[i], 30, kSkipSimulated);
        // One fulfilled condition is enough. An exception with neither flag always ends here in
        // the second pass, so it is not booked twice.
        if (!noRealBooking && !awayFromReal) continue;
      }
      tZeitbuchung_PZE booking;
      booking.MitID = result.Employee.RecNo;
      booking.Datum = day.Date;
      booking.Zeit = times[i];
      booking.Art = SimulatedKind(kinds[i]);
      booking.Herkunft = kOriginSimulated;
      AddBookingToDay(day, booking, true);
    }
  });
}

void ExceptionExtraNet(tErgebnis_PZE_Vorstufe& result) {
  ForEachExceptionDay(result, 12, Window::Slots, [&](const tAusnahme& e, tErgebnis_Tag& day) {
    day.ExtraNet = e.add_NettoZeit;
    day.NetTime += e.add_NettoZeit;
    // The day's own net time grows in any case, but the total of the run takes only counted days.
    if (result.IsCountedDay(day.Index)) result.ExtraNetTotal += e.add_NettoZeit;
  });
}

void ExceptionValuedTime(tErgebnis_PZE_Vorstufe& result) {
  const tAusnahme* looked = nullptr;
  tLohnart wageType;
  ForEachExceptionDay(result, 14, Window::Range, [&](const tAusnahme& e, tErgebnis_Tag& day) {
    if (looked != &e) {  // once per exception
      looked = &e;
      wageType = WageTypeOf(result, GetLohnartNummerByRecNo(e.add_BewLA));
    }
    // Without a wage type there is nothing to book on: neither a sum under
    // an empty number nor a line.
    if (wageType.Nummer.empty()) return;
    // The sign goes into both the sum and the line: 45 minutes with add_BewDecr set are booked as
    // -45.
    const std::int32_t minutes = e.add_BewDecr ? -e.add_BewZeit : e.add_BewZeit;
    // The step table runs this after the wage-type sums are built, so the amount is added to the
    // sum here as well as to the day's lines.
    AddWageTypeSum(result.WageTypeSums, wageType.Nummer, 0, minutes);
    AddOffDayLine(day.Lines, day.Index, day.Date, 1, minutes, 0, wageType);
  });
}

void ExceptionFixedBalance(tErgebnis_PZE_Vorstufe& result) {
  ForEachExceptionDay(result, 17, Window::Range, [](const tAusnahme& e, tErgebnis_Tag& day) {
    const std::int32_t account = GetMitZeitkontoNummerByRecNo(e.AccChg_Dest);
    if (!tErgebnis_PZE::IsValidAccount(account)) return;
    // The separate flag tells a fixed balance of 0 from a day without a fixed balance.
    day.AccountFixed[account] = true;
    day.AccountFixedValue[account] = e.AccChg_Amount;
  });
}

}  // namespace kalvex
