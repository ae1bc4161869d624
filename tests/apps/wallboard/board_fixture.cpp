/*
 * Builds the small world the board's tests read: CreateBoardTables makes the tables, then
 * FillBoard puts in employees, employment periods, bookings and absences through the one-row
 * helpers above it. Each date in the rows, except one deliberately invalid entry date, is counted
 * from the today passed in, so the caller must read the board with that same day. The tables have
 * to exist before FillBoard runs, and its loosened flag should match theirs, because it decides
 * whether an absence is written without an end.
 */
#include "tests/apps/wallboard/board_fixture.h"

#include <string>

#include "platform/db/sql_text.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing::board {

namespace {

// PersNr is derived from recNo (1 gives "1001"), and the board test computes the same number to
// check it. noDororaz is a Value rather than a bool so that NULL can be stored too.
void Employee(db::Database& db, std::int32_t recNo, const std::string& nachname, const std::string& vorname,
              const Value& noDororaz = false) {
  Insert(db, "tbl_mit",
         {{"RecNo", recNo},
          {"PersNr", std::to_string(1000 + recNo)},
          {"Nachname", nachname},
          {"Vorname", vorname},
          {"NoDororaz", noDororaz}});
}

void Employed(db::Database& db, std::int32_t mitID, const Value& eintritt, const Value& austritt) {
  Insert(db, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", eintritt}, {"Austritt", austritt}});
}

// art holds either a letter's character code ('K', 'G') or a plain leave reason number such as 3
// or 12.
void Booking(db::Database& db, std::int32_t mitID, const tObDate& day, int hour, int minute, int art) {
  Insert(db, "tbl_zeit_pze",
         {{"MitID", mitID}, {"Datum", DateOf(day)}, {"Zeit", TimeValue(hour, minute)}, {"Art", art}});
}

// reasonRecNo is the RecNo of the reason's row, not its Nummer: 11 points to Nummer 1.
void Absence(db::Database& db, std::int32_t recNo, std::int32_t mitID, const tObDate& von, const Value& bis,
             std::int32_t reasonRecNo) {
  Insert(db, "tbl_abwesenheit",
         {{"RecNo", recNo}, {"MitID", mitID}, {"Von", DateOf(von)}, {"Bis", bis}, {"Art", reasonRecNo}});
}

}  // namespace

// Steps one day at a time, so month and year ends are left to tObDate. At most one of the loops
// runs, and 0 returns the date unchanged.
tObDate AddDays(tObDate date, int days) {
  for (; days > 0; --days) date.NextDay();
  for (; days < 0; ++days) date.PrevDay();
  return date;
}

Value DateOf(const tObDate& date) { return Value::Date(date.GetDateTime()); }

void CreateBoardTables(db::Database& db, bool loosened) {
  CreateSchemaTables(db,
                     {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_zeit_pze", "tbl_stamm_fehlgr",
                      "tbl_abwesenheit"},
                     [loosened](schema::TableDef& def) {
                       if (!loosened) return;
                       for (auto& field : def.fields) {
                         // Lowered because the literals below are lower case, while table names
                         // are compared as they stand.
                         const std::string name = db::AsciiLower(field.name);
                         if (def.name == "tbl_abwesenheit" && name == "bis") field.required = false;
                         // Rows written by other means may carry no value here at all.
                         if (def.name == "tbl_mit" && name == "nodororaz") field.def = {};
                       }
                     });
}

void FillBoard(db::Database& db, const tObDate& today, bool loosened) {
  Employee(db, Anwesend, "Becker", "Anna");
  Employee(db, Arbeitsende, "Schneider", "Lukas");
  Employee(db, Gehtgrund3, "Fischer", "Marie");
  Employee(db, Gehtgrund12, "Weber", "Jonas");
  Employee(db, Urlaub, "Meyer", "Sophie");
  Employee(db, Krank, "Wagner", "Paul");
  Employee(db, Elternzeit, "Hoffmann", "Lea");
  Employee(db, KeineInfo, "Koch", "Felix");
  Employee(db, Versteckt, "Richter", "Emma", true);
  Employee(db, NoDororazNull, "Klein", "Noah", Value::Null());
  Employee(db, AustrittGestern, "Wolf", "Mia");
  Employee(db, LangerName, "Müller-Lüdenscheidt-Öztürk", "Jürgens");
  Employee(db, GrundWeg, "Schröder", "Ben");
  Employee(db, EintrittUngueltig, "Neumann", "Hannah");
  Employee(db, SchulzHoch, "Schulz", "Elias");
  Employee(db, SchulzNiedrig, "Schulz", "Clara");

  const Value seit = DateOf(AddDays(today, -400));
  // AustrittGestern and EintrittUngueltig are left out here and get periods of their own below.
  for (std::int32_t id : {Anwesend, Arbeitsende, Gehtgrund3, Gehtgrund12, Urlaub, Krank, Elternzeit, KeineInfo,
                          Versteckt, NoDororazNull, LangerName, GrundWeg, SchulzHoch, SchulzNiedrig}) {
    Employed(db, id, seit, Value::Null());
  }
  Employed(db, AustrittGestern, seit, DateOf(AddDays(today, -1)));
  Employed(db, EintrittUngueltig, DateValue(1, 1, 1800), Value::Null());

  // Absence reasons: Nummer n has RecNo 10 + n; the category is Art.
  const std::pair<std::int32_t, std::int32_t> reasons[] = {{1, 0}, {2, 1}, {3, 2}, {5, 5}};
  // The board test's Status for an absence matches 8 shifted left by this category: 0 gives 8, 2
  // gives 32, 5 gives 256.
  for (const auto& [nummer, art] : reasons) {
    Insert(db, "tbl_stamm_fehlgr",
           {{"RecNo", 10 + nummer}, {"Nummer", nummer}, {"Bezeichnung", "Grund " + std::to_string(nummer)},
            {"Art", art}});
  }

  Booking(db, Anwesend, today, 7, 58, 'K');
  // The 12:03 booking goes in before the 7:30 one, so a read that trusted insertion order would
  // take the employee for present.
  Booking(db, Arbeitsende, today, 12, 3, 'G');
  Booking(db, Arbeitsende, today, 7, 30, 'K');
  Booking(db, Gehtgrund3, today, 7, 0, 'K');
  Booking(db, Gehtgrund3, today, 10, 0, 3);
  Booking(db, Gehtgrund12, today, 7, 0, 'K');
  Booking(db, Gehtgrund12, today, 10, 0, 12);
  // Yesterday's booking decides nothing today.
  Booking(db, KeineInfo, AddDays(today, -1), 8, 0, 'K');

  Absence(db, 1, Urlaub, AddDays(today, -2), DateOf(AddDays(today, 5)), 11);
  Absence(db, 2, Krank, today, DateOf(today), 12);
  Absence(db, 3, Elternzeit, AddDays(today, -100),
          loosened ? Value::Null() : DateOf(AddDays(today, 60)), 15);
  Absence(db, 4, Gehtgrund12, AddDays(today, -1), DateOf(AddDays(today, 1)), 11);
  Absence(db, 5, GrundWeg, today, DateOf(AddDays(today, 3)), 99);  // reason RecNo 99 does not exist
  // Ends a day earlier than absence 4, so the date in the card's text shows which of the two was
  // used.
  Absence(db, 6, GrundWeg, today, DateOf(AddDays(today, 2)), 13);
  // Covers today, yet must not bring back an employee whose employment ended yesterday.
  Absence(db, 7, AustrittGestern, today, DateOf(today), 11);
  // Past and future absences cover nothing today.
  Absence(db, 8, KeineInfo, AddDays(today, -10), DateOf(AddDays(today, -5)), 11);
  Absence(db, 9, KeineInfo, AddDays(today, 1), DateOf(AddDays(today, 5)), 12);
}

}  // namespace kalvex::testing::board
