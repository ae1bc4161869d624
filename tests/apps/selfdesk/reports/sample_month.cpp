/*
 * Builds one month of attendance data for three employees and turns it into four PDF reports. The
 * tables have to exist before the month is filled, and the ids returned by the filling select the
 * employees when the reports are made. Rows hang together by the ids that Insert returns: master
 * data comes first, then each day's row, then the sections, wage values and account entries below
 * that day. State outside the database is involved too: filling changes the global settings, and
 * making the reports refills the employee selection. The first report that fails ends the making,
 * while those already done stay in the list.
 */
#include "tests/apps/selfdesk/reports/sample_month.h"

#include <string>

#include "apps/selfdesk/reports/einsatz_report.h"
#include "apps/selfdesk/reports/erg_mit_report.h"
#include "apps/selfdesk/reports/journal_report.h"
#include "apps/selfdesk/reports/report_workers.h"
#include "apps/selfdesk/reports/temp_einsatz.h"
#include "apps/selfdesk/reports/temp_ergebnis.h"
#include "model/settings/global_settings.h"
#include "model/settings/settings_bde.h"
#include "model/tree/mit_selection.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/report/report_painter.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {

namespace {

// A fixed text, so the version handed to the reports does not change with the build.
constexpr const char* kVersion = "4.5.0.1";

Value Day(const tObDate& d) { return Value::Date(d.GetDateTime()); }
// Times are fractions of a day: At(12, 30) is 750 / 1440, about 0.5208. Only the sum of minutes
// counts, so a minute value above 59 runs on into the next hour.
Value At(int h, int m) { return Value::Time((h * 60 + m) / 1440.0); }
Value Stamp(const tObDate& d, int h, int m) { return Value::DateTime(d.GetDateTime() + (h * 60 + m) / 1440.0); }

// Writes one stretch of a day, with the same time as effective and as original value at both ends.
// The hours are stored as given and not worked out from the two times, so the caller has to keep
// them in line.
void Section(db::Database& db, std::int32_t day, Value from, Value to, int startKind, int stopKind, double hours,
             const char* comment = "") {
  Insert(db, "tbl_erg_tage_zeiten",
         {{"DayID", day}, {"Start_Kind", startKind}, {"Start_Eff", from}, {"Start_Org", from},
          {"Start_Eff_Valid", true}, {"Start_Eff_Dist", 0}, {"Stop_Kind", stopKind}, {"Stop_Eff", to},
          {"Stop_Org", to}, {"Stop_Eff_Valid", true}, {"Stop_Eff_Dist", 0}, {"Stunden", hours}, {"Comment", comment}});
}

// Adds to the list only after painting succeeded, so a failed report leaves no empty entry behind.
// The name becomes the key by which the caller finds or saves the PDF.
bool Paint(const report::Report& report, std::vector<std::pair<std::string, std::string>>& pdfs, const char* name) {
  report::PdfResult pdf = report::PaintPdf(report);
  if (pdf.code != 0) return false;
  pdfs.emplace_back(name, std::move(pdf.bytes));
  return true;
}

}  // namespace

