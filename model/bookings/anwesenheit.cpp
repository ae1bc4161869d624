/*
 * Answers from the database on how many days of a range an employee was employed, and what his
 * presence state is on one day. GetBeschZeitraeume walks the employment periods and lets
 * EmploymentOverlap cut each to the range; IsMitarbeiterBeschaeftigt reduces its count to yes or
 * no. GetAnwesenheitsStatus asks the clock bookings first and turns to the absences only when they
 * leave the state open.
 */
#include "model/bookings/anwesenheit.h"

#include <exception>
#include <memory>

#include "model/settings/basic_settings.h"
#include "common/rules/reasons.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/presence_rules.h"
#include "model/master/mitarbeiter.h"
#include "model/master/mitarbeiter_table.h"
#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "model/access/reader_helpers.h"
#include "model/bookings/zeitbuchung.h"
#include "model/bookings/zeitbuchung_io.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

std::int32_t GetBeschZeitraeume(std::int32_t mitID, const tObDateRange& range, TObDateRange_List* list,
                                db::Database* db, bool skipProvisional) {
  // Without a list the answer is 0 even for an employed person, so a caller that wants only the
  // count still has to pass one.
  if (mitID == 0 || list == nullptr) return 0;
  std::int32_t days = 0;
  try {
    db::Database& database = ModelDatabase(db);
    if (BasicSettings.EmpTwoStep && skipProvisional && IsMitarbeiterProvisory(mitID, &database)) {
      return 0;
    }
    db::Query q(database);
    q.Add("SELECT * FROM tbl_mit_bzeiten");
    q.Add(" WHERE MitID = :MitID");
    q.ParamByName("MitID") = mitID;
    OpenForEmployee(q, mitID);
    for (; !q.Eof(); q.Next()) {
      tMitBeschZeitraum zeitraum;
      ReadDate(q, "Eintritt", zeitraum.Eintritt);
      ReadDate(q, "Austritt", zeitraum.Austritt);
      auto entry = std::make_unique<TObDateRange_ListEntry>();
      const std::int32_t overlap = EmploymentOverlap(zeitraum.Eintritt, zeitraum.Austritt, range, *entry);
      if (overlap <= 0) continue;
      days += overlap;
      entry->MakeKey();
      list->InsertOrFree(std::move(entry));  // the same span twice enters once but counts each time
    }
  } catch (const std::exception& e) {
    // A failed read ends the walk: the days counted so far stand as the employment of the range.
    LogFailureByResult("GetBeschZeitraeume", e);
  }
  return days;
}

bool IsMitarbeiterBeschaeftigt(std::int32_t mitID, const tObDateRange& range, db::Database* db,
                               bool skipProvisional) {
  TObDateRange_List list(10, 5);
  return GetBeschZeitraeume(mitID, range, &list, db, skipProvisional) > 0;
}

std::int32_t GetAnwesenheitsStatus(std::int32_t mitID, const tObDate& datum, std::string& text, db::Database* db) {
  std::int32_t state = asKeineInformationen;
  tObDateRange day;
  day.From = datum;
  day.To = datum;
  std::unique_ptr<db::Query> bookings;
  if (OpenZeitbuchungenPZE(mitID, day, bookings, db) && !bookings->IsEmpty()) {
    bookings->Last();  // the latest booking of the day
    tZeitbuchung_PZE last;
    if (ReadZeitbuchungPZEFromDataSet(*bookings, last)) {
      // A 0 means that the booking decides nothing: state keeps its starting value and the
      // absences get their turn below.
      if (const std::int32_t decided = PresenceOfLastBooking(last.Art); decided != 0) state = decided;
    }
    // A deciding booking skips the absence reader, which otherwise sets text, so a text left over
    // from the caller has to go here.
    text.clear();
  }
  bookings.reset();
  if (state == asKeineInformationen) {
    const std::int32_t kategorie = GetAbwesenheitArtByDate(mitID, datum, text, 255, db);
    // A kategorie of -1 means that no absence covers the day; 0 is a real category and must pass
    // this test.
    if (kategorie >= 0) state = PresenceOfAbsenceCategory(kategorie);
  }
  return state;
}

}  // namespace kalvex
