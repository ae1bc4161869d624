/*
 * Builds a reproducible plant in a database: first the absence reasons, department and day and
 * week rules, then each employee with their absences and clock bookings week by week. The rows
 * refer to each other by the ids the inserts return, so the order of these steps matters. Bookings
 * collect in a buffer and go out a hundred to a statement, and the buffer must be emptied before
 * the one transaction commits. No random source is used; absences, jitter and trips are computed
 * from employee and date.
 */
#include "bench/engine/attendance/plant_history_fill.h"

#include <cstdint>
#include <string>

#include "model/master/mitarbeiter_table.h"
#include "model/roster/mitprofil.h"
#include "model/bookings/zeitbuchung.h"
#include "platform/db/query.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"
#include "tests/support/work_week_rows.h"

namespace kalvex::bench {

namespace {

using testing::D;
using testing::DateValue;
using testing::Insert;
using testing::TimeValue;

// Clock bookings written many rows to a statement: 2.4 million single
// INSERTs would be round trips, not data, on PostgreSQL. The columns are
// those a terminal writes.
class BookingWriter {
 public:
  explicit BookingWriter(db::Database& d) : d_(d), full_(d) { full_.SetSQL(Text(kRows)); }
  ~BookingWriter() = default;

  // The minutes count from midnight. The size is tested after each push, so the buffer never holds
  // more than kRows rows.
  void Add(std::int32_t mit, const tObDate& day, int minutes, std::int32_t art) {
    pending_.push_back({mit, day.GetDateTime(), minutes, art});
    if (pending_.size() == kRows) Flush();
  }

  // Must be called after the last Add, because the destructor does not write what is still
  // pending.
  void Flush() {
    if (pending_.empty()) return;
    db::Query partial(d_);
    // A full batch reuses the text set once in the constructor; only a shorter one builds its own.
    db::Query& q = pending_.size() == kRows ? full_ : partial;
    if (&q == &partial) q.SetSQL(Text(pending_.size()));
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const Row& r = pending_[i];
      const std::string n = std::to_string(i);
      q.SetParam("m" + n, r.mit).SetParam("d" + n, Value::Date(r.day));
      // 417 minutes become 6 hours and 57 minutes, 06:57.
      q.SetParam("z" + n, Value::Time(EncodeTime(r.minutes / 60, r.minutes % 60, 0, 0))).SetParam("a" + n, r.art);
    }
    q.ExecSQL();
    pending_.clear();
  }

 private:
  static constexpr std::size_t kRows = 100;
  struct Row {
    std::int32_t mit;
    TDateTime day;
    int minutes;
    std::int32_t art;
  };

  // Each row names four parameters, numbered as Flush binds them; date, time and kind appear
  // twice, so the Org_ columns start equal to the current ones. Zero rows would leave VALUES
  // without a list, which Flush's early return prevents.
  static std::string Text(std::size_t rows) {
    std::string sql =
        "INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status) VALUES ";
    for (std::size_t i = 0; i < rows; ++i) {
      const std::string n = std::to_string(i);
      sql += (i == 0 ? "(" : ",(") + (":m" + n) + ",:d" + n + ",:z" + n + ",:a" + n + ",14,:d" + n + ",:z" + n +
             ",:a" + n + ",0)";
    }
    return sql;
  }

