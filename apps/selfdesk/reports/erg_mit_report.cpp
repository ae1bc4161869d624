#include "apps/selfdesk/reports/erg_mit_report.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <utility>

#include "apps/selfdesk/reports/report_layout.h"
#include "apps/selfdesk/reports/report_queries.h"
#include "apps/selfdesk/reports/report_rows.h"
#include "apps/selfdesk/reports/report_texts.h"
#include "common/base/german_format.h"
#include "model/settings/benutzer.h"
#include "model/settings/mandant.h"
#include "model/settings/settings_bde.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/log_throttle.h"
#include "platform/utf8.h"

namespace kalvex::selfdesk {

namespace {

using report::Align;

constexpr std::int32_t kAmountsRight = 32;

constexpr std::size_t kLevelsColumn = 7;
constexpr double kRowLineMm = 3.8;
// A generous width of one character of the rows' 8-point face, so that the
// estimate of the wrapped lines never falls short.
constexpr double kCharMm = 1.75;

// The head of the first column is on two lines ("Mitarbeitername /" and
// "Ressourcenbezeichnung"), each as wide as the column. Without amounts the
// rate and cost columns take no room and the capture levels get it.
std::vector<ReportColumn> ErgMitColumns(const std::string& pHeader, bool showAmounts) {
  const double amount = showAmounts ? 22 : 0;
  return {{"Mitarbeitername / Ressourcenbezeichnung", 45},
          {"Nummer", 17},
          {"Von", 29},
          {"Bis", 29},
          {"Dauer", 18, Align::Right},
          {showAmounts ? "Stundensatz" : "", amount, Align::Right},
          {showAmounts ? "Kosten" : "", amount, Align::Right},
          {pHeader, 69 + 2 * (22 - amount)},
          {"Zurechnung", 22, Align::Right}};
}

// Lines the text takes in a column when wrapped at word boundaries.
int WrappedLines(const std::string& text, double widthMm) {
  const double perLine = std::max(1.0, std::floor((widthMm - 1) / kCharMm));
  int lines = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
    lines += std::max(1, static_cast<int>(std::ceil(static_cast<double>(utf8::Length(line)) / perLine)));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

struct Sums {
  double duration = 0, cost = 0;
  void Add(const BdeCosting& c) {
    duration += c.duration;
    cost += c.cost;
  }
  double AverageRate() const { return duration == 0 ? 0 : cost / duration; }
};

// Amounts and hours with thousands separators: the columns hold sums of a
// month and more.
std::string Grouped(double value) { return GroupThousands(FormatFixed(value, 2)); }
std::string AmountIfShown(double value, bool show) { return show ? Grouped(value) : ""; }

report::Band SumBand(report::BandKind kind, const std::vector<ReportColumn>& cols, const std::string& caption,
                     const Sums& s, bool show) {
  report::TextStyle bold;
  bold.bold = true;
  report::Band band = ColumnBand(kind, cols,
                                 {caption, "", "", "", Grouped(s.duration) + " h",
                                  AmountIfShown(s.AverageRate(), show), AmountIfShown(s.cost, show), "", ""},
                                 bold);
  band.HLine(0, 273, 0);
  return band;
}

// The orders of the selected employees' results in the range go into the
// request's order selection: the selection would otherwise be whatever the
// request left there (empty for a fresh request) and the report empty.
void SelectOrdersOfResults(const tObDateRange& range, db::Database& db) {
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  projSel.Empty();
  db::Query q(db);
  q.Add("SELECT DISTINCT ProjID FROM tbl_erg_bde");
  q.Add(" WHERE (MitID IN (SELECT RecNo FROM ##mitsel))");
  q.Add(" AND (Von BETWEEN :fromDate AND :toDate)");
  q.Add(" ORDER BY ProjID");
  q.SetParam("fromDate", Value::DateTime(range.From.GetDateTime()));
  q.SetParam("toDate", Value::DateTime(range.To.GetDateTime() + 86399.0 / 86400.0));
  q.Open();
  AddToSelection(projSel, q, "ProjID");
}

}  // namespace

bool PrepareBDEMitReport(const tObDateRange& range, db::Database& db, db::Query& query, ErgMitVariables& vars) {
  try {
    SelectOrdersOfResults(range, db);
  } catch (const std::exception& e) {
    // Answered false, as a failed report query is: the worker answers 5.
    LogFailureByResult("PrepareBDEMitReport", e);
    return false;
  }
  query.SetDatabase(db);
  if (!SelectBDEReportData(&range, kSortByName, true, query)) return false;
  const auto& names = GlobalSettings_BDE.EbeneBezeichnung;
  vars.aVon = range.From.GetDateStr();
  vars.aBis = range.To.GetDateStr();
  vars.pHeader = names[2] + ", " + names[1] + ", " + names[0];
  vars.ShowAmounts = CurrentBenutzer.HasAlleProd() || AllBitsSet(CurrentBenutzer.AppRechte, kAmountsRight);
  return true;
}

report::Report RepErgMit(db::Query& ergProj, const ErgMitVariables& vars) {
  const Rows rows = ReadRows(ergProj);
  const bool show = vars.ShowAmounts;
  const std::vector<ReportColumn> cols = ErgMitColumns(vars.pHeader, show);

  report::Report rep;
  rep.title = "BDE Auswertung Mitarbeiter";
  rep.page.orientation = report::Orientation::Landscape;
  rep.footerLeft = vars.Version;
  const double width = rep.page.ContentWidth();
  rep.pageHeader = TitleBand("Auswertung Mitarbeiter / Ressourcen",
                             {PrintTimeText(vars.printTime),
                              "Vom " + vars.aVon + " bis " + vars.aBis},
                             width);
  rep.columnHeads = ColumnHeadBand(cols);
  report::TextStyle bold;
  bold.bold = true;

  Sums group, total;
  bool open = false;
  std::int64_t current = 0;
  std::string currentName;
  for (std::size_t r = 0; r < rows.Count(); ++r) {
    const std::int64_t id = rows.I(r, "mrID");
    const std::string name = rows.S(r, "mrName");
    if (!open || id != current || name != currentName) {
      if (open) rep.Add(SumBand(report::BandKind::GroupFoot, cols, "Summe", group, show));
      group = {};
      open = true;
      current = id;
      currentName = name;
      report::Band head = ColumnBand(report::BandKind::GroupHead, cols, {name, rows.S(r, "mrNummer")}, bold);
      head.repeatOnNewPage = true;
      rep.Add(std::move(head));
    }
    const BdeCosting c = CostBdeResult(rows.D(r, "Dauer"), rows.D(r, "Faktor_Zeit"), rows.D(r, "Faktor_Wert"),
                                       rows.D(r, "Satz_Mit"), rows.D(r, "Satz_Gem"));
    group.Add(c);
    total.Add(c);
    // The order on the first line, its two owners on the next, each
    // wrapped rather than cut: the customer's name is what a clerk looks for.
    report::TextStyle rowStyle;
    rowStyle.size = 8;
    const std::string levels = rows.S(r, "Bezeichnung") + ", " + rows.S(r, "Bez2") + "\n" +
                               rows.S(r, "Owner2Bez") + ", " + rows.S(r, "Owner1Bez");
    report::Band row = ColumnBand(report::BandKind::Row, cols,
                                  {"", "", FormatDateTime(rows.T(r, "Von")).substr(0, 16),
                                   FormatDateTime(rows.T(r, "Bis")).substr(0, 16), Grouped(c.duration) + " h",
                                   AmountIfShown(c.rate, show), AmountIfShown(c.cost, show), levels,
                                   FormatFixed(rows.D(r, "Faktor_Zeit") * 100, 0) + " %"},
                                  rowStyle);
    const double height = std::max(2, WrappedLines(levels, cols[kLevelsColumn].width)) * kRowLineMm;
    row.height = height;
    for (report::TextCell& cell : row.cells) {
      cell.height = height;
      if (cell.text == levels) cell.wrap = true;
    }
    rep.Add(std::move(row));
  }
  if (open) rep.Add(SumBand(report::BandKind::GroupFoot, cols, "Summe", group, show));
  rep.Add(SumBand(report::BandKind::Totals, cols, "Gesamt", total, show));
  return rep;
}

}  // namespace kalvex::selfdesk
