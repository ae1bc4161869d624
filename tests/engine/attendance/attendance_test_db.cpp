/*
 * Gives attendance tests a database with the needed tables, the process state the calculation
 * expects, and helpers that insert master data and read results. SetUp makes the test's data
 * database the thread's main database and resets the global options; TearDown closes the caches
 * before it takes that database away again. The helpers return the key of the inserted row, or for
 * an employee the record read back, so that a test can build up rules and plans and attach them to
 * a person. Results are shown as clock times or summed as minutes per wage type.
 */
#include "tests/engine/attendance/attendance_test_db.h"

#include <cstdio>

#include "common/base/global_state.h"
#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/rule_lists.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/lookups/gehtgrund_cache.h"
#include "model/lookups/lohnart_cache.h"
#include "model/master/jobdescr.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/ausnahme_io.h"
#include "model/roster/kalender_io.h"
#include "platform/db/main_database.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

namespace {

// Hours are not wrapped at 24, so a position on the next day stays recognisable: 108000 gives
// "30:00". Seconds are dropped, not rounded: 43199 gives "11:59".
std::string Clock(std::int32_t seconds) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", seconds / 3600, seconds / 60 % 60);
  return buffer;
}

}  // namespace

std::vector<std::string> LineTimes(const tErgebnis_Tag& day, const std::string& wageType) {
  std::vector<std::string> out;
  for (const tBewertungsEintrag& line : day.Lines) {
    // Empty lines are left out, so a test does not have to list lines without any duration.
    if (line.WageType != wageType || !IsNonEmptyLine(line)) continue;
    out.push_back(Clock(LineStartPosition(line)) + "-" + Clock(LineEndPosition(line)));
  }
  return out;
}

// Takes the database as a parameter, so a test with another setup can create the same tables. A
// statement on a table that is not listed fails, so a calculation that starts to use a further
// table needs it added here.
void CreateAttendanceTables(db::Database& db) {
  CreateSchemaTables(
      db, {"tbl_mit",          "tbl_mit_zkto",     "tbl_mit_bzeiten",    "tbl_abt",           "tbl_lohnart",
           "tbl_la_job",       "tbl_stamm_jobdescr", "tbl_stamm_zkto",   "tbl_stamm_fstufe",  "tbl_stamm_dcntdescr",
           "tbl_stamm_gehtgr", "tbl_stamm_fehlgr", "tbl_bkal_entry",     "tbl_zmsimple",      "tbl_zmsimple_entry",
           "tbl_zeitprofil",   "tbl_zeitprof_entry", "tbl_pausprofil",   "tbl_pausprof_entry", "tbl_bewprofil",
           "tbl_bewprof_entry", "tbl_tagprofil",   "tbl_wochprofil",     "tbl_schichtplan",   "tbl_sp_woche",
           "tbl_mit_profile",  "tbl_ausnahme",     "tbl_einsatz",        "tbl_zeit_pze",      "tbl_abwesenheit",
           "tbl_mar",          "tbl_mar_zkto",     "tbl_mar_ukto",       "tbl_mar_dcnt"});
}

namespace {

// Fits the function to the form StartWithTables takes, which passes the set of databases; of these
// the data database alone gets tables.
void CreateStartTables(TestDatabases& dbs) { CreateAttendanceTables(dbs.data); }

}  // namespace

// The table function is handed over before the base's SetUp runs, and the globals are set after
// it, once the data database can be used.
void AttendanceDbTest::SetUp() {
  StartWithTables(&CreateStartTables);
  DbTest::SetUp();
  // After a skip the lines below must not touch Data() or publish a database to the thread.
  if (IsSkipped()) return;
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
  // Options are process-wide, so a test starts from default values whatever ran before it.
  GlobalOptions = tGlobalOptions{};
  GlobalSettings = tGlobalSettings{};
}

void AttendanceDbTest::TearDown() {
  // The caches are closed while the main database is still set. They outlast a single test, so
  // rows left in them would otherwise be found by the next test, whose database has other contents
  // under the same keys.
  CloseCalcCaches();
  CloseLohnartCache();
  CloseJobDescrCache();
  CloseGehtgrundCache();
  CloseFehlgrundCache();
  CloseAbwesenheitCache();
  CloseAusnahmeCache();
  CloseKalenderCache();
  GlobalOptions = tGlobalOptions{};
  GlobalSettings = tGlobalSettings{};
  DBConnected = false;
  // The thread's pointer is cleared and the second session released before the base's TearDown, so
  // that neither refers to a database that is already gone.
  db::SetThreadMainDatabase(nullptr);
  otherProgram_.reset();
  DbTest::TearDown();
}

db::Database& AttendanceDbTest::OtherProgram() {
  // The session is created at the first call and kept until TearDown, so tests that do not play a
  // second program pay nothing for it. Being separate from Data(), it sees changes once they are
  // committed.
  if (!otherProgram_) otherProgram_ = NewSession();
  return otherProgram_->OpenDatabase(Alias("kalvex_data"));
}

