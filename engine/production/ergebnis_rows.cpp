/*
 * Replaces the stored rows of a run's range in tbl_erg_bde with its result slices.
 * DeleteErgebnisseBDE and SaveErgebnisseBDE both take their window from ErgebnisWindowOf, so a
 * saved row is one that a later deletion over the same range reaches. On saving, each slice
 * becomes a row, is bound to one reused INSERT and executed, all inside a transaction that commits
 * only if no row failed. Database errors are logged here and come back as false, and a stopped run
 * neither deletes nor saves.
 */
#include "engine/production/ergebnis_rows.h"

#include <exception>
#include <string>

#include "model/access/model_database.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// Only Von is compared with the window: a row that starts inside and ends after it is deleted
// whole, one that starts before it stays. Table and column names cannot be bound as parameters and
// are therefore joined into the text.
void RunDeleteStatement(const ErgebnisWindow& window, bool all, db::MemTable& idSel,
                        const char* idColumn, bool& anyRan) {
  try {
    db::Query q(ModelDatabase(nullptr));
    q.Add("DELETE FROM tbl_erg_bde");
    q.Add(" WHERE Von >= :FromDate AND Von < :ToDate");
    q.Add(" AND ProjID IN (SELECT RecNo FROM " + ProjSelTable().TableName() + ")");
    // With all the ID filter falls away, and idSel and idColumn go unused.
    if (!all) q.Add(std::string(" AND ") + idColumn + " IN (SELECT RecNo FROM " + idSel.TableName() + ")");
    q.ParamByName("FromDate") = Value::DateTime(window.from);
    q.ParamByName("ToDate") = Value::DateTime(window.toExclusive);
    q.ExecSQL();
    // Reached only when the statement did not throw, also if it matched no row. It is never set
    // back, so two calls can share one flag.
    anyRan = true;
  } catch (const db::DbError& e) {
    // A failing deletion leaves the old rows; the next cycle deletes them.
    LogFailureByResult("DeleteErgebnisseBDE", e);
  }
}

}  // namespace

// slice.ID is an employee or a resource depending on IsRess; the other column gets 0, not NULL. A
// DauerSek of 5400 is stored as a Dauer of 1.5 hours.
tErgebnisData_BDE ErgebnisRowOf(const tAA_MitRessProjZeit_Eintrag& slice) {
  tErgebnisData_BDE row;
  row.ProjID = slice.ProjID;
  row.MitID = slice.IsRess ? 0 : slice.ID;
  row.RessID = slice.IsRess ? slice.ID : 0;
  row.Von = slice.Von;
  row.Bis = slice.Bis;
  row.VonArt = static_cast<std::uint8_t>(slice.VonArt);
  row.BisArt = static_cast<std::uint8_t>(slice.BisArt);
  row.Modus = slice.Modus;
  // From the slice's seconds, not from Von and Bis: an hour record has
  // Von = Bis and carries its time in DauerSek.
  row.Dauer = static_cast<double>(slice.DauerSek) / 3600.0;
  row.Provisory = slice.Provisory;
  row.Satz_Mit = slice.Satz_Mit;
  row.Satz_Gem = slice.Satz_Gem;
  row.Faktor_Zeit = slice.Faktor_Zeit;
  row.Faktor_Wert = slice.Faktor_Wert;
  // Without HasQty the slice's quantities are not read and the row keeps its defaults; the two
  // parallel values below are copied either way.
  if (slice.HasQty) {
    row.Qty_Good = slice.Qty_Good;
    row.Qty_Bad = slice.Qty_Bad;
    row.Qty_Redo = slice.Qty_Redo;
  }
  row.Qty_Parallel = slice.Qty_Parallel;
  row.Zeit_Parallel = slice.Zeit_Parallel;
  return row;
}

// Columns and values must stay in the same order, and every parameter named here needs its binding
// in SetErgebnisFields, called with the same withProjID.
void SetErgebnisInsertSQL(db::Query& query, bool withProjID) {
  query.ClearSQL();
  query.Add("INSERT INTO tbl_erg_bde");
  query.Add(std::string(" (") + (withProjID ? "ProjID, " : "") +
            "MitID, RessID, Von, Bis, VonArt, BisArt, Modus, Dauer, Provisory, Satz_Mit, Satz_Gem,");
  query.Add("  Faktor_Zeit, Faktor_Wert, Qty_Good, Qty_Bad, Qty_ReDo, Qty_Parallel, Zeit_Parallel)");
  query.Add(std::string(" VALUES (") + (withProjID ? ":ProjID, " : "") +
            ":MitID, :RessID, :Von, :Bis, :VonArt, :BisArt, :Modus, :Dauer, :Provisory, :Satz_Mit, :Satz_Gem,");
  query.Add("  :Faktor_Zeit, :Faktor_Wert, :Qty_Good, :Qty_Bad, :Qty_ReDo, :Qty_Parallel, :Zeit_Parallel)");
}

