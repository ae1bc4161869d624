// The result slices of a production-order run as rows of tbl_erg_bde:
// building a row from a slice, deleting the old rows of the run's range and
// saving the new ones in one transaction.
//
// Runwatch deletes, saves, then rolls up (auftrag_istwerte.h). The deletion
// commits on its own, so a save that rolls back leaves the range without
// rows until the next cycle. Only slices whose Von lies in the deleted window
// are saved: the run reads bookings from before its range, and a row dated
// there would be reached by no later deletion and be counted again by every
// roll-up.
#pragma once

#include <cstdint>

#include "engine/production/ergebnis_bde.h"
#include "model/tree/proj_node.h"

namespace kalvex {

namespace db {
class Query;
}  // namespace db

// The row of a slice: Dauer is the slice's DauerSek in hours (an hour record
// has Von = Bis), quantities only with HasQty, the kinds as character codes.
tErgebnisData_BDE ErgebnisRowOf(const tAA_MitRessProjZeit_Eintrag& slice);

// The INSERT the rows are written with; its parameters are named as the
// columns. RecNo and CalcTime are left to the table.
void SetErgebnisInsertSQL(db::Query& query, bool withProjID);
// Binds the row to the INSERT's parameters; ProjID only with withProjID.
// False on an error.
bool SetErgebnisFields(bool withProjID, db::Query& query, const tErgebnisData_BDE& row, std::int32_t projID);
// Binds and executes the INSERT (prepared once per connection); false on an
// error.
bool AppendErgebnisRow(db::Query& query, const tErgebnisData_BDE& row, std::int32_t projID);
bool WriteErgebnisRow(db::Query& query, const tAA_MitRessProjZeit_Eintrag& slice);

// The deleted window of a run's range: from the first day 00:00 to the end
// of the last day, the whole second 23:59:59 included (Von < toExclusive).
struct ErgebnisWindow {
  TDateTime from = 0;
  TDateTime toExclusive = 0;
  bool Contains(TDateTime t) const { return t >= from && t < toExclusive; }
};
ErgebnisWindow ErgebnisWindowOf(const tObDateRange& range);

// Deletes the rows of the selected orders in the run's range: of the
// selected employees (every employee's with all) when the run has
// employees, and of the selected resources (every resource's with all)
// when it has resources. Each statement runs alone, outside any
// transaction; a failing one is passed over. True when one of them ran.
// A stopped run deletes nothing.
bool DeleteErgebnisseBDE(const tErgebnis_BDE& run, bool all);

// Writes the slices of the selected orders whose Von lies in the run's
// window in one transaction on the main database. False, with nothing
// stored, when the run is stopped or a row fails.
bool SaveErgebnisseBDE(const tErgebnis_BDE& run);

}  // namespace kalvex