void AttendanceDbTest::Exec(const std::string& sql) { Data().ExecSQL(sql); }

tMitarbeiter AttendanceDbTest::Employee(const tObDate& from, const tObDate& to, Columns columns) {
  // Looks for the name in the first column alone. A test that passes its own Nachname must put it
  // first, or the column would be added a second time.
  if (columns.empty() || columns.front().first != "Nachname") columns.emplace_back("Nachname", "Huber");
  const std::int32_t mit = Insert("tbl_mit", columns);
  Columns period = {{"MitID", mit}, {"Eintritt", Value::Date(from.GetDateTime())}};
  // Without a leaving date the column is left out of the insert, so the employment period has no
  // end.
  if (!to.IsNull()) period.emplace_back("Austritt", Value::Date(to.GetDateTime()));
  Insert("tbl_mit_bzeiten", period);
  tMitarbeiter m;
  // The employee is loaded through the program's own reader, so the test works with the record a
  // program would have, the employment period just inserted included.
  ReadMitarbeiter(m, mit);
  return m;
}

std::int32_t AttendanceDbTest::DayRule(std::int32_t nummer, const tObTime& from, const tObTime& to,
                                       const Columns& zeitprofil) {
  return DayRuleIn(Data(), nummer, from, to, zeitprofil);
}

std::int32_t AttendanceDbTest::DayRuleIn(db::Database& db, std::int32_t nummer, const tObTime& from, const tObTime& to,
                                         const Columns& zeitprofil) {
  std::vector<Columns> sections;
  // Two zero times mean a rule without any section. One zero is still a time: 22:00 to 00:00 gives
  // a section that ends at midnight.
  if (!from.IsZero() || !to.IsZero()) {
    sections.push_back({{"Typ", 1},
                        {"Normal", true},
                        {"Von", TimeValue(from.Hour, from.Minute)},
                        {"Bis", TimeValue(to.Hour, to.Minute)}});
  }
  return InsertDayRule(db, nummer, zeitprofil, sections, {});
}

// The array starts with Sunday, not Monday: {0, 5, 5, 5, 5, 5, 0} puts 5 into Montag to Freitag
// and 0 into Sonntag and Samstag. The number, name and weekdays are appended to the given columns,
// so a caller must not pass those itself.
std::int32_t AttendanceDbTest::WeekRule(std::int32_t nummer, const std::array<std::int32_t, 7>& d, Columns columns) {
  columns.insert(columns.end(), {{"Nummer", nummer},
                                 {"Bezeichnung", "Woche " + std::to_string(nummer)},
                                 {"Sonntag", d[0]},
                                 {"Montag", d[1]},
                                 {"Dienstag", d[2]},
                                 {"Mittwoch", d[3]},
                                 {"Donnerstag", d[4]},
                                 {"Freitag", d[5]},
                                 {"Samstag", d[6]}});
  return Insert("tbl_wochprofil", columns);
}

std::int32_t AttendanceDbTest::ShiftPlan(std::int32_t nummer, Columns columns) {
  columns.insert(columns.end(), {{"Nummer", nummer}, {"Bezeichnung", "Plan " + std::to_string(nummer)}});
  return Insert("tbl_schichtplan", columns);
}

// Uses the same Sunday-first order as WeekRule, so one array can serve for both.
std::int32_t AttendanceDbTest::PlanWeek(std::int32_t plan, std::int32_t nr, const std::array<std::int32_t, 7>& d) {
  return Insert("tbl_sp_woche", {{"SPID", plan},
                                 {"WocheNr", nr},
                                 {"Sonntag", d[0]},
                                 {"Montag", d[1]},
                                 {"Dienstag", d[2]},
                                 {"Mittwoch", d[3]},
                                 {"Donnerstag", d[4]},
                                 {"Freitag", d[5]},
                                 {"Samstag", d[6]}});
}

// Inside tests of this class the plain name Profile means this method, as it hides the program's
// global of that name.
void AttendanceDbTest::Profile(std::int32_t mit, std::int32_t art, std::int32_t recNo, const tObDate& von,
                               Columns more) {
  more.insert(more.end(), {{"MitID", mit},
                           {"Profil_Art", art},
                           {"Profil_ID", recNo},
                           {"Von", DateValue(von.Day, von.Month, von.Year)}});
  Insert("tbl_mit_profile", more);
}

std::int32_t AttendanceDbTest::WageType(const std::string& nummer, Columns more) {
  more.insert(more.end(), {{"Nummer", nummer}, {"Bezeichnung", "LA " + nummer}});
  return Insert("tbl_lohnart", more);
}

// The wage type searched for has its number set and otherwise default values, so no row in
// tbl_lohnart is needed to sum up a day.
std::int32_t AttendanceDbTest::Minutes(const tErgebnis_Tag& day, const std::string& wageType) {
  tLohnart w;
  w.Nummer = wageType;
  return SumMinutes(day.Lines, w);
}

}  // namespace kalvex::testing