// The order comes from projID; row.ProjID is not read, so a caller can store a row under another
// order.
bool SetErgebnisFields(bool withProjID, db::Query& q, const tErgebnisData_BDE& row, std::int32_t projID) {
  try {
    if (withProjID) q.ParamByName("ProjID") = projID;
    q.ParamByName("MitID") = row.MitID;
    q.ParamByName("RessID") = row.RessID;
    q.ParamByName("Von") = Value::DateTime(row.Von);
    q.ParamByName("Bis") = Value::DateTime(row.Bis);
    q.ParamByName("VonArt") = static_cast<std::int32_t>(row.VonArt);
    q.ParamByName("BisArt") = static_cast<std::int32_t>(row.BisArt);
    q.ParamByName("Modus") = static_cast<std::int32_t>(row.Modus);
    q.ParamByName("Dauer") = row.Dauer;
    q.ParamByName("Provisory") = row.Provisory;
    q.ParamByName("Satz_Mit") = row.Satz_Mit;
    q.ParamByName("Satz_Gem") = row.Satz_Gem;
    q.ParamByName("Faktor_Zeit") = row.Faktor_Zeit;
    q.ParamByName("Faktor_Wert") = row.Faktor_Wert;
    q.ParamByName("Qty_Good") = row.Qty_Good;
    q.ParamByName("Qty_Bad") = row.Qty_Bad;
    q.ParamByName("Qty_ReDo") = row.Qty_Redo;
    q.ParamByName("Qty_Parallel") = row.Qty_Parallel;
    q.ParamByName("Zeit_Parallel") = row.Zeit_Parallel;
    return true;
  } catch (const db::DbError& e) {
    // The row is not written; the caller's transaction is rolled back on false.
    LogFailureByResult("SetErgebnisFields", e);
    return false;
  }
}

// Binds ProjID in every case, so the query must have been set up with withProjID true. Its text
// stays as it is between calls; only the parameter values change.
bool AppendErgebnisRow(db::Query& query, const tErgebnisData_BDE& row, std::int32_t projID) {
  if (!SetErgebnisFields(true, query, row, projID)) return false;
  try {
    query.ExecSQL();
    return true;
  } catch (const db::DbError& e) {
    // As for the fields: false rolls back the cycle's rows, the old ones stay.
    LogFailureByResult("AppendErgebnisRow", e);
    return false;
  }
}

bool WriteErgebnisRow(db::Query& query, const tAA_MitRessProjZeit_Eintrag& slice) {
  return AppendErgebnisRow(query, ErgebnisRowOf(slice), slice.ProjID);
}

// A TDateTime counts in days, so adding 1.0 moves one day on: a range from the 3rd to the 5th
// gives a window from the 3rd 00:00 up to, but without, the 6th 00:00.
ErgebnisWindow ErgebnisWindowOf(const tObDateRange& range) {
  ErgebnisWindow window;
  window.from = range.From.GetDateTime();
  // The next day's start: a row at 23:59:59.5 still lies in the last day.
  window.toExclusive = range.To.GetDateTime() + 1.0;
  return window;
}

// The lists only tell whether there are employees or resources; which rows go is decided by the
// selection tables, so these must still hold the run's selection. True does not mean that both
// statements worked.
bool DeleteErgebnisseBDE(const tErgebnis_BDE& run, bool all) {
  if (run.Stop) return false;
  const ErgebnisWindow window = ErgebnisWindowOf(run.Zeitraum);
  bool anyRan = false;
  if (run.MitListe != nullptr && run.MitListe->Count() > 0)
    RunDeleteStatement(window, all, MitSelTable(), "MitID", anyRan);
  if (run.RessListe != nullptr && run.RessListe->Count() > 0)
    RunDeleteStatement(window, all, RessSelTable(), "RessID", anyRan);
  return anyRan;
}

bool SaveErgebnisseBDE(const tErgebnis_BDE& run) {
  if (run.Stop) return false;
  const ErgebnisWindow window = ErgebnisWindowOf(run.Zeitraum);
  bool ok = true;
  try {
    // The INSERT and the transaction must use this same connection, or the rows would not be
    // covered by the rollback.
    db::Database& database = ModelDatabase(nullptr);
    db::Query insert(database);
    SetErgebnisInsertSQL(insert, true);
    db::Transaction tx(database);  // rolled back unless every row was written
    // The first failed row ends the loop through ok; a skipped slice leaves ok as it is.
    for (std::int32_t i = 0; ok && i < run.ErgListe.Count(); ++i) {
      const tAA_MitRessProjZeit_Eintrag& slice = *run.ErgListe.At(i);
      // A widened run also holds slices of orders read only for the time they share. The deletion
      // leaves the rows of unselected orders alone, so writing these slices would store them
      // twice.
      if (run.ProjListe != nullptr && !run.ProjListe->IsProjSelected(slice.ProjID)) continue;
      if (!window.Contains(slice.Von)) continue;
      ok = WriteErgebnisRow(insert, slice);
    }
    // A failing commit is caught below and gives false. True can also mean that no slice passed
    // the two filters and nothing was written.
    if (ok) tx.Commit();
    return ok;
  } catch (const db::DbError& e) {
    // Nothing of the cycle is stored; the next cycle writes its rows again.
    LogFailureByResult("SaveErgebnisseBDE", e);
    return false;
  }
}

}  // namespace kalvex
