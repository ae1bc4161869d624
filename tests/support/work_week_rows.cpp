/*
 * Writes the rule and booking rows that an attendance test needs, parents before children, because
 * each child row carries the RecNo its parent's insert returned. InsertWorkWeek looks for week
 * rule 1 first and builds the day rules through DayRule and InsertDayRule only when it is absent,
 * then assigns the rule to the employee. Clock bookings take their columns from ClockBookingRow,
 * whether inserted singly or in bulk.
 */
#include "tests/support/work_week_rows.h"

#include <string>
#include <vector>

#include "model/roster/mitprofil.h"
#include "platform/db/query.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

namespace {

// Answers 0 when there is no week rule 1 yet, which tells InsertWorkWeek to create it.
std::int32_t WeekRuleRecNo(db::Database& db) {
  db::Query q(db);
  q.SetSQL("SELECT RecNo FROM tbl_wochprofil WHERE Nummer = 1");
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

// A null week still gets its three profiles, just without entries, so the day rule's references
// are filled.
std::int32_t DayRule(db::Database& db, std::int32_t nummer, const WorkWeek* week) {
  std::vector<Columns> sections, breaks;
  if (week != nullptr) {
    sections.push_back({{"Typ", 1},
                        {"Normal", true},
                        {"Von", TimeValue(week->fromHour, 0)},
                        {"Bis", TimeValue(week->toHour, 0)}});
    // Hour 0 means no break, so none can start at midnight; 12 gives 12:00 to 12:30.
    if (week->breakHour != 0) {
      breaks.push_back({{"pTyp", 1},
                        {"zTyp", 1},
                        {"Normal", true},
                        {"Von", TimeValue(week->breakHour, 0)},
                        {"Bis", TimeValue(week->breakHour, 30)}});
    }
  }
  return InsertDayRule(db, nummer, {}, sections, breaks);
}

}  // namespace

// Number 2 gives profiles Z2, P2 and B2. Callers must leave out Nummer and ProfID: they are
// appended here, and a second mention would name the column twice in the INSERT.
std::int32_t InsertDayRule(db::Database& db, std::int32_t nummer, const Columns& zeitprofil,
                           const std::vector<Columns>& sections, const std::vector<Columns>& breaks,
                           const Columns& bewprofil, const std::vector<Columns>& values) {
  const std::string n = std::to_string(nummer);
  Columns z = zeitprofil;
  z.emplace_back("Nummer", "Z" + n);
  const std::int32_t zID = Insert(db, "tbl_zeitprofil", z);
  for (Columns e : sections) {
    e.emplace_back("ProfID", zID);
    Insert(db, "tbl_zeitprof_entry", e);
  }
  const std::int32_t pID = Insert(db, "tbl_pausprofil", {{"Nummer", "P" + n}});
  for (Columns e : breaks) {
    e.emplace_back("ProfID", pID);
    Insert(db, "tbl_pausprof_entry", e);
  }
  Columns b = bewprofil;
  b.emplace_back("Nummer", "B" + n);
  const std::int32_t bID = Insert(db, "tbl_bewprofil", b);
  for (Columns e : values) {
    e.emplace_back("ProfID", bID);
    Insert(db, "tbl_bewprof_entry", e);
  }
  return Insert(db, "tbl_tagprofil", {{"Nummer", nummer},
                                      {"Bezeichnung", "Tag " + n},
                                      {"ZProfID", zID},
                                      {"PProfID", pID},
                                      {"BProfID", bID}});
}

// An existing week rule 1 is reused and `week` ignored: after a first call with 8 to 16, a second
// with 6 to 14 still assigns 8 to 16.
std::int32_t InsertWorkWeek(db::Database& db, std::int32_t mitID, const tObDate& from, const WorkWeek& week) {
  std::int32_t weekRule = WeekRuleRecNo(db);
  if (weekRule == 0) {
    const std::int32_t work = DayRule(db, 1, &week);
    // With everyDay the weekend shares day rule 1, and day rule 2 is not created.
    const std::int32_t free = week.everyDay ? work : DayRule(db, 2, nullptr);
    weekRule = Insert(db, "tbl_wochprofil", {{"Nummer", 1},
                                             {"Bezeichnung", "Woche 1"},
                                             {"Sonntag", free},
                                             {"Montag", work},
                                             {"Dienstag", work},
                                             {"Mittwoch", work},
                                             {"Donnerstag", work},
                                             {"Freitag", work},
                                             {"Samstag", free}});
  }
  // Runs on every call, so repeating it for one employee adds another assignment.
  Insert(db, "tbl_mit_profile", {{"MitID", mitID},
                                 {"Profil_Art", kProfilArtWochenregel},
                                 {"Profil_ID", weekRule},
                                 {"Von", Value::Date(from.GetDateTime())}});
  return weekRule;
}

Columns ClockBookingRow(std::int32_t mitID, const tObDate& day, const tObTime& time, std::int32_t kind,
                        std::int32_t status) {
  return {{"MitID", mitID},
          {"Datum", Value::Date(day.GetDateTime())},
          {"Zeit", TimeValue(time.Hour, time.Minute, time.Second)},
          {"Art", kind},
          {"Status", status}};
}

void InsertClockBooking(db::Database& db, std::int32_t mitID, const tObDate& day, const tObTime& time,
                        std::int32_t kind, std::int32_t status) {
  Insert(db, "tbl_zeit_pze", ClockBookingRow(mitID, day, time, kind, status));
}

// The character's code is stored: 'K' becomes 75, and '5' would become 53, so numeric kinds need
// the other overload.
void InsertClockBooking(db::Database& db, std::int32_t mitID, const tObDate& day, int hour, int minute, char kind) {
  InsertClockBooking(db, mitID, day, T(hour, minute), static_cast<std::int32_t>(kind));
}

}  // namespace kalvex::testing
