#include "apps/selfdesk/server/evaluation_day_count.h"

#include <memory>

#include "apps/selfdesk/server/absence_days.h"
#include "engine/attendance/evaluation_run.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/db/main_database.h"

namespace kalvex::selfdesk {

double EvaluationWorkingDays(const tAbwesenheit& absence, db::Database& db) {
  // The evaluation reads through the thread's main database; the count's
  // connection is the one whose transaction holds the simulated absence.
  db::ThreadMainDatabaseScope scope(db);
  tMitarbeiter employee;
  if (!ReadMitarbeiter(employee, absence.MitID, &db)) return -1;
  std::unique_ptr<tErgebnis_PZE> result;
  CalcErgebnisPZE(employee, absence.Zeitraum, /*FehlVerrechnen=*/false, /*MitTagesLA=*/false,
                  /*MitAbschluss=*/false, /*AbschlussAlsLA=*/false, /*Reserve=*/false, /*OffenBisJetzt=*/false,
                  /*NurTageszaehlung=*/true, result);
  if (!result || result->Stopped) return -1;
  return result->WorkingDayCount;
}

void RegisterEvaluationDayCount() { SetEvaluationDayCount(EvaluationWorkingDays); }

}  // namespace kalvex::selfdesk
