#include "tests/support/work_week_rows.h"

#include <string>

#include "model/roster/mitprofil.h"
#include "platform/db/query.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

namespace {

std::int32_t WeekRuleRecNo(db::Database& db) {
  db::Query q(db);
  q.SetSQL("SELECT RecNo FROM tbl_wochprofil WHERE Nummer = 1");
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t DayRule(db::Database& db, std::int32_t nummer, const WorkWeek* week) {
  const std::int32_t z = Insert(db, "tbl_zeitprofil", {{"Nummer", "Z" + std::to_string(nummer)}});
  const std::int32_t p = Insert(db, "tbl_pausprofil", {{"Nummer", "P" + std::to_string(nummer)}});
  const std::int32_t b = Insert(db, "tbl_bewprofil", {{"Nummer", "B" + std::to_string(nummer)}});
  if (week != nullptr) {
    Insert(db, "tbl_zeitprof_entry", {{"ProfID", z},
                                      {"Typ", 1},
                                      {"Normal", true},
                                      {"Von", TimeValue(week->fromHour, 0)},
                                      {"Bis", TimeValue(week->toHour, 0)}});
    if (week->breakHour != 0) {
      Insert(db, "tbl_pausprof_entry", {{"ProfID", p},
                                        {"pTyp", 1},
                                        {"zTyp", 1},
                                        {"Normal", true},
                                        {"Von", TimeValue(week->breakHour, 0)},
                                        {"Bis", TimeValue(week->breakHour, 30)}});
    }
  }
  return Insert(db, "tbl_tagprofil", {{"Nummer", nummer},
                                      {"Bezeichnung", "Tag " + std::to_string(nummer)},
                                      {"ZProfID", z},
                                      {"PProfID", p},
                                      {"BProfID", b}});
}

}  // namespace

std::int32_t InsertWorkWeek(db::Database& db, std::int32_t mitID, const tObDate& from, const WorkWeek& week) {
  std::int32_t weekRule = WeekRuleRecNo(db);
  if (weekRule == 0) {
    const std::int32_t work = DayRule(db, 1, &week);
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
  Insert(db, "tbl_mit_profile", {{"MitID", mitID},
                                 {"Profil_Art", kProfilArtWochenregel},
                                 {"Profil_ID", weekRule},
                                 {"Von", Value::Date(from.GetDateTime())}});
  return weekRule;
}

void InsertClockBooking(db::Database& db, std::int32_t mitID, const tObDate& day, int hour, int minute, char kind) {
  Insert(db, "tbl_zeit_pze", {{"MitID", mitID},
                              {"Datum", Value::Date(day.GetDateTime())},
                              {"Zeit", TimeValue(hour, minute)},
                              {"Art", static_cast<std::int32_t>(kind)},
                              {"Status", 0}});
}

}  // namespace kalvex::testing
