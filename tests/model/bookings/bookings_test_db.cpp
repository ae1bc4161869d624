/*
 * Creates and fills the database that the tests derived from BookingsDbTest run on. SetUp has the
 * tables made, points the thread's main database and the global flags at them and then calls Fill,
 * which writes its rows through small helpers that all end in InsertRow. The rows refer to each
 * other by fixed record numbers, so a number changed in one table must be changed in the rows that
 * point to it. TearDown closes the caches and resets the globals before the connection goes, so
 * that nothing carries over into the next test.
 */
#include "tests/model/bookings/bookings_test_db.h"

#include "model/settings/basic_settings.h"
#include "common/base/global_state.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/bookings/zeitbuchung_io.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

// Column names and parameter names grow in step, so the n-th column belongs to :pn. The columns
// RecNo and Nummer give "(RecNo, Nummer) VALUES (:p1, :p2)". Table and column names go into the
// text as they are; only the values are bound. The list needs at least one column to give a valid
// statement.
void InsertRow(db::Database& db, const std::string& table,
               std::initializer_list<std::pair<const char*, Value>> columns) {
  std::string names;
  std::string params;
  int i = 0;
  for (const auto& c : columns) {
    if (i > 0) {
      names += ", ";
      params += ", ";
    }
    names += c.first;
    params += ":p" + std::to_string(++i);
  }
  db::Query q(db);
  q.Add("INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")");
  // Counting starts again at 0, so that the second pass over the same list meets the names p1, p2
  // and so on in the order in which the first pass wrote them.
  i = 0;
  for (const auto& c : columns) q.ParamByName("p" + std::to_string(++i)) = c.second;
  q.ExecSQL();
}

