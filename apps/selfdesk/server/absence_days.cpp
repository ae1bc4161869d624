/*
 * Turns an absence into the number of days it books. CalcRequestDays resolves a personnel number
 * to an employee, fills the caller's absence and hands it to CalcAbwesenheitTage, which reads the
 * reason and the employee and picks one of three counts. The count by evaluation calls a function
 * held in process-wide state, so SetEvaluationDayCount has to run before the first such count. The
 * options are read afresh on each call, so a changed option applies to the next count.
 */
#include "apps/selfdesk/server/absence_days.h"

#include <exception>
#include <stdexcept>

#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "model/settings/global_options.h"
#include "model/access/model_database.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/bookings/pze_writers.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/kalender.h"
#include "model/roster/kalender_io.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

namespace {

// Built on first use, so registration does not depend on the order of static initialisation. No
// lock guards it: register before worker threads start counting.
EvaluationDayCount& Evaluator() {
  static EvaluationDayCount count;
  return count;
}

constexpr std::int32_t kKalUrlaubssperre = 5;

// The Opt_89 test comes last because it overrides both option choices. A reason kind outside 0 to
// 5 is never evaluated.
bool UsesEvaluation(const tFehlgrund& reason, const tMitarbeiter& m) {
  bool evaluate = false;
  switch (reason.Art) {
    case 0: case 2: case 3: case 4: evaluate = GlobalOptions.Opt_32; break;
    case 1: case 5: evaluate = GlobalOptions.Opt_33; break;
    default: break;
  }
  if (m.ATab_Valid && GlobalOptions.Opt_89) evaluate = false;
  return evaluate;
}

double CountByEvaluation(const tAbwesenheit& absence, bool simulate, db::Database& db) {
  const EvaluationDayCount& count = Evaluator();
  if (!count) throw std::runtime_error("no attendance evaluation to count the absence days");
  // The lower bound of 0 turns a stopped run's -1 into no days.
  if (!simulate) return std::max(0.0, count(absence, db));
  // The simulated absence is never kept: the scope ends without a commit.
  db::Transaction simulation(db);
  // A separate row, so the marker comment and whatever the insert changes stay out of the caller's
  // absence.
  tAbwesenheit copy;
  copy.MitID = absence.MitID;
  copy.Zeitraum = absence.Zeitraum;
  copy.Art = absence.Art;
  copy.Tage = absence.Tage;
  copy.Kommentar = "<Simulation>";
  InsertAbwesenheit(copy, absence.MitID, &db);  // a failed insert does not stop the count
  const double days = count(absence, db);
  simulation.Rollback();
  return std::max(0.0, days);
}

// Whether the weekday (0 Sunday .. 6 Saturday) never counts.
bool FreeWeekday(const tMitarbeiter& m, int weekday) {
  if (m.ATab_Valid) {
    // Sunday comes first to match the weekday index: 1 reads ATab_Mo.
    const bool work[7] = {m.ATab_So, m.ATab_Mo, m.ATab_Di, m.ATab_Mi, m.ATab_Do, m.ATab_Fr, m.ATab_Sa};
    return !work[weekday];
  }
  return weekday == 0 || (weekday == 6 && !GlobalOptions.Opt_09);
}

// Both ends of the range count. Friday to Monday without calendar entries, own work days or Opt_09
// gives 2: Saturday and Sunday are skipped before the calendar is read, so an entry there cannot
// add a day.
double CountWorkDays(const tAbwesenheit& absence, const tMitarbeiter& m, db::Database& db) {
  const tObDateRange& r = absence.Zeitraum;
  if (r.To.IsNull() || r.From.Compare(r.To) == kDateLater) return 0;
  double days = 0;
  for (tObDate day = r.From; day.Compare(r.To) != kDateLater; day.NextDay()) {
    if (FreeWeekday(m, day.GetDayOfWeek())) continue;
    tBetrKalEntry entry;
    // The calendar is looked up for each day, since the employee's calendar ID depends on the
    // date.
    const std::int32_t kind = GetKalEntryByDate(m.GetKalIDbyDate(day), day, entry, &db);
    if (kind < 0 || kind == kKalUrlaubssperre) ++days;
  }
  return days;
}

}  // namespace

void SetEvaluationDayCount(EvaluationDayCount count) { Evaluator() = std::move(count); }

double CalcAbwesenheitTage(const tAbwesenheit& absence, bool simulate, db::Database* database) {
  if (!absence.Zeitraum.IsValid()) return 0;
  db::Database& db = ModelDatabase(database);
  tFehlgrund reason;
  tMitarbeiter m;
  if (!ReadFehlgrundByNummer(reason, absence.Art, &db) || !ReadMitarbeiter(m, absence.MitID, &db)) return 0;
  if (UsesEvaluation(reason, m)) return CountByEvaluation(absence, simulate, db);
  // Reached for kinds 1 and 5 only when the evaluation was not chosen, so Opt_33 normally wins
  // over Opt_10.
  if (GlobalOptions.Opt_10 && (reason.Art == 1 || reason.Art == 5)) return absence.Zeitraum.GetDayCount();
  return CountWorkDays(absence, m, db);
}

int CalcRequestDays(const std::string& persNr, std::int32_t kind, tAbwesenheit& absence, TDateTime dtv,
                    TDateTime dtb) {
  tObDateRange range;
  range.From.SetDateTime(dtv);
  range.To.SetDateTime(dtb);
  // 400 days pass, 401 are refused. An invalid range is let through here and ends as 0 days with
  // kResOk if the employee exists.
  if (range.IsValid() && range.GetDayCount() > kMaxCountDays) return kResInvalid;
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;
  // Filled before the count: after kResNotPrepared the absence already holds employee, range and
  // kind, while Tage keeps its old value.
  absence.MitID = mitID;
  absence.Zeitraum = range;
  absence.Art = kind;
  absence.Status = 0;
  try {
    absence.Tage = CalcAbwesenheitTage(absence, GlobalOptions.Opt_37, &db.Get());
  } catch (const std::exception& e) {
    // "calcdays" answers a count that failed with 5; the approval lets the same error end its call.
    LogFailureByResult("CalcRequestDays", e);
    return kResNotPrepared;
  }
  return kResOk;
}

}  // namespace kalvex::selfdesk
