/*
 * Lays out one employee's deployment days as a landscape report: the rows are read from the
 * temporary table, the page header is built from the variables, and each row becomes one cell of a
 * cross table that is finally added to the report.
 */
#include "apps/selfdesk/reports/einsatz_report.h"

#include "apps/selfdesk/reports/report_layout.h"
#include "apps/selfdesk/reports/report_rows.h"
#include "common/base/german_format.h"
#include "platform/report/cross_table.h"

namespace kalvex::selfdesk {

report::Report RepEinsatzSolo(TempEinsatzTables& tables, const EinsatzVariables& vars, bool withLocation) {
  // The table must already be filled, as nothing here computes its content.
  const Rows days = ReadRows(tables.database, Get_dm_TempEinsatz().einsatzTageDef);

  report::Report rep;
  rep.title = "Einsatzplan";
  rep.page.orientation = report::Orientation::Landscape;
  rep.footerLeft = vars.Version;
  const double width = rep.page.ContentWidth();
  std::vector<std::string> lines = {PrintTimeText(vars.printTime)};
  if (!vars.aVon.empty() && !vars.aBis.empty()) lines.push_back("vom " + vars.aVon + " bis " + vars.aBis);
  lines.push_back("Name " + vars.aName);
  lines.push_back("Personalnummer " + vars.aPersNr);
  rep.pageHeader = TitleBand("Einsatzplan", lines, width);

  report::CrossTable cross({{"Datum", 24}, {"Ereignis 1", 45}, {"Ereignis 2", 45}});
  for (std::size_t r = 0; r < days.Count(); ++r) {
    std::vector<std::string> cell;
    // Empty fields add no line: with location, a slot with a time range and comment but no place
    // gets two lines.
    for (const char* field : withLocation ? std::vector<const char*>{"Zeitraum", "EinsatzOrt", "Kommentar"}
                                          : std::vector<const char*>{"Zeitraum", "Kommentar"}) {
      const std::string text = days.S(r, field);
      if (!text.empty()) cell.push_back(text);
    }
    const std::int64_t nr = days.I(r, "EinsatzNr");
    // The slot number selects the column and also makes its heading: 2 gives "Einsatz 2".
    cross.Add({FormatDate(days.T(r, "Datum")), days.S(r, "Event1"), days.S(r, "Event2")}, nr,
              "Einsatz " + std::to_string(nr), cell);
  }
  cross.AddTo(rep);
  return rep;
}

}  // namespace kalvex::selfdesk