namespace {

// The callback sees each table definition before the table is created, which is the place to relax
// a column for the fixture alone.
void CreateTables(db::Database& db) {
  CreateSchemaTables(db,
                     {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_zeit_pze", "tbl_zeit_bde", "tbl_proj_level",
                      "tbl_stamm_kst", "tbl_stamm_fehlgr", "tbl_abwesenheit", "tbl_ausnahme"},
                     [](schema::TableDef& def) {
                       if (def.name != "tbl_abwesenheit") return;
                       // The readers take a missing Bis as an open end; the table as described
                       // demands one, so the fixture lets it be empty to store such absences.
                       for (auto& field : def.fields) {
                         // The names are compared in lower case, so the spelling of the column in
                         // the schema does not matter.
                         if (db::AsciiLower(field.name) == "bis") field.required = false;
                       }
                     });
}

// The surname is derived from the record number, so employee 33 is "M33" and can be recognised in
// a result.
void Mitarbeiter(db::Database& db, std::int32_t recNo, std::int32_t abteilung = 0, bool provisory = false) {
  InsertRow(db, "tbl_mit",
            {{"RecNo", recNo}, {"Nachname", "M" + std::to_string(recNo)}, {"Abteilung", abteilung},
             {"Provisory", provisory}});
}

// art takes either a letter code such as 'K' or 'G' or the number of a reason, both stored in the
// same integer column. The Org_ columns get the same values as the current ones, as for a booking
// nobody has altered. The badge number is above the 32-bit range and differs per employee.
void Pze(db::Database& db, std::int32_t mitID, const Value& datum, const Value& zeit, int art,
         std::int32_t sonderKto = 0) {
  InsertRow(db, "tbl_zeit_pze",
            {{"MitID", mitID}, {"AusweisNr", kGrosseAusweisNr + mitID}, {"MandNr", 1}, {"Datum", datum},
             {"Zeit", zeit}, {"Art", art}, {"Herkunft", 14}, {"Org_Datum", datum}, {"Org_Zeit", zeit},
             {"Org_Art", art}, {"Changed", false}, {"Sonder_Kto", sonderKto}, {"Status", 0}});
}

// grundRecNo is the record number of the reason, not its Nummer, hence the 10 + n at the callers.
// tage is stored as given and not derived from the period: the vacation from 05.08. to 14.08. is
// stored with 1.
void Abwesenheit(db::Database& db, std::int32_t mitID, const Value& von, const Value& bis, std::int32_t grundRecNo,
                 double tage = 1) {
  InsertRow(db, "tbl_abwesenheit",
            {{"MitID", mitID}, {"Von", von}, {"Bis", bis}, {"Art", grundRecNo}, {"Tage", tage},
             {"Kommentar", "Abwesenheit " + std::to_string(mitID)}, {"Changed_By", 70000}});
}

// Fills nearly all columns with values that differ from a default, such as fractions in the
// quantities and a change stamp at noon (date + 0.5), so that a reader that drops a column can be
// noticed.
void Bde(db::Database& db, std::int32_t mitID, const Value& datum, const Value& zeit, std::int32_t projID,
         const std::string& beschreibung) {
  InsertRow(db, "tbl_zeit_bde",
            {{"MitID", mitID}, {"AusweisNr", kGrosseAusweisNr}, {"MandNr", 1}, {"Datum", datum}, {"Zeit", zeit},
             {"Art", static_cast<std::int32_t>('B')}, {"Herkunft", 14}, {"ProjID", projID}, {"EbeneID", 4},
             {"Org_Datum", datum}, {"Org_Zeit", zeit}, {"Org_Art", static_cast<std::int32_t>('B')},
             {"Changed", true}, {"Changed_By", 3}, {"Changed_On", Value::DateTime(EncodeDate(2024, 8, 20) + 0.5)},
             {"Device_ID", 7}, {"Status", 2}, {"Beschreibung", beschreibung}, {"QtyGood", 12.5}, {"QtyBad", 1.0},
             {"QtyRedo", 0.25}, {"Checked", true}});
}

// Master rows come first, then the bookings, absences and periods that point to them. The order of
// the inserts within a group is often part of the test data and should not be tidied.
void Fill(db::Database& db) {
  for (std::int32_t id : {emp::KommenGehen, emp::NurKommen, emp::Gehtgrund3, emp::Gehtgrund12, emp::Urlaub,
                          emp::Krank, emp::KommenImUrlaub, emp::Elternzeit, emp::GleicheSekundeG,
                          emp::GleicheSekundeK, emp::UrlaubUndKrank, emp::Doppelt, emp::GrundWeg, emp::ZweiGruende,
                          emp::Eintritt, emp::EintrittUngueltig, emp::ZweiPerioden, emp::Produktion}) {
    Mitarbeiter(db, id);
  }
  Mitarbeiter(db, emp::Vorlaeufig, 0, true);
  Mitarbeiter(db, emp::AbteilungGestern, 10);
  Mitarbeiter(db, emp::AbteilungOffen, 10);
  // The first 'K' booking of this employee refers to this row by its record number, 501, while the
  // account's own number is 3; a reader that mixes up the two gives a different result.
  InsertRow(db, "tbl_mit_zkto", {{"RecNo", kSonderKtoRecNo}, {"MitID", emp::KommenGehen}, {"Nummer", 3}});

  // Absence reasons: Nummer n has RecNo 10 + n.
  const std::pair<std::int32_t, std::int32_t> reasons[] = {
      {grund::Urlaub, 0}, {grund::Krankheit, 1}, {grund::Dienstreise, 2}, {grund::Elternzeit, 5}};
  // The second number of each pair is the category. Record numbers 11, 12, 13 and 15 result, which
  // leaves 19 free for the reason that does not exist.
  for (const auto& [nummer, art] : reasons) {
    InsertRow(db, "tbl_stamm_fehlgr",
              {{"RecNo", 10 + nummer}, {"Nummer", nummer}, {"Bezeichnung", "Grund " + std::to_string(nummer)},
               {"Art", art}});
  }

  // Clock bookings, mostly on Monday 12.08.2024.
  const Value mo = DateValue(12, 8, 2024);
  const Value di = DateValue(13, 8, 2024);
  // The leaving at 12:03 is written before the arrival at 07:58, so a reader that relies on
  // insertion order instead of the time gets the day wrong.
  Pze(db, emp::KommenGehen, mo, TimeValue(12, 3), 'G');
  Pze(db, emp::KommenGehen, mo, TimeValue(7, 58), 'K', kSonderKtoRecNo);
  Pze(db, emp::KommenGehen, di, TimeValue(9, 0), 'G');
  Pze(db, emp::KommenGehen, di, TimeValue(11, 0), 5);
  Pze(db, emp::NurKommen, mo, TimeValue(7, 58), 'K');
  Pze(db, emp::Gehtgrund3, mo, TimeValue(7, 0), 'K');
  Pze(db, emp::Gehtgrund3, mo, TimeValue(10, 0), 3);
  Pze(db, emp::Gehtgrund12, mo, TimeValue(7, 0), 'K');
  Pze(db, emp::Gehtgrund12, mo, TimeValue(10, 0), 12);
  Pze(db, emp::KommenImUrlaub, mo, TimeValue(8, 0), 'K');
  // These two employees have both bookings at the same second and differ only in which was written
  // first, so the insertion order is what tells them apart.
  Pze(db, emp::GleicheSekundeG, mo, TimeValue(9, 0), 'K');
  Pze(db, emp::GleicheSekundeG, mo, TimeValue(9, 0), 'G');
  Pze(db, emp::GleicheSekundeK, mo, TimeValue(9, 0), 'G');
  Pze(db, emp::GleicheSekundeK, mo, TimeValue(9, 0), 'K');

  // Absences.
  const Value offen = Value::Null();
  Abwesenheit(db, emp::Urlaub, DateValue(5, 8, 2024), DateValue(14, 8, 2024), 10 + grund::Urlaub);
  Abwesenheit(db, emp::Krank, DateValue(12, 8, 2024), DateValue(13, 8, 2024), 10 + grund::Krankheit);
  Abwesenheit(db, emp::KommenImUrlaub, DateValue(12, 8, 2024), DateValue(16, 8, 2024), 10 + grund::Urlaub);
  Abwesenheit(db, emp::Elternzeit, DateValue(1, 1, 2024), offen, 10 + grund::Elternzeit);
  // The sickness is written first, so that it comes first without the cache.
  Abwesenheit(db, emp::UrlaubUndKrank, DateValue(14, 8, 2024), DateValue(14, 8, 2024), 10 + grund::Krankheit);
  Abwesenheit(db, emp::UrlaubUndKrank, DateValue(12, 8, 2024), DateValue(16, 8, 2024), 10 + grund::Urlaub);
  // Both rows have the same period and reason; only the days, 5 and 3, show which one a reader
  // picked.
  Abwesenheit(db, emp::Doppelt, DateValue(1, 7, 2024), DateValue(5, 7, 2024), 10 + grund::Urlaub, 5);
  Abwesenheit(db, emp::Doppelt, DateValue(1, 7, 2024), DateValue(5, 7, 2024), 10 + grund::Urlaub, 3);
  Abwesenheit(db, emp::GrundWeg, DateValue(2, 9, 2024), DateValue(3, 9, 2024), grund::GeloeschteRecNo);
  // Three absences meet on 10.09.: the vacation ends there, the business trip begins there and the
  // sickness lasts just that day.
  Abwesenheit(db, emp::ZweiGruende, DateValue(9, 9, 2024), DateValue(10, 9, 2024), 10 + grund::Urlaub);
  Abwesenheit(db, emp::ZweiGruende, DateValue(10, 9, 2024), DateValue(11, 9, 2024), 10 + grund::Dienstreise);
  Abwesenheit(db, emp::ZweiGruende, DateValue(10, 9, 2024), DateValue(10, 9, 2024), 10 + grund::Krankheit);

  // Employment periods.
  InsertRow(db, "tbl_mit_bzeiten", {{"MitID", emp::Eintritt}, {"Eintritt", DateValue(1, 4, 2024)}, {"Austritt", offen}});
  // One period without a start and one starting in 1900: this employee has rows, but none with a
  // usable start date.
  InsertRow(db, "tbl_mit_bzeiten", {{"MitID", emp::EintrittUngueltig}, {"Eintritt", offen}, {"Austritt", offen}});
  InsertRow(db, "tbl_mit_bzeiten",
            {{"MitID", emp::EintrittUngueltig}, {"Eintritt", DateValue(1, 1, 1900)}, {"Austritt", offen}});
  InsertRow(db, "tbl_mit_bzeiten", {{"MitID", emp::Vorlaeufig}, {"Eintritt", DateValue(1, 1, 2024)}, {"Austritt", offen}});
  // The open period from 2023 and the one from February to June 2024 both cover March to May 2024
  // completely.
  InsertRow(db, "tbl_mit_bzeiten",
            {{"MitID", emp::ZweiPerioden}, {"Eintritt", DateValue(1, 1, 2023)}, {"Austritt", offen}});
  InsertRow(db, "tbl_mit_bzeiten",
            {{"MitID", emp::ZweiPerioden}, {"Eintritt", DateValue(1, 2, 2024)}, {"Austritt", DateValue(30, 6, 2024)}});

  // Department exceptions around today (the local date, as the layer has it).
  const TDateTime today = Today();
  // The dates move with the day of the run. This exception ended yesterday, so department 10
  // applies today; the next one has no end and still covers today.
  InsertRow(db, "tbl_ausnahme",
            {{"MitID", emp::AbteilungGestern}, {"Von", Value::Date(today - 10)}, {"Bis", Value::Date(today - 1)},
             {"Art", 2}, {"alt_Abteilung", 77}});
  InsertRow(db, "tbl_ausnahme",
            {{"MitID", emp::AbteilungOffen}, {"Von", Value::Date(today - 10)}, {"Bis", offen}, {"Art", 2},
             {"alt_Abteilung", 78}});

  // Orders: 100 open, 101 closed, 102 with no status; production bookings.
  InsertRow(db, "tbl_proj_level", {{"RecNo", 100}, {"Nummer", "A100"}, {"Status", 1}});
  InsertRow(db, "tbl_proj_level", {{"RecNo", 101}, {"Nummer", "A101"}, {"Status", 8}});
  InsertRow(db, "tbl_proj_level", {{"RecNo", 102}, {"Nummer", "A102"}});
  // Leaving the column out of the insert could let a default fill it, so the NULL is written
  // explicitly.
  db.ExecSQL("UPDATE tbl_proj_level SET Status = NULL WHERE RecNo = 102");
  // The bookings are written out of time order on both days. 999 has no order row and 0 stands for
  // no order at all, two cases a join to the orders must survive.
  Bde(db, emp::Produktion, mo, TimeValue(12, 0), 101, "geschlossen");
  Bde(db, emp::Produktion, mo, TimeValue(8, 0), 100, "Zeile 1\r\nZeile 2");
  Bde(db, emp::Produktion, di, TimeValue(9, 0), 999, "");
  Bde(db, emp::Produktion, di, TimeValue(7, 30), 102, "ohne Status");
  Bde(db, emp::Produktion, DateValue(14, 8, 2024), TimeValue(10, 0), 0, "ohne Auftrag");

  InsertRow(db, "tbl_stamm_kst", {{"RecNo", 4711}, {"Nummer", "KST-4711"}});
}

}  // namespace

// The table builder is handed over before the base SetUp runs. After a skip there is no database
// to work with, so the rest is left out. The main database must be set before any reader is called
// that takes its connection from the thread.
void BookingsDbTest::SetUp() {
  StartWithTables([](TestDatabases& dbs) { CreateTables(dbs.data); });
  DbTest::SetUp();
  if (IsSkipped()) return;
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
  BasicSettings = tBasicSettings{};
  Fill(Data());
}

// GoogleTest calls this after a skipped or failed SetUp too, so each step has to work with nothing
// opened. The caches close first, while the connection they were read from still exists, and the
// thread's pointer is cleared before the base class ends that connection.
void BookingsDbTest::TearDown() {
  CloseAbwesenheitCache();
  CloseFehlgrundCache();
  ClearZeitbuchungBDEFields();
  BasicSettings = tBasicSettings{};
  DBConnected = false;
  db::SetThreadMainDatabase(nullptr);
  DbTest::TearDown();
}

}  // namespace kalvex::testing
