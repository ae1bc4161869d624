/*
 * Builds the printable list of time bookings, setting each booking's current date, time and kind
 * beside its original ones. PrepareZeitShortList runs the query and stops if it yields nothing;
 * otherwise RepBewListeZeitShort takes the rows over and turns them into bands, with a head band
 * per employee. Column heads and rows share one column definition, which keeps them aligned.
 */
#include "apps/selfdesk/reports/zeit_short_report.h"

#include <cmath>
#include <utility>

#include "apps/selfdesk/reports/report_layout.h"
#include "apps/selfdesk/reports/report_queries.h"
#include "apps/selfdesk/reports/report_rows.h"
#include "apps/selfdesk/reports/report_texts.h"
#include "common/base/german_format.h"

namespace kalvex::selfdesk {

namespace {

// 31.12.2099: the date an invalid or missing original date is stored as.
bool IsEmptyOriginal(const Rows& rows, std::size_t r) {
  if (rows.IsNull(r, "Org_Datum")) return true;
  // Comparing whole days ignores a time of day stored with the date.
  return std::floor(rows.T(r, "Org_Datum")) == std::floor(tObDate(31, 12, 2099).GetDateTime());
}

// Each row passes its five texts in this order, so a column added or moved here needs the same
// change in the row band.
const std::vector<ReportColumn>& Columns() {
  static const std::vector<ReportColumn> columns = {{"aktuell Datum/Zeit", 36}, {"Art", 27},
                                                    {"Original Datum/Zeit", 36}, {"Art", 27},
                                                    {"Letzte Änderung am", 60}};
  return columns;
}

}  // namespace

report::Report RepBewListeZeitShort(db::Query& zeitShort, const ZeitShortVariables& vars) {
  const Rows rows = TakeRows(zeitShort);
  report::Report rep;
  rep.title = "Zeitbuchungen";
  rep.page.orientation = report::Orientation::Portrait;
  rep.footerLeft = vars.Version;
  const double width = rep.page.ContentWidth();
  rep.pageHeader = TitleBand("Zeitbuchungen", {"Vom " + vars.aVon + " bis " + vars.aBis}, width);
  rep.columnHeads = ColumnHeadBand(Columns());
  report::TextStyle bold;
  bold.bold = true;

  // A new head appears whenever mrecno changes from the row before, so the rows must arrive
  // grouped by it; an employee whose rows were scattered would get several heads. The start value
  // -1 makes the first row open a group, as long as no mrecno is -1.
  std::int64_t group = -1;
  for (std::size_t r = 0; r < rows.Count(); ++r) {
    if (rows.I(r, "mrecno") != group) {
      group = rows.I(r, "mrecno");
      report::Band head(report::BandKind::GroupHead, 6);
      head.repeatOnNewPage = true;
      head.Text(0, 1, 20, 4.2, "Pers.-Nr.", bold);
      head.Text(20, 1, 30, 4.2, rows.S(r, "persnr"));
      head.Text(55, 1, 15, 4.2, "Name", bold);
      head.Text(70, 1, 110, 4.2, rows.S(r, "nachname") + ", " + rows.S(r, "vorname"));
      rep.Add(std::move(head));
    }
    // Decides both original columns together: without a usable original date, time and kind are
    // not shown either, even if the row holds values for them.
    const bool empty = IsEmptyOriginal(rows, r);
    const std::string changed = rows.IsNull(r, "Changed_On") ? "" : FormatDateTime(rows.T(r, "Changed_On"));
    rep.Add(ColumnBand(report::BandKind::Row, Columns(),
                       {FormatDate(rows.T(r, "Datum")) + " " + FormatTime(rows.T(r, "Zeit")).substr(0, 5),
                        ZeitKindText(static_cast<std::int32_t>(rows.I(r, "Art"))),
                        empty ? "<leer>"
                              : FormatDate(rows.T(r, "Org_Datum")) + " " + FormatTime(rows.T(r, "Org_Zeit")).substr(0, 5),
                        empty ? "<leer>" : ZeitKindText(static_cast<std::int32_t>(rows.I(r, "Org_Art"))), changed}));
  }
  return rep;
}

bool PrepareZeitShortList(const tObDateRange& range, report::Report& report, db::Database& db,
                          const std::string& version) {
  db::Query q(db);
  OpenZeitShortList(range, q);
  // On an empty result the caller's report stays untouched. Errors from the query are not caught
  // here, so false means only that there were no bookings.
  if (q.IsEmpty()) return false;
  report = RepBewListeZeitShort(q, {range.From.GetDateStr(), range.To.GetDateStr(), version});
  return true;
}

}  // namespace kalvex::selfdesk