// Expects the tables of CreateSampleTables without rows: a second call on the same database would
// add all the master data and days again. The order of the inserts matters, because later rows
// carry ids returned by earlier ones.
SampleIds FillSampleMonth(db::Database& db) {
  const std::int32_t montage = Insert(db, "tbl_abt", {{"Nummer", 1}, {"Bezeichnung", "Montage"}});
  const std::int32_t verwaltung = Insert(db, "tbl_abt", {{"Nummer", 2}, {"Bezeichnung", "Verwaltung"}});
  const std::int32_t fertigung = Insert(db, "tbl_abt", {{"Nummer", 3}, {"Bezeichnung", "Fertigung"}});
  const std::int32_t gewerblich = Insert(db, "tbl_stamm_abrkr", {{"Nummer", 1}, {"Bezeichnung", "Gewerblich"}});
  const std::int32_t angestellt = Insert(db, "tbl_stamm_abrkr", {{"Nummer", 2}, {"Bezeichnung", "Angestellte"}});
  const std::int32_t drh = Insert(db, "tbl_stamm_jobdescr", {{"Nummer", 1}, {"Kurz", "DRH"}});
  const std::int32_t mon = Insert(db, "tbl_stamm_jobdescr", {{"Nummer", 2}, {"Kurz", "MON"}});
  SampleIds ids;
  ids.becker = Insert(db, "tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Becker"}, {"Vorname", "Anna"},
                                      {"Abteilung", montage}, {"LohnID", gewerblich}, {"UrlSaldo", 14.5}});
  // The fixed 152.0 hours equal 20 days of the 7.6 hours used for her below: April 2026 has 22
  // weekdays, and two of them are holidays.
  ids.fischer = Insert(db, "tbl_mit", {{"PersNr", "1002"}, {"Nachname", "Fischer"}, {"Vorname", "Marie"},
                                       {"Abteilung", verwaltung}, {"LohnID", angestellt}, {"UrlSaldo", 21.0},
                                       {"FixSoll", true}, {"FixSollwert", 152.0}});
  ids.schneider = Insert(db, "tbl_mit", {{"PersNr", "1003"}, {"Nachname", "Schneider"}, {"Vorname", "Lukas"},
                                         {"Abteilung", fertigung}, {"LohnID", gewerblich}, {"UrlSaldo", 8.0},
                                         {"UseEPlan", true}, {"EPTaetID", drh}});
  Insert(db, "tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}, {"Kurz", "GZ"}, {"Journal", true}});
  Insert(db, "tbl_stamm_zkto", {{"Nummer", 2}, {"Bezeichnung", "Überstunden"}, {"Kurz", "ÜS"}, {"Journal", true}});
  const std::int32_t laNormal = Insert(db, "tbl_lohnart", {{"Nummer", "100"}, {"Bezeichnung", "Normalstunden"}});
  const std::int32_t laNacht = Insert(db, "tbl_lohnart", {{"Nummer", "120"}, {"Bezeichnung", "Nachtzuschlag 25 %"}});
  // WertIstTage marks this wage type as counted in days, which is why a vacation day below stores
  // 1.0 and not its hours.
  const std::int32_t laUrlaub =
      Insert(db, "tbl_lohnart", {{"Nummer", "300"}, {"Bezeichnung", "Urlaub"}, {"WertIstTage", true}});
  const std::int32_t laFeiertag = Insert(db, "tbl_lohnart", {{"Nummer", "310"}, {"Bezeichnung", "Feiertag bezahlt"}});
  const std::int32_t laKrank = Insert(db, "tbl_lohnart", {{"Nummer", "400"}, {"Bezeichnung", "Lohnfortzahlung Krankheit"}});

  // Each employee gets an own pair of accounts, and the day entries refer to these rows, not to
  // the account definitions above.
  for (const std::int32_t mit : {ids.becker, ids.fischer, ids.schneider}) {
    const std::int32_t gz = Insert(db, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 1}});
    const std::int32_t us = Insert(db, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 2}});
    // Opening balances, carried through the month by the loop below. They are declared outside the
    // day loop because each day's entry builds on the day before.
    double saldo = mit == ids.becker ? 12.5 : mit == ids.fischer ? -3.25 : 31.0;
    double ueber = mit == ids.schneider ? 20.0 : 0.0;
    tObDate date(1, 4, 2026);
    // The date moves on in the loop header, so the continue for weekends cannot let it fall behind
    // d.
    for (int d = 1; d <= 30; ++d, date.NextDay()) {
      const int wd = date.GetDayOfWeek();
      const bool weekend = wd == 0 || wd == 6;
      // Friday and Monday of Easter 2026. The day numbers here and in the two later loops are
      // fixed, so moving the sample to another month means changing all of them.
      const bool holiday = d == 3 || d == 6;
      // The 20th to the 24th run from Monday to Friday, so the vacation gives five day rows and
      // touches no weekend.
      const bool vacation = mit == ids.becker && d >= 20 && d <= 24;
      const bool sick = mit == ids.fischer && d >= 13 && d <= 15;
      const bool error = mit == ids.becker && d == 9;
      const bool errand = mit == ids.becker && (d == 7 || d == 15 || d == 28);
      // Among Schneider's working days this picks the 9th, 15th, 21st, 24th, 27th and 30th.
      const bool late = mit == ids.schneider && d % 3 == 0;
      if (weekend) continue;
      const double soll = mit == ids.fischer ? 7.6 : 8.0;
      double ist = 0, gesamt = 0, pausen = 0, nacht = 0;
      std::string notice;
      if (holiday) {
        notice = d == 3 ? "Karfreitag" : "Ostermontag";
      } else if (vacation) {
        notice = "Urlaub";
      } else if (sick) {
        notice = "Krankheit";
      } else {
        // Gross hours include the half hour of break. A late day gives 9.25 - 0.5 = 8.75 hours,
        // 0.75 above the target of 8.0; Fischer's 8.1 - 0.5 just meets her 7.6. So only
        // Schneider's late days move a flexitime balance.
        gesamt = late ? 9.25 : (mit == ids.fischer ? 8.1 : 8.5);
        pausen = 0.5;
        ist = gesamt - pausen;
        nacht = mit == ids.schneider && late ? 1.25 : 0;
      }
      // An absence has no worked hours, and without this case ist - soll would book a full day as
      // missing, such as -8.0 for each of Becker's vacation days.
      const double diff = (holiday || vacation || sick) ? 0 : ist - soll;
      // Has to come before the sections, wage values and account entries, which all store the id
      // returned here. On paid absences the effective hours are filled up with the target, 0 + 8.0
      // for example, so the day counts as fulfilled. Single days get a special case to show: a
      // break override for Fischer on the 22nd, error code 11 for Becker on the 9th, and differing
      // week numbers for Schneider on the 16th.
      const std::int32_t day = Insert(
          db, "tbl_erg_tage",
          {{"MitID", mit}, {"MandNr", 1}, {"Datum", Day(date)}, {"h_Gesamt", gesamt}, {"h_Pausen_Ist", pausen},
           {"f_Pausen_override", mit == ids.fischer && d == 22}, {"h_Ist_Eff", ist + (holiday || vacation || sick ? soll : 0)},
           {"h_Soll_Eff", soll}, {"h_Diff", diff}, {"h_Ueber", late ? 0.75 : 0.0}, {"h_Nacht", nacht},
           {"Nr_Fehlercode", error ? 11 : 0}, {"StatusNotice", notice},
           {"Nr_Profilart", mit == ids.schneider ? 4 : 5}, {"Nr_Profil", mit == ids.schneider ? 3 : 1},
           {"Nr_Week_Soll", mit == ids.schneider ? (d == 16 ? 2 : 1) : 0}, {"Nr_Week_Ist", mit == ids.schneider ? 1 : 0}});
      // Gross hours stay 0 on holidays, vacation and sick days, so this separates worked days from
      // paid absences.
      if (gesamt > 0) {
        const int start = mit == ids.schneider ? 6 : 7;
        if (errand) {
          // The errand splits the morning into 2.5 + 0.75 + 1.75 = 5 hours, the same sum as the
          // single section from 7:00 to 12:00. The fixed times fit a start at 7, which holds
          // because only Becker has errands.
          Section(db, day, At(start, 0), At(9, 30), 75, 3, 2.5);
          Section(db, day, At(9, 30), At(10, 15), 3, 75, 0.75, "Botengang Post");
          Section(db, day, At(10, 15), At(12, 0), 75, 0, 1.75);
        } else {
          Section(db, day, At(start, 0), At(12, 0), 75, 0, 12 - start);
        }
        // The afternoon takes the gross hours that the morning left over. For a late day of
        // Schneider this is 12.5 + 9.25 - 6 = 15.75, split below into 15 hours and 0.75 * 60 = 45
        // minutes. On the error day the section ends with kind 75, which the bookings use for
        // coming, in place of 71 for going.
        const double end = 12.5 + gesamt - (12 - start);
        Section(db, day, At(12, 30), At(static_cast<int>(end), static_cast<int>((end - static_cast<int>(end)) * 60)),
                0, error ? 75 : 71, gesamt - (12 - start));
        Insert(db, "tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", laNormal}, {"Stunden", ist}, {"Wert", 100.0}});
        // The supplement comes on top: a late day has 8.75 normal hours at 100 and 1.25 of these
        // again at 25.
        if (nacht > 0) Insert(db, "tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", laNacht}, {"Stunden", nacht}, {"Wert", 25.0}});
      } else {
        const std::int32_t la = holiday ? laFeiertag : vacation ? laUrlaub : laKrank;
        // Exactly one wage value per absence day. Sickness needs no test of its own, since it is
        // the only case left when there are no gross hours, no holiday and no vacation.
        Insert(db, "tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", la}, {"Stunden", vacation ? 1.0 : soll}, {"Wert", 100.0}});
      }
      // Vortrag is the balance carried on to the next day, NeuSaldo the
      // day's new amount.
      saldo += diff;
      // The balance must already contain the day's difference here. On the 9th, Schneider's first
      // late working day, it goes from 31.0 to 31.75, with 0.75 as the day's amount.
      Insert(db, "tbl_erg_tage_zkto", {{"DayID", day}, {"Zeitkonto", gz}, {"Differenz", diff}, {"Vortrag", saldo}, {"NeuSaldo", diff}});
      if (late) {
        ueber += 0.75;
        Insert(db, "tbl_erg_tage_zkto", {{"DayID", day}, {"Zeitkonto", us}, {"InVal", 0.75}, {"Vortrag", ueber},
                                         {"NeuSaldo", 0.75}});
      }
      // Clock bookings: come, break, back, go; some corrected by a supervisor.
      if (gesamt > 0) {
        const int start = mit == ids.schneider ? 6 : 7;
        const int goH = mit == ids.fischer ? 15 : (late ? 16 : 15);
        const int goM = mit == ids.fischer ? 36 : (late ? 15 : 30);
        const struct { int h, m, art; } bookings[] = {{start, 0, 75}, {12, 0, 0}, {12, 30, 75}, {goH, goM, 71}};
        for (const auto& b : bookings) {
          // Holds for Becker's going on the 2nd, 9th, 16th and 30th; the 23rd falls into her
          // vacation and has no bookings. The original time lies 12 minutes later, 15:42 against
          // 15:30.
          const bool corrected = mit == ids.becker && b.art == 71 && d % 7 == 2;
          // Only the start of the break on the error day. It differs from a corrected booking by
          // its original date, 31.12.2099, while the original time stays equal.
          const bool added = mit == ids.becker && b.art == 0 && d == 9;
          Insert(db, "tbl_zeit_pze",
                 {{"MitID", mit}, {"Datum", Day(date)}, {"Zeit", At(b.h, b.m)}, {"Art", b.art},
                  {"Org_Datum", added ? Day(tObDate(31, 12, 2099)) : Day(date)},
                  {"Org_Zeit", corrected ? At(b.h, b.m + 12) : At(b.h, b.m)}, {"Org_Art", b.art},
                  {"Herkunft", corrected || added ? 22 : 1}, {"Status", 0},
                  {"Changed_On", corrected || added ? Stamp(date, 17, 5) : Value::Null()}});
        }
      }
    }
  }

  // Deployment plan of Lukas Schneider with events of the event calendar.
  const std::int32_t halle3 = Insert(db, "tbl_stamm_location", {{"Nummer", "H3"}, {"Bezeichnung", "Halle 3"}});
  const std::int32_t lager = Insert(db, "tbl_stamm_location", {{"Nummer", "LA"}, {"Bezeichnung", "Außenlager Mönchengladbach Süd"}});
  tObDate date(1, 4, 2026);
  for (int d = 1; d <= 30; ++d, date.NextDay()) {
    const int wd = date.GetDayOfWeek();
    // The same days off as in the attendance loop, so the plan has no shift on a weekend or
    // holiday.
    if (wd == 0 || wd == 6 || d == 3 || d == 6) continue;
    Columns row = {{"MitID", ids.schneider}, {"Datum", Day(date)}, {"Active1", true}, {"Von1", At(6, 0)},
                   {"Bis1", At(14, 0)}, {"LocID1", halle3}};
    // Wednesdays, the 1st, 8th, 15th, 22nd and 29th, get a second shift with its own place,
    // activity and comment. Its columns are added only here, so on other days the insert does not
    // name them.
    if (wd == 3) {
      row.insert(row.end(), {{"Active2", true}, {"Von2", At(15, 0)}, {"Bis2", At(17, 30)}, {"TaetID2", mon},
                             {"LocID2", lager}, {"Kommentar2", "Inventurvorbereitung"}});
    }
    Insert(db, "tbl_einsatz", row);
  }
  // Has to equal the KalID of the entries written below. The setting is global and stays changed
  // after the return.
  GlobalSettings.EventKalID = 1;
  // An event covers whole days, from 00:00 of the first to 23:59 of the last.
  auto event = [&](int from, int to, const char* name) {
    Insert(db, "tbl_bkal_entry", {{"KalID", 1}, {"Art", 9}, {"Von", Stamp(tObDate(static_cast<std::uint16_t>(from), 4, 2026), 0, 0)},
                                  {"Bis", Stamp(tObDate(static_cast<std::uint16_t>(to), 4, 2026), 23, 59)}, {"Bezeichnung", name}});
  };
  event(15, 15, "Betriebsversammlung");
  event(20, 24, "Hannover Messe");
  // Lies within the fair from the 20th to the 24th, so this day has two events at once, and as a
  // Wednesday two shifts as well.
  event(22, 22, "Kundenaudit");

  // Production results of Lukas Schneider on three operations.
  for (int n = 1; n <= 3; ++n) Insert(db, "tbl_stamm_ebene", {{"Nummer", n}});
  const std::int32_t kunde = Insert(db, "tbl_proj_level", {{"Nummer", "10001"}, {"Bezeichnung", "Müller Antriebstechnik GmbH"}, {"EbeneID", 1}});
  const std::int32_t auftrag = Insert(db, "tbl_proj_level", {{"Nummer", "4711"}, {"Bezeichnung", "Getriebegehäuse GG-40"}, {"EbeneID", 2}, {"OwnerID", kunde}});
  // Each operation belongs to the order and the order to the customer through OwnerID. A braced
  // list is evaluated from left to right, so the operations are inserted in the order of their
  // numbers.
  const std::int32_t ops[3] = {
      Insert(db, "tbl_proj_level", {{"Nummer", "10"}, {"Bezeichnung", "Fräsen"}, {"Bez2", "Los 1/2026"}, {"EbeneID", 3}, {"OwnerID", auftrag}}),
      Insert(db, "tbl_proj_level", {{"Nummer", "20"}, {"Bezeichnung", "Bohren"}, {"Bez2", "Los 1/2026"}, {"EbeneID", 3}, {"OwnerID", auftrag}}),
      Insert(db, "tbl_proj_level", {{"Nummer", "30"}, {"Bezeichnung", "Entgraten"}, {"Bez2", "Los 1/2026"}, {"EbeneID", 3}, {"OwnerID", auftrag}})};
  // The plan loop left the date on the 1st of May, so it has to be set back.
  date = tObDate(1, 4, 2026);
  for (int d = 1; d <= 30; ++d, date.NextDay()) {
    const int wd = date.GetDayOfWeek();
    if (wd == 0 || wd == 6 || d == 3 || d == 6) continue;
    const double faktoren[3] = {100, 0, 50};
    for (int k = 0; k < 3; ++k) {
      // Leaves gaps so that the days differ: the 7th lacks the second operation, the 8th the
      // first, and the 9th has all three.
      if ((d + k) % 4 == 0) continue;
      // Blocks of two hours in a row from 6:00, the third from 10:00 to 12:00. Dauer is a literal
      // and has to change together with the step of two.
      Insert(db, "tbl_erg_bde", {{"ProjID", ops[k]}, {"MitID", ids.schneider}, {"Von", Stamp(date, 6 + k * 2, 0)},
                                 {"Bis", Stamp(date, 8 + k * 2, 0)}, {"VonArt", 65}, {"Dauer", 2.0},
                                 {"Faktor_Zeit", 1.0}, {"Faktor_Wert", faktoren[k]}, {"Satz_Mit", 42.0},
                                 {"Satz_Gem", 18.0}});
    }
  }
  // One name for each of the three levels created above, in their order from customer to
  // operation.
  GlobalSettings_BDE.EbeneBezeichnung = {"Kunde", "Auftrag", "Arbeitsgang"};
  // 3 is also the kind with which Becker's errand sections start and stop.
  GlobalSettings.Gehtgruende[3].KumulReport = true;
  return ids;
}