  db::Database& d_;
  db::Query full_;
  std::vector<Row> pending_;
};

// 0 at work, 1 a vacation week, 2 sick Monday to Wednesday: by employee and
// week, about one week in nine and one in fifty.
int AbsenceOfWeek(int employee, int week) {
  // The week's factor leaves 29 modulo 100, so any 100 successive weeks of an employee meet each
  // remainder once: 11 vacation weeks and 2 sick ones. Employee 1 gets 6 in week 3, vacation, and
  // 11 in week 48, sick.
  const int h = (employee * 7919 + week * 104'729 + (employee / 13) * 31) % 100;
  return h < 11 ? 1 : (h < 13 ? 2 : 0);
}

}  // namespace

void FillPlantHistory(db::Database& d, int years, int lastYear, std::vector<tMitarbeiter>* employees) {
  constexpr int kEmployees = kPlantEmployees;
  // Hides the header's constant of the same name, so the loop below follows the argument.
  const int kLastYear = lastYear;
  d.StartTransaction();
  const std::int32_t vacation = Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0},
                                                               {"Lfz", true}, {"InTagen", true}});
  const std::int32_t sickness = Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 2}, {"Bezeichnung", "Krank"}, {"Art", 1},
                                                               {"Lfz", true}, {"InTagen", true}});
  Insert(d, "tbl_stamm_gehtgr", {{"Nummer", 1}, {"Bezeichnung", "Dienstgang"}, {"Paid", true}});
  const std::int32_t department = Insert(d, "tbl_abt", {{"Bezeichnung", "Fertigung"}});
  auto dayRule = [&](int nummer, int from, int to, bool withBreak) {
    std::vector<testing::Columns> sections, breaks;
    // Equal hours give a rule without a work section, which is how the free day is made.
    if (from != to) {
      sections.push_back({{"Typ", 1}, {"Normal", true}, {"Von", TimeValue(from, 0)}, {"Bis", TimeValue(to, 0)}});
    }
    if (withBreak) {
      breaks.push_back({{"pTyp", 1}, {"zTyp", 1}, {"Normal", true}, {"Von", TimeValue(12, 0)},
                        {"Bis", TimeValue(12, 30)}, {"Dauer", 0.5}});
    }
    return testing::InsertDayRule(d, nummer, {{"KeinRahmen", true}, {"KeinKern", true}}, sections, breaks);
  };
  const std::int32_t free = dayRule(3, 0, 0, false);
  auto weekRule = [&](int nummer, std::int32_t rule) {
    return Insert(d, "tbl_wochprofil", {{"Nummer", nummer}, {"Bezeichnung", "W" + std::to_string(nummer)},
                                        {"ArbTage", 5}, {"Montag", rule}, {"Dienstag", rule}, {"Mittwoch", rule},
                                        {"Donnerstag", rule}, {"Freitag", rule}, {"Samstag", free},
                                        {"Sonntag", free}});
  };
  const std::int32_t dayWeek = weekRule(10, dayRule(1, 7, 16, true));
  const std::int32_t partWeek = weekRule(11, dayRule(2, 8, 12, false));

  // Five years ending in 2024 start on 1 January 2020.
  const tObDate first = D(1, 1, kLastYear - years + 1);
  BookingWriter bookings(d);
  for (int e = 0; e < kEmployees; ++e) {
    const bool partTime = e >= kEmployees * 8 / 10;
    const std::int32_t mit = Insert(d, "tbl_mit", {{"PersNr", std::to_string(1000 + e)},
                                                   {"Nachname", "M" + std::to_string(e)}, {"Abteilung", department}});
    Insert(d, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", DateValue(1, 1, 2015)}});
    Insert(d, "tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", kProfilArtWochenregel},
                                  {"Profil_ID", partTime ? partWeek : dayWeek}, {"Von", DateValue(1, 1, 2015)}});
    // These hours must match the day rules above, or the bookings no longer fit the employee's
    // profile.
    const int from = partTime ? 8 * 60 : 7 * 60, to = partTime ? 12 * 60 : 16 * 60;
    for (tObDate monday = first; monday.Year <= kLastYear;) {
      // The week's Monday (the first week may start before the history).
      while (monday.GetDayOfWeek() != 1) monday.PrevDay();
      // Weeks counted by the calendar, so that both plants share their last year.
      const int absence = AbsenceOfWeek(e, static_cast<int>(monday.GetDateTime()) / 7);
      tObDate day = monday;
      if (absence != 0) {
        tObDate last = monday;
        for (int i = 0; i < (absence == 1 ? 4 : 2); ++i) last.NextDay();
        Insert(d, "tbl_abwesenheit", {{"MitID", mit}, {"Von", Value::Date(monday.GetDateTime())},
                                      {"Bis", Value::Date(last.GetDateTime())},
                                      {"Art", absence == 1 ? vacation : sickness},
                                      {"Tage", absence == 1 ? 5.0 : 3.0}});
      }
      for (int weekday = 1; weekday <= 5; ++weekday, day.NextDay()) {
        // Trims the first and last week to the history; the loop header still advances the day,
        // which the step to the next Monday relies on.
        if (day.Compare(first) == kDateEarlier || day.Year > kLastYear) continue;
        if (absence == 1 || (absence == 2 && weekday <= 3)) continue;
        // Gives -5 to 5 minutes: a remainder of 7 means +2, so a day shift comes at 07:02 and goes
        // at 16:04.
        const int jitter = (e * 7 + static_cast<int>(day.GetDateTime()) * 3) % 11 - 5;
        bookings.Add(mit, day, from + jitter, kBuchungKommen);
        if ((e + static_cast<int>(day.GetDateTime())) % 20 == 0) {  // a trip with a leave reason
          bookings.Add(mit, day, from + 150, 1);
          bookings.Add(mit, day, from + 190, kBuchungKommen);
        }
        bookings.Add(mit, day, to + jitter + 2, kBuchungGehen);
      }
      // Five steps from Monday have reached Saturday; two more give the next Monday.
      monday = day;
      for (int i = 0; i < 2; ++i) monday.NextDay();
    }
  }
  // Up to 99 bookings may still be waiting here.
  bookings.Flush();
  // PostgreSQL refuses VACUUM inside a transaction block, so the commit has to come first.
  d.Commit();
  // A plant's tables are vacuumed and analysed by autovacuum as they grow;
  // the fill's are brought to that state at once.
  if (d.GetEngine() == db::Engine::PostgreSQL) d.ExecSQL("VACUUM ANALYZE");
  if (employees == nullptr) return;
  // Ids are counted, not kept from the inserts, so this relies on tbl_mit numbering its rows from
  // 1. The employees are appended to whatever the vector already holds.
  for (int i = 1; i <= kEmployees; ++i) {
    tMitarbeiter m;
    ReadMitarbeiter(m, i, &d);
    employees->push_back(m);
  }
}


}  // namespace kalvex::bench
