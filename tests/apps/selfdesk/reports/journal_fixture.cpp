/*
 * Writes one employee with two time accounts and a run of consecutive day results, each with its
 * times, account movements and wage hours, and then selects that employee. Master rows come first
 * because the day rows refer to their ids. Values vary by the day's index, so the same number of
 * days gives the same journal.
 */
#include "tests/apps/selfdesk/reports/journal_fixture.h"

#include "model/tree/selection.h"
#include "platform/db/mem_table.h"

namespace kalvex::testing {

// Both ends of the range are included: the last pass leaves To on the last day written. With days
// at 0 no day is written and To keeps its initial value.
JournalFixture FillJournal(db::Database& data, int days) {
  JournalFixture f;
  const std::int32_t abt = Insert(data, "tbl_abt", {{"Bezeichnung", "Montage"}});
  f.mitID = Insert(data, "tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Becker"}, {"Vorname", "Anna"},
                                     {"Abteilung", abt}, {"UrlSaldo", 12.5}, {"FixSoll", true},
                                     {"FixSollwert", 160.0}});
  Insert(data, "tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}, {"Kurz", "GZ"}, {"Journal", true}});
  Insert(data, "tbl_stamm_zkto", {{"Nummer", 3}, {"Bezeichnung", "Überstunden"}, {"Kurz", "ÜS"}, {"Journal", true}});
  const std::int32_t k1 = Insert(data, "tbl_mit_zkto", {{"MitID", f.mitID}, {"Nummer", 1}});
  const std::int32_t k3 = Insert(data, "tbl_mit_zkto", {{"MitID", f.mitID}, {"Nummer", 3}});
  const std::int32_t la = Insert(data, "tbl_lohnart", {{"Nummer", "100"}, {"Bezeichnung", "Normalstunden"}});
  tObDate date(1, 3, 2026);
  f.range.From = date;
  for (int d = 0; d < days; ++d, date.NextDay()) {
    f.range.To = date;
    // Special days repeat at different distances, counted from index 0: errors on 3, 10, 17, the
    // notice on 5, 12, 19 and the pause override on 1, 6, 11. At least six days are needed to see
    // each kind once.
    const bool error = d % 7 == 3;
    // The hours agree with each other: 8.5 in total less 0.5 pause is 8.0, and 8.0 less 7.75 is
    // the difference of 0.25.
    const std::int32_t day = Insert(
        data, "tbl_erg_tage",
        {{"MitID", f.mitID}, {"MandNr", 1}, {"Datum", Value::Date(date.GetDateTime())}, {"h_Gesamt", 8.5},
         {"h_Pausen_Ist", 0.5}, {"f_Pausen_override", d % 5 == 1}, {"h_Ist_Eff", 8.0}, {"h_Soll_Eff", 7.75},
         {"h_Diff", 0.25}, {"Nr_Fehlercode", error ? 30 : 0}, {"StatusNotice", d % 7 == 5 ? "Urlaub" : ""},
         {"Nr_Profilart", 4}, {"Nr_Profil", 2}, {"Nr_Week_Soll", d == 0 ? 2 : 1}, {"Nr_Week_Ist", 1}});
    // From 07:00 to 15:30 is the 8.5 hours stored. The _Org times lie a minute or two off, so
    // output that uses the wrong pair can be told apart.
    Insert(data, "tbl_erg_tage_zeiten",
           {{"DayID", day}, {"Start_Kind", 75}, {"Start_Eff", TimeValue("07:00")}, {"Start_Org", TimeValue("06:58")},
            {"Start_Eff_Valid", true}, {"Start_Eff_Dist", 0}, {"Stop_Kind", 71}, {"Stop_Eff", TimeValue("15:30")},
            {"Stop_Org", TimeValue("15:31")}, {"Stop_Eff_Valid", true}, {"Stop_Eff_Dist", 0}, {"Stunden", 8.5}});
    // Vortrag carries the balance on to the next day, NeuSaldo is the
    // day's new amount: account 1 moves from 10,00 by 0,25 a day, account 3
    // from 5,00 by a credit of 1,00 on the third day.
    Insert(data, "tbl_erg_tage_zkto",
           {{"DayID", day}, {"Zeitkonto", k1}, {"Differenz", 0.25}, {"Vortrag", 10.25 + 0.25 * d},
            {"NeuSaldo", 0.25}});
    // The credit falls on index 2, so a journal of fewer than three days stays at 5.0 on this
    // account.
    Insert(data, "tbl_erg_tage_zkto",
           {{"DayID", day}, {"Zeitkonto", k3}, {"Differenz", 0.0}, {"InVal", d == 2 ? 1.0 : 0.0},
            {"Vortrag", d >= 2 ? 6.0 : 5.0}, {"NeuSaldo", d == 2 ? 1.0 : 0.0}});
    Insert(data, "tbl_erg_tage_werte", {{"DayID", day}, {"LohnartID", la}, {"Stunden", 8.0}, {"Wert", 100.0},
                                        {"Startzeit", TimeValue("07:00")}, {"Stopzeit", TimeValue("15:30")}});
  }
  // The selection is held apart from the database passed in, so it needs its own row for the
  // employee.
  MitSelTable().Open();
  MitSelTable().Append({f.mitID, 1});
  return f;
}

}  // namespace kalvex::testing