void CreateSampleTables(db::Database& db) {
  // tbl_abwesenheit, tbl_stamm_fehlgr and tbl_stamm_ress get no rows from FillSampleMonth and stay
  // empty.
  CreateSchemaTables(db, {"tbl_mit", "tbl_abt", "tbl_stamm_abrkr", "tbl_erg_tage", "tbl_erg_tage_zeiten",
                          "tbl_erg_tage_zkto", "tbl_erg_tage_werte", "tbl_mit_zkto", "tbl_stamm_zkto",
                          "tbl_lohnart", "tbl_einsatz", "tbl_stamm_location", "tbl_bkal_entry",
                          "tbl_stamm_jobdescr", "tbl_zeit_pze", "tbl_abwesenheit", "tbl_stamm_fehlgr",
                          "tbl_erg_bde", "tbl_proj_level", "tbl_stamm_ress", "tbl_stamm_ebene"});
}

// The time is added as a fraction of a day, like in At: 9.5 / 24 is 09:30.
double SamplePrintTime() { return tObDate(4, 5, 2026).GetDateTime() + 9.5 / 24; }

bool MakeSampleReports(db::Database& db, const SampleIds& ids, std::vector<std::pair<std::string, std::string>>& pdfs) {
  const tObDate von(1, 4, 2026), bis(30, 4, 2026);
  tObDateRange range;
  range.From = von;
  range.To = bis;
  const double printed = SamplePrintTime();

  // FillTempErgebnis is given a range but no employees, so the selection has to be in place before
  // it. Emptying it first drops what an earlier call in the same process left, and the running
  // number keeps the three in a fixed order.
  MitSelTable().Open();
  MitSelTable().Empty();
  int order = 0;
  for (std::int32_t mit : {ids.becker, ids.fischer, ids.schneider}) MitSelTable().Append({mit, ++order});
  selfdesk::TempErgebnisTables journal(db);
  // A failed fill would paint an empty sample.
  if (!selfdesk::FillTempErgebnis(range, false, false, journal)) return false;
  selfdesk::JournalVariables jv;
  jv.aVon = von.GetDateStr();
  jv.aBis = bis.GetDateStr();
  jv.Version = kVersion;
  jv.printTime = printed;
  if (!Paint(selfdesk::RepJourA4(journal, jv), pdfs, "journal")) return false;

  selfdesk::TempEinsatzTables plan(db);
  if (!selfdesk::FillTempEinsatz(ids.schneider, range, plan)) return false;
  if (!Paint(selfdesk::RepEinsatzSolo(plan, {jv.aVon, jv.aBis, "Schneider, Lukas", "1003", kVersion, printed}, true),
             pdfs, "einsatzplan")) {
    return false;
  }

  std::string pdf;
  // This call reports success as 0, unlike the fill functions around it, which return true. It
  // also delivers finished PDF bytes, so Paint is not needed.
  if (selfdesk::BuildZeitSoloReport(db, ids.becker, von, bis, pdf) != 0) return false;
  pdfs.emplace_back("zeitliste", std::move(pdf));

  // What "bdemitjour" answers: the server's user never has the right to see
  // rates and costs, so PrepareBDEMitReport hides them; only the print time
  // is the samples' own.
  if (!AddMitToSelection(ids.schneider, &db)) return false;
  // Declared here because PrepareBDEMitReport only sets it up and RepErgMit then reads from it; it
  // has to live until the report is painted.
  db::Query query(db);
  selfdesk::ErgMitVariables ev;
  if (!selfdesk::PrepareBDEMitReport(range, db, query, ev)) return false;
  // Set after the preparation, which fills ev and could otherwise overwrite both values.
  ev.Version = kVersion;
  ev.printTime = printed;
  return Paint(selfdesk::RepErgMit(query, ev), pdfs, "bde_auswertung");
}

}  // namespace kalvex::testing
