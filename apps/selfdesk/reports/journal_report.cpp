/*
 * Builds the attendance journal as an in-memory report, from result tables that must already be
 * filled. RepJourA4 first reads all the tables it needs and indexes the detail rows by employee or
 * day, then walks the employees and, inside each, the days, adding bands in print order. Sums and
 * account totals gather while the day lines are laid out and are printed after the last day, so
 * both come from one pass. They start afresh for each employee. The helpers above it turn single
 * values into cell texts, and the column lists fix where those texts stand.
 */
#include "apps/selfdesk/reports/journal_report.h"

#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "apps/selfdesk/reports/report_functions.h"
#include "apps/selfdesk/reports/report_layout.h"
#include "apps/selfdesk/reports/report_rows.h"
#include "apps/selfdesk/reports/report_texts.h"
#include "common/base/german_format.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::selfdesk {

namespace {

using report::Align;
using report::Band;
using report::BandKind;

// Millimetres by which the lines under a day are set in; the day line itself starts at 0.
constexpr double kIndent = 30;
constexpr report::Rgb kAlternateDay = 0xEEF2F6;

// The widths add up to 273 mm, of which Status takes 101 because it holds free text. Widening a
// column moves all those after it to the right. The order is shared with the day line and the sum
// line in RepJourA4, which pass their texts by position.
const std::vector<ReportColumn>& DayColumns() {
  static const std::vector<ReportColumn> columns = {
      {"Datum", 23},           {"Tag", 9},           {"Profil", 18},          {"Gesamt", 17, Align::Right},
      {"Pausen", 17, Align::Right}, {"Ist", 17, Align::Right}, {"Soll", 17, Align::Right},
      {"Differenz", 19, Align::Right}, {"Überstd.", 18, Align::Right}, {"Nacht", 17, Align::Right},
      {"Status", 101}};
  return columns;
}

// Gives widths and alignment only: the heading row in RepJourA4 spells out its captions again, so
// a renamed or moved column must be changed there and in AccountTexts too.
const std::vector<ReportColumn>& AccountColumns() {
  static const std::vector<ReportColumn> columns = {
      {"Zeitkonto", 48},           {"Anfang", 28, Align::Right},     {"Vortrag", 28, Align::Right},
      {"Differenz", 28, Align::Right}, {"Gefiltert", 28, Align::Right}, {"Belastung", 28, Align::Right},
      {"Gutschrift", 28, Align::Right}, {"Veränderung", 28, Align::Right}};
  return columns;
}

// The short form cuts the seconds off and does not round: 07:59:59 becomes 07:59.
std::string TimeText(TDateTime t, int timesFormat) {
  std::string text = FormatTime(t);
  return timesFormat == 1 ? text.substr(0, 5) : text;
}

// Returns 0 for Sunday to 6 for Saturday, counting from TDateTime's day 0, Saturday 30.12.1899:
// day 0 gives 6, day 1 gives 0. C++ remainders can be negative, so 7 is added and the remainder
// taken again: day -8 gives -2, then 5, a Friday. Rounding down with floor keeps a time of day
// from shifting dates before day 0.
int Weekday(TDateTime date) {
  const long long day = static_cast<long long>(std::floor(date));
  return static_cast<int>(((day + 6) % 7 + 7) % 7);
}

// Rows must arrive in date order, since the first sets the opening balance and the latest the
// closing one. With Vortrag 12 and NeuSaldo 2, then 15 and 3, start is 10, lastVortrag 15 and
// neuSaldo 5, so opening plus change gives the closing balance.
void AddAccount(AccountTotals& t, const Rows& k, std::size_t row) {
  if (!t.any) t.start = k.D(row, "Vortrag") - k.D(row, "NeuSaldo");
  t.any = true;
  t.lastVortrag = k.D(row, "Vortrag");
  t.differenz += k.D(row, "Differenz");
  t.filtered += k.D(row, "Filtered");
  t.outVal += k.D(row, "OutVal");
  t.inVal += k.D(row, "InVal");
  t.neuSaldo += k.D(row, "NeuSaldo");
}

// The order must match AccountColumns: outVal stands under Belastung, before inVal under
// Gutschrift.
std::vector<std::string> AccountTexts(const std::string& name, const AccountTotals& t, bool inMinutes) {
  return {name,
          HoursText(t.start, inMinutes),
          HoursText(t.lastVortrag, inMinutes),
          HoursText(t.differenz, inMinutes),
          HoursText(t.filtered, inMinutes),
          HoursText(t.outVal, inMinutes),
          HoursText(t.inVal, inMinutes),
          HoursText(t.neuSaldo, inMinutes)};
}

// "##elohn" by employee, then value and wage type on both engines: its
// index holds only the employee, and the engines return rows of equal
// index keys in different orders.
Rows ReadWageTypeList(db::Database& db) {
  db::Query q(db);
  q.SetSQL("SELECT * FROM " + Get_dm_Temp_PZE().laDef.name + " ORDER BY MitID,Wert,LohnartID");
  q.Open();
  return TakeRows(q);
}

// A code other than 0 replaces the notice, which is then not printed. The text is looked up by
// name in the function table; a call without a result leaves the cell empty.
std::string StatusText(std::int64_t code, const std::string& notice) {
  if (code == 0) return notice;
  return KalvexReportFunctions().Call("FehlertextByNr", static_cast<int>(code)).value_or("");
}

}  // namespace

