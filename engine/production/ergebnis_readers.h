// The two readers of stored result rows (tbl_erg_bde) that Runwatch uses:
// the orders an employee works on at a moment, and the display copy of the
// rows of an order, an employee or a resource.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/datetime.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// The sorted Nummer values, without duplicates, of the top orders (directly
// below the root) of the employee's rows that span the moment, or that are
// provisional and start or end on the moment's day. The list is emptied
// first. False for time 0, no list, no rows or a database error. Runs on
// db, else the main database.
bool GetMitProjByZeitpunkt(std::int32_t mitID, std::vector<std::string>* list, db::Database* db,
                           TDateTime moment);
// The same for every employee at once: an entry per employee with rows at
// the moment (its list of top-order numbers, empty when none of its orders
// has one), in a few statements however many employees there are. The map
// is emptied first. False for time 0, no map or a database error (the map
// then stays empty).
bool GetAllMitProjByZeitpunkt(std::map<std::int32_t, std::vector<std::string>>* byMit, db::Database* db,
                              TDateTime moment);

// One result row as the result view shows it.
struct ErgBDEDisplayRow {
  std::int32_t RecNo = 0;
  std::int32_t ProjID = 0;
  std::int32_t MitID = 0;
  std::int32_t RessID = 0;
  TDateTime Von = 0;
  TDateTime Bis = 0;
  std::int32_t Modus = 0;
  double Dauer = 0;
  bool Provisory = false;
  double Satz_Mit = 0;
  double Satz_Gem = 0;
  double Faktor_Zeit = 0;
  double Faktor_Wert = 0;
  double Qty_Good = 0;
  double Qty_Bad = 0;
  double Qty_ReDo = 0;
  TDateTime CalcTime = 0;
  std::string Nummer;
  std::string Bezeichnung;
};

// What the source query's rows belong to, and so where Nummer and
// Bezeichnung come from.
inline constexpr int kErgBDEModusAuftrag = 1;      // employee or resource, by the user's rights
inline constexpr int kErgBDEModusMitarbeiter = 2;  // the order: ForeignKey and expanded name
inline constexpr int kErgBDEModusRessource = 3;

// Appends a display row per row of the open source query; a row that
// cannot be read is skipped. The message queue runs every 10 rows. True
// when a row was appended.
bool FillErgBDEDataSet(std::vector<ErgBDEDisplayRow>& target, db::Query& source, int mode);

}  // namespace kalvex
