#include "engine/production/ergebnis_readers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "engine/message_queue.h"
#include "model/access/model_database.h"
#include "model/tree/proj_lookups.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The result rows at the moment: spanning it, or provisional and starting
// or ending on its day. The day's bounds stand in place of a cast to a
// date, which the two engines answer differently for a date-time column.
// Sets the parameters on q and answers the condition.
std::string RowsAtMoment(db::Query& q, TDateTime moment) {
  const TDateTime dayStart = std::floor(moment);
  q.ParamByName("aZeitpunkt") = Value::DateTime(moment);
  q.ParamByName("aDayStart") = Value::DateTime(dayStart);
  q.ParamByName("aDayEnd") = Value::DateTime(dayStart + 1.0);
  return " ((:aZeitpunkt BETWEEN e.Von AND e.Bis) OR (COALESCE(e.Provisory, FALSE) AND"
         "  ((e.Von >= :aDayStart AND e.Von < :aDayEnd) OR (e.Bis >= :aDayStart AND e.Bis < :aDayEnd))))";
}

void InsertSortedOnce(std::vector<std::string>& list, std::string nummer) {
  const auto at = std::lower_bound(list.begin(), list.end(), nummer);
  if (at == list.end() || *at != nummer) list.insert(at, std::move(nummer));
}

}  // namespace

bool GetMitProjByZeitpunkt(std::int32_t mitID, std::vector<std::string>* list, db::Database* db,
                           TDateTime moment) {
  if (moment <= 0 || list == nullptr) return false;
  list->clear();
  try {
    db::Database& database = ModelDatabase(db);
    db::Query q(database);
    q.Add("SELECT e.RecNo, e.ProjID FROM tbl_erg_bde e");
    q.Add(" WHERE e.MitID = :MitID AND");
    q.Add(RowsAtMoment(q, moment));
    q.ParamByName("MitID") = mitID;
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::int32_t top = GetTopProjRecNo(q.AsInt("ProjID"), true, &database);
      if (top == 0) continue;
      InsertSortedOnce(*list, GetProjNummerByRecNo(top, &database));
    }
    return !q.IsEmpty();
  } catch (const db::DbError& e) {
    // Read as "no orders at that moment": the display shows the employee without them.
    LogFailureByResult("GetMitProjByZeitpunkt", e);
    return false;
  }
}

bool GetAllMitProjByZeitpunkt(std::map<std::int32_t, std::vector<std::string>>* byMit, db::Database* db,
                              TDateTime moment) {
  if (moment <= 0 || byMit == nullptr) return false;
  byMit->clear();
  try {
    db::Database& database = ModelDatabase(db);
    db::Query q(database);
    // The rows with their orders' top orders in one statement; in a tree
    // without a root the rows are read again for the walk that answers
    // each order itself.
    const std::string rows = "SELECT e.MitID AS k, e.ProjID AS v FROM tbl_erg_bde e WHERE e.MitID IS NOT NULL AND" +
                             RowsAtMoment(q, moment);
    std::map<std::int32_t, std::vector<std::string>> found;
    const auto take = [&found](const KeyedTopNummer& r) {
      std::vector<std::string>& list = found[r.key];
      if (r.hasTop) InsertSortedOnce(list, r.top.nummer);
    };
    if (ReadTopProjNummernByWalk(q, rows, take)) {
      byMit->swap(found);
      return true;
    }
    q.SetSQL(rows);
    q.Open();
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;  // employee, order
    std::vector<std::int32_t> orders;
    for (; !q.Eof(); q.Next()) {
      pairs.emplace_back(VarAsIntDef(q.Field(0), 0), VarAsIntDef(q.Field(1), 0));
      orders.push_back(pairs.back().second);
    }
    const auto tops = GetTopProjNummernByWalk(orders, &database);
    for (const auto& [mitID, projID] : pairs) {
      std::vector<std::string>& list = found[mitID];
      if (const auto top = tops.find(projID); top != tops.end()) InsertSortedOnce(list, top->second.nummer);
    }
    byMit->swap(found);
    return true;
  } catch (const db::DbError& e) {
    // Read as "no orders at that moment" for every employee, never a part of them.
    LogFailureByResult("GetAllMitProjByZeitpunkt", e);
    byMit->clear();
    return false;
  }
}

namespace {

std::string TextOf(const db::Query& q, std::string_view name) {
  const Value* v = q.FindField(name);
  return v != nullptr && !v->IsNull() ? v->AsString() : std::string();
}

ErgBDEDisplayRow DisplayRowOf(const db::Query& q, int mode) {
  ErgBDEDisplayRow row;
  row.RecNo = q.AsInt("RecNo");
  row.ProjID = q.AsInt("ProjID");
  row.MitID = q.AsInt("MitID");
  row.RessID = q.AsInt("RessID");
  row.Von = q.AsDateTime("Von");
  row.Bis = q.AsDateTime("Bis");
  row.Modus = q.AsInt("Modus");
  row.Dauer = q.AsDouble("Dauer");
  row.Provisory = q.AsBool("Provisory");
  row.Satz_Mit = q.AsDouble("Satz_Mit");
  row.Satz_Gem = q.AsDouble("Satz_Gem");
  row.Faktor_Zeit = q.AsDouble("Faktor_Zeit");
  row.Faktor_Wert = q.AsDouble("Faktor_Wert");
  row.Qty_Good = q.AsDouble("Qty_Good");
  row.Qty_Bad = q.AsDouble("Qty_Bad");
  row.Qty_ReDo = q.AsDouble("Qty_ReDo");
  row.CalcTime = q.AsDateTime("CalcTime");
  if (mode == kErgBDEModusAuftrag) {
    if (row.MitID != 0) {
      if (HasMitRight(CurrentBenutzer, row.MitID)) {
        row.Nummer = TextOf(q, "PersNr");
        row.Bezeichnung = TextOf(q, "Nachname") + ", " + TextOf(q, "Vorname");
      }
    } else if (row.RessID != 0 && HasRessRight(CurrentBenutzer, row.RessID)) {
      row.Nummer = TextOf(q, "Nummer");
      row.Bezeichnung = TextOf(q, "Bezeichnung");
    }
  } else {
    row.Nummer = TextOf(q, "ForeignKey");
    // A deleted order keeps the name the query brought along.
    if (!GetProjExpandedBez(row.ProjID, row.Bezeichnung)) row.Bezeichnung = TextOf(q, "Bezeichnung");
  }
  return row;
}

}  // namespace

bool FillErgBDEDataSet(std::vector<ErgBDEDisplayRow>& target, db::Query& source, int mode) {
  bool appended = false;
  std::int32_t n = 0;
  for (source.First(); !source.Eof(); source.Next()) {
    if (++n % 10 == 0) RunMessageQueue();
    try {
      target.push_back(DisplayRowOf(source, mode));
      appended = true;
    } catch (const std::runtime_error&) {
      // The row is left out; the copy goes on.
    }
  }
  return appended;
}

}  // namespace kalvex