report::Report RepJourA4(TempErgebnisTables& tables, const JournalVariables& vars) {
  db::Database& db = tables.database;
  const Tdm_Temp_PZE& dm = Get_dm_Temp_PZE();
  // Only the columns the report prints, and the wage-type lines only when
  // they are printed.
  const Rows mit =
      ReadRows(db, dm.mitDef, "RecNo,PersNr,Nachname,Vorname,UrlSaldo,FixSollJN,FixSollwert,AbtBez,AbrKrBez");
  // A column used further down must be named in its table's list here. RecNo is the key by which
  // the day's detail rows are found through their DayID.
  const Rows tage = ReadRows(db, dm.daysDef,
                             "RecNo,MitID,Datum,h_Gesamt,h_Pausen_Ist,f_Pausen_override,h_Ist_Eff,h_Soll_Eff,h_Diff,"
                             "h_Ueber,h_Nacht,Nr_Fehlercode,StatusNotice,Nr_Profilart,Nr_Profil,Nr_Week_Soll,Nr_Week_Ist");
  const Rows zeiten = ReadRows(db, dm.zeitenDef, "DayID,Start_Eff,Start_Org,Stop_Eff,Stop_Org,Comment");
  const Rows zeitsum = ReadRows(db, dm.zeitsumDef);
  const Rows zkto = ReadRows(db, dm.zktoDef,
                             "DayID,Differenz,PerDifferenz,InVal,OutVal,NeuSaldo,Filtered,Vortrag,Nummer,Bezeichnung,Kurz");
  const Rows werte = vars.WithDetails ? ReadRows(db, dm.werteDef,
                                                 "DayID,Startzeit,Stopzeit,Stunden,Faktor,Wert,LohnartID,ZKtoNr,"
                                                 "Comment,Nummer,Bezeichnung")
                                      : Rows{};
  const Rows lohn = ReadWageTypeList(db);
  // Of returns row numbers, not rows, so each index may only be used with the table it was grouped
  // from.
  const auto tageOf = Group(tage, "MitID");
  const auto zeitenOf = Group(zeiten, "DayID");
  const auto zeitsumOf = Group(zeitsum, "DayID");
  const auto zktoOf = Group(zkto, "DayID");
  const auto werteOf = Group(werte, "DayID");
  const auto lohnOf = Group(lohn, "MitID");
  const bool m = vars.InMinutes;

  report::Report rep;
  rep.title = "Zeitjournal PZE";
  rep.page.orientation = report::Orientation::Landscape;
  rep.footerLeft = vars.Version;
  const double width = rep.page.ContentWidth();
  rep.pageHeader = TitleBand("Zeitjournal", {"vom " + vars.aVon + " bis " + vars.aBis,
                                             PrintTimeText(vars.printTime)},
                             width);
  // Only the day columns are repeated as page heads; the account and wage-type tables bring their
  // own heading rows in the body.
  rep.columnHeads = ColumnHeadBand(DayColumns());
  report::TextStyle bold;
  bold.bold = true;
  report::TextStyle small;
  small.size = 8;

  for (std::size_t e = 0; e < mit.values.size(); ++e) {
    const std::int64_t mitID = mit.I(e, "RecNo");
    Band head(BandKind::GroupHead, 9);
    // Days that run on to another page would otherwise stand there without the employee's name.
    head.repeatOnNewPage = true;
    head.Text(0, 1, 90, 4.2, mit.S(e, "Nachname") + ", " + mit.S(e, "Vorname"), bold);
    head.Text(90, 1, 50, 4.2, "Pers.-Nr. " + mit.S(e, "PersNr"));
    head.Text(140, 1, 65, 4.2, "Abteilung " + mit.S(e, "AbtBez"));
    head.Text(0, 5, 90, 4.2, "Abrechnungskreis " + mit.S(e, "AbrKrBez"));
    if (vars.MitUrlSaldo) head.Text(140, 5, 65, 4.2, "Urlaub " + FormatFixed(mit.D(e, "UrlSaldo"), 2) + " Tg");
    head.HLine(0, width, 9);
    rep.Add(std::move(head));

    std::array<double, 7> sums{};
    // Keyed by account number. An entry is created empty on first use, which is how AddAccount
    // recognises the first row.
    std::map<std::int64_t, AccountTotals> accounts;
    std::map<std::int64_t, std::string> accountNames;
    int dayIndex = 0;
    for (std::size_t d : Of(tageOf, mitID)) {
      const std::int64_t dayID = tage.I(d, "RecNo");
      const TDateTime datum = tage.T(d, "Datum");
      // The order is that of the columns Gesamt to Nacht, and sums uses the same positions for the
      // employee's sum line.
      const double values[7] = {tage.D(d, "h_Gesamt"), tage.D(d, "h_Pausen_Ist"), tage.D(d, "h_Ist_Eff"),
                                tage.D(d, "h_Soll_Eff"), tage.D(d, "h_Diff"), tage.D(d, "h_Ueber"),
                                tage.D(d, "h_Nacht")};
      // The stored values are added, not the printed texts, so the formatting of a day does not
      // affect the sum.
      for (int i = 0; i < 7; ++i) sums[static_cast<std::size_t>(i)] += values[i];
      // A star before the break marks a day whose f_Pausen_override is set.
      const std::string pausen = (tage.B(d, "f_Pausen_override") ? "*" : "") + HoursText(values[1], m);
      Band day = ColumnBand(BandKind::Row, DayColumns(),
                            {FormatDate(datum), WeekdayShort(Weekday(datum)),
                             JournalProfileText(static_cast<std::int32_t>(tage.I(d, "Nr_Profilart")),
                                                static_cast<std::int32_t>(tage.I(d, "Nr_Profil")),
                                                static_cast<std::int32_t>(tage.I(d, "Nr_Week_Soll")),
                                                static_cast<std::int32_t>(tage.I(d, "Nr_Week_Ist"))),
                             HoursText(values[0], m), pausen, HoursText(values[2], m), HoursText(values[3], m),
                             HoursText(values[4], m), HoursText(values[5], m), HoursText(values[6], m),
                             StatusText(tage.I(d, "Nr_Fehlercode"), tage.S(d, "StatusNotice"))});
      // Counts days only, so the second, fourth and so on are shaded however many detail lines
      // stand between them; the detail lines stay unshaded.
      if (dayIndex++ % 2 == 1) day.background = kAlternateDay;
      rep.Add(std::move(day));

      for (std::size_t z : Of(zeitenOf, dayID)) {
        // Each effective time is followed by the original one in brackets, as in "08:00 (07:53) -
        // 16:30 (16:34)".
        const std::string line = TimeText(zeiten.T(z, "Start_Eff"), vars.TimesFormat) + " (" +
                                 TimeText(zeiten.T(z, "Start_Org"), vars.TimesFormat) + ") - " +
                                 TimeText(zeiten.T(z, "Stop_Eff"), vars.TimesFormat) + " (" +
                                 TimeText(zeiten.T(z, "Stop_Org"), vars.TimesFormat) + ")";
        Band b(BandKind::Row, 3.8);
        b.Text(kIndent, 0, 70, 3.8, line, small);
        b.Text(kIndent + 72, 0, 120, 3.8, zeiten.S(z, "Comment"), small);
        rep.Add(std::move(b));
      }
      for (std::size_t s : Of(zeitsumOf, dayID)) {
        Band b(BandKind::Row, 3.8);
        // Always decimal hours, even when InMinutes is set.
        b.Text(kIndent, 0, 70, 3.8,
               "darin " + FormatFixed(zeitsum.D(s, "Stunden"), 2) + " h in " + std::to_string(zeitsum.I(s, "Anzahl")) +
                   " Abschnitt(en)",
               small);
        b.Text(kIndent + 72, 0, 120, 3.8, zeitsum.S(s, "Comment"), small);
        rep.Add(std::move(b));
      }
      for (std::size_t k : Of(zktoOf, dayID)) {
        const std::int64_t nummer = zkto.I(k, "Nummer");
        AddAccount(accounts[nummer], zkto, k);
        accountNames[nummer] = zkto.S(k, "Bezeichnung");
        // The line shows the day's net movement: Differenz 1, InVal 0.5 and OutVal 2 give -0.5.
        // The letters added below stand for Gutschrift and Belastung, and a row with both amounts
        // gets both.
        std::string text = zkto.S(k, "Kurz") + " " +
                           HoursText(zkto.D(k, "Differenz") + zkto.D(k, "InVal") - zkto.D(k, "OutVal"), m);
        if (zkto.D(k, "InVal") != 0) text += " G";
        if (zkto.D(k, "OutVal") != 0) text += " B";
        Band b(BandKind::Row, 3.8);
        b.Text(kIndent, 0, 90, 3.8, text, small);
        rep.Add(std::move(b));
        // The period difference is only shown here; AddAccount does not take it into the totals.
        if (zkto.D(k, "PerDifferenz") != 0) {
          Band p(BandKind::Row, 3.8);
          p.Text(kIndent, 0, 120, 3.8, zkto.S(k, "Kurz") + " Periode " + HoursText(zkto.D(k, "PerDifferenz"), m),
                 small);
          rep.Add(std::move(p));
        }
      }
      if (vars.WithDetails) {
        for (std::size_t w : Of(werteOf, dayID)) {
          // A row without a wage type (LohnartID 0) is named by its comment.
          const std::string name = werte.I(w, "LohnartID") == 0
                                       ? werte.S(w, "Comment")
                                       : werte.S(w, "Nummer") + " " + werte.S(w, "Bezeichnung");
          Band b(BandKind::Row, 3.8);
          // These times are always "hh:mm", whatever TimesFormat says.
          b.Text(kIndent, 0, 18, 3.8, TimeText(werte.T(w, "Startzeit"), 1), small);
          b.Text(kIndent + 18, 0, 18, 3.8, TimeText(werte.T(w, "Stopzeit"), 1), small);
          // Text returns the cell it added, so the alignment can be set on it directly.
          b.Text(kIndent + 36, 0, 18, 3.8, HoursText(werte.D(w, "Stunden"), m), small).style.align = Align::Right;
          b.Text(kIndent + 56, 0, 16, 3.8, FormatFixed(werte.D(w, "Faktor"), 2), small).style.align = Align::Right;
          b.Text(kIndent + 74, 0, 18, 3.8, FormatFixed(werte.D(w, "Wert"), 0) + " %", small).style.align = Align::Right;
          b.Text(kIndent + 96, 0, 100, 3.8, name, small);
          if (werte.I(w, "ZKtoNr") != 0) b.Text(kIndent + 198, 0, 30, 3.8, "Konto " + std::to_string(werte.I(w, "ZKtoNr")), small);
          rep.Add(std::move(b));
        }
      }
    }

    // Also printed for an employee without days, then with zero sums.
    Band total = ColumnBand(BandKind::GroupFoot, DayColumns(),
                            {"Summe", "", "", HoursText(sums[0], m), HoursText(sums[1], m), HoursText(sums[2], m),
                             HoursText(sums[3], m), HoursText(sums[4], m), HoursText(sums[5], m),
                             HoursText(sums[6], m), ""},
                            bold);
    total.HLine(0, width, 0);
    rep.Add(std::move(total));

    if (mit.B(e, "FixSollJN")) {
      Band note(BandKind::Row, 8.4);
      // The height is two lines of 4.2 mm, for the wrapped text.
      note.Text(0, 0, width, 8.4,
                "Hinweis: Dieser Auswertung liegt ein vom Anwender fest vorgegebener Sollstundenwert für den "
                "Gesamtzeitraum zugrunde, der zum Druckzeitpunkt " +
                    FormatFixed(mit.D(e, "FixSollwert"), 2) + " h (Stunden) beträgt.")
          .wrap = true;
      rep.Add(std::move(note));
    }

    if (!accounts.empty()) {
      rep.Add(ColumnBand(BandKind::Row, AccountColumns(),
                         {"Zeitkonto", "Anfang", "Vortrag", "Differenz", "Gefiltert", "Belastung", "Gutschrift",
                          "Veränderung"},
                         bold));
      AccountTotals all;
      // Accounts 1 to 10 are listed in ascending order, leaving out those without rows. The
      // closing sum covers just the accounts listed; one with another number shows only in its day
      // lines.
      for (std::int64_t nr = 1; nr <= 10; ++nr) {
        auto it = accounts.find(nr);
        if (it == accounts.end() || !it->second.any) continue;
        const AccountTotals& t = it->second;
        rep.Add(ColumnBand(BandKind::Row, AccountColumns(),
                           AccountTexts(std::to_string(nr) + " " + accountNames[nr], t, m)));
        all.start += t.start;
        all.lastVortrag += t.lastVortrag;
        all.differenz += t.differenz;
        all.filtered += t.filtered;
        all.outVal += t.outVal;
        all.inVal += t.inVal;
        all.neuSaldo += t.neuSaldo;
      }
      rep.Add(ColumnBand(BandKind::Row, AccountColumns(), AccountTexts("Summe Zeitkonten", all, m), bold));
    }
    // The flag belongs to the whole report, so the note appears in every employee's block,
    // whichever account it concerns.
    if (vars.VortragFehler) {
      rep.Add(TextBand(BandKind::Row,
                       "Hinweis: Bei mindestens einem Zeitkonto konnte wegen nicht passender bzw. fehlender "
                       "Abschlußdaten kein Vortrag ermittelt werden!",
                       width));
    }

    const std::vector<std::size_t> wages = Of(lohnOf, mitID);
    if (!wages.empty()) {
      const std::vector<ReportColumn> cols = {{"Lohnart", 25}, {"Bezeichnung", 90}, {"Menge", 30, Align::Right}};
      rep.Add(ColumnBand(BandKind::Row, cols, {"Lohnart", "Bezeichnung", "Menge"}, bold));
      for (std::size_t w : wages) {
        const std::string unit = lohn.B(w, "WertIstTage") ? " Tg" : " h";
        // Always with decimals: hours and minutes are for the day lines,
        // sums and account totals, and days ("Tg") have no minutes.
        rep.Add(ColumnBand(BandKind::Row, cols,
                           {lohn.S(w, "Nummer"), lohn.S(w, "Bezeichnung"), HoursText(lohn.D(w, "Stunden"), false) + unit}));
      }
    }
    // An empty band that sets the next employee apart.
    Band gap(BandKind::GroupFoot, 4);
    rep.Add(std::move(gap));
  }
  return rep;
}

}  // namespace kalvex::selfdesk
