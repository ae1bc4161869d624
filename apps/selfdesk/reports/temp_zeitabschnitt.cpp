/*
 * Moves rows of "##ezeiten" between the database and tZeitabschnitt_temp, and shortens the table
 * by joining neighbouring sections. MergeTempZeitabschnitte reads the whole table into a vector,
 * then mirrors each join in both places: Save updates the surviving row, DeleteTempZeitabschnitt
 * removes the other, and the vector follows. The table must already be filled, because the merge
 * builds its RecNo index over the rows present. Load and Save turn exceptions into false, whereas
 * the delete and the merge's own statements let them through.
 */
#include "apps/selfdesk/reports/temp_zeitabschnitt.h"

#include <exception>
#include <vector>

#include "apps/selfdesk/reports/temp_pze_tables.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

namespace {

void ReadEnd(const db::Query& q, const std::string& p, tZeitabschnittElement_temp& end) {
  end.Kind = static_cast<std::uint8_t>(q.AsInt(p + "Kind"));
  end.Eff = q.AsDateTime(p + "Eff");
  end.Eff_Valid = q.AsBool(p + "Eff_Valid");
  end.Eff_Dist = static_cast<std::uint8_t>(q.AsInt(p + "Eff_Dist"));
  end.Org = q.AsDateTime(p + "Org");
  end.Mark = static_cast<std::uint8_t>(q.AsInt(p + "Mark"));
  end.Vio = q.AsBool(p + "Vio");
  end.Vio_Qty = q.AsDouble(p + "Vio_Qty");
  end.Due = q.AsDateTime(p + "Due");
}

// The parameter names are the column names, so they must match the names Save puts together from
// prefix and field.
void SetEnd(db::Query& q, const std::string& p, const tZeitabschnittElement_temp& end) {
  q.SetParam(p + "Kind", static_cast<std::int32_t>(end.Kind));
  q.SetParam(p + "Eff", Value::Time(end.Eff));
  q.SetParam(p + "Eff_Valid", end.Eff_Valid);
  q.SetParam(p + "Eff_Dist", static_cast<std::int32_t>(end.Eff_Dist));
  q.SetParam(p + "Org", Value::Time(end.Org));
  q.SetParam(p + "Mark", static_cast<std::int32_t>(end.Mark));
  q.SetParam(p + "Vio", end.Vio);
  q.SetParam(p + "Vio_Qty", end.Vio_Qty);
  q.SetParam(p + "Due", Value::Time(end.Due));
}

void ReadSection(const db::Query& q, tZeitabschnitt_temp& s) {
  s.RecNo = q.AsInt("RecNo");
  s.DayID = q.AsInt("DayID");
  ReadEnd(q, "Start_", s.Start);
  ReadEnd(q, "Stop_", s.Stop);
  s.Stunden = q.AsDouble("Stunden");
  s.Comment = q.AsString("Comment");
  s.Closed = q.AsBool("Closed");
}

// Expects the two in walk order. Only the first one's stop kind is compared; the second's start
// kind and any time gap between them play no part.
bool Joinable(const tZeitabschnitt_temp& first, const tZeitabschnitt_temp& second, std::uint8_t kind) {
  return first.DayID == second.DayID && first.Start.Eff_Valid && first.Stop.Eff_Valid && second.Start.Eff_Valid &&
         second.Stop.Eff_Valid && first.Stop.Kind == kind;
}

}  // namespace

// With false for RecNo 0 or a missing row the object keeps its former values, so callers must
// check the result before using it.
bool tZeitabschnitt_temp::Load(db::Database& db, std::int32_t recNo) {
  if (recNo == 0) return false;
  try {
    db::Query q(db);
    q.Add("SELECT * FROM ##ezeiten WHERE RecNo = :RecNo");
    q.SetParam("RecNo", recNo);
    q.Open();
    if (q.IsEmpty()) return false;
    ReadSection(q, *this);
    return true;
  } catch (const std::exception& e) {
    // Table access reports a failed read by false, as a missing row.
    LogFailureByResult("tZeitabschnitt_temp::Load", e);
    return false;
  }
}

bool tZeitabschnitt_temp::Save(db::Database& db, std::int32_t recNo) const {
  try {
    db::Query q(db);
    q.Add("UPDATE ##ezeiten");
    q.Add("SET");
    q.Add(" DayID = :DayID,");
    for (const char* p : {"Start_", "Stop_"}) {
      for (const char* f : {"Kind", "Eff", "Eff_Valid", "Eff_Dist", "Org", "Mark", "Vio", "Vio_Qty", "Due"}) {
        const std::string name = std::string(p) + f;
        q.Add(" " + name + " = :" + name + ",");
      }
    }
    q.Add(" Stunden = :Stunden,");
    q.Add(" Comment = :Comment,");
    q.Add(" Closed = :Closed");
    q.Add("WHERE");
    q.Add(" RecNo = :RECNO");
    q.SetParam("DayID", DayID);
    SetEnd(q, "Start_", Start);
    SetEnd(q, "Stop_", Stop);
    q.SetParam("Stunden", Stunden);
    q.SetParam("Comment", Comment);
    q.SetParam("Closed", Closed);
    q.SetParam("RecNo", recNo);
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // False keeps the two sections apart: the merge goes on with the next pair.
    LogFailureByResult("tZeitabschnitt_temp::Save", e);
    return false;
  }
}

void DeleteTempZeitabschnitt(db::Database& db, std::int32_t recNo) {
  db::Query q(db);
  q.Add("DELETE FROM ##ezeiten");
  q.Add(" WHERE RecNo = :RecNo");
  q.SetParam("RecNo", recNo);
  q.ExecSQL();
}

void MergeTempZeitabschnitte(db::Database& db, std::uint8_t kind) {
  const db::MemTableDef& def = Get_dm_Temp_PZE().zeitenDef;
  // Every join saves and deletes a section by RecNo.
  BuildTempIndex(db, def, "idx_RecNo");
  db::Query q(db);
  q.SetSQL("SELECT * FROM ##ezeiten" + WalkOrder(def, db.GetDialect()));
  q.Open();
  std::vector<tZeitabschnitt_temp> rows;
  for (; !q.Eof(); q.Next()) ReadSection(q, rows.emplace_back());
  // All rows are in memory before the first update, so the joins cannot disturb a running read.
  q.Close();

  std::size_t i = 0;
  // Written as i + 1 because size() - 1 would wrap around on an empty table.
  while (i + 1 < rows.size()) {
    tZeitabschnitt_temp& first = rows[i];
    const tZeitabschnitt_temp& second = rows[i + 1];
    if (!Joinable(first, second, kind)) {
      ++i;
      continue;
    }
    tZeitabschnitt_temp joined = first;
    joined.Stop = second.Stop;
    joined.Stunden += second.Stunden;
    // Saving comes before deleting, so a failed update leaves both rows and their hours in place.
    if (!joined.Save(db, joined.RecNo)) {
      // The row keeps its values; go on from the second one.
      ++i;
      continue;
    }
    // i stays put, so the joined section is tested against its new neighbour. With 2, 1 and 3
    // hours, the first join gives 3; if the second section also stopped with kind, the next gives
    // 6.
    first = joined;
    DeleteTempZeitabschnitt(db, second.RecNo);
    // Erasing ends the validity of second, so its RecNo has to be read before this.
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

}  // namespace kalvex::selfdesk
