/*
 * Serves work on a single order: reads a node by RecNo, writes its status, actual period and stock
 * fields, stores export events, and answers small questions about children, quantities and
 * resources with one query each. Where ReadProject is tied to the main database, the functions
 * here take the database as an argument, so several steps can run on the caller's connection.
 * Whole rows are copied by ReadProjectFromDataSet, and missing keys come from ProposeForeignKey.
 * The writing functions log a failure and answer false, which the caller has to check; the
 * look-ups let an error from opening their query pass on.
 */
#include "model/tree/proj_status_io.h"

#include <exception>

#include "common/base/global_state.h"
#include "model/settings/benutzer.h"
#include "model/settings/settings_bde.h"
#include "model/access/model_database.h"
#include "model/tree/proj_node_io.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// Five minutes, the same limit PrepareProjUpdate sets.
constexpr int kOrderWriteTimeoutMs = 300000;

void BindActualPeriod(db::Query& q, const tBDEZeitraum& period) {
  q.ParamByName("Ist_BeginnDatum") = Value::Date(period.BeginnDatum.GetDateTime());
  q.ParamByName("Ist_BeginnZeit") = Value::Time(period.BeginnZeit.GetDateTime());
  q.ParamByName("Ist_FertigDatum") = Value::Date(period.FertigDatum.GetDateTime());
  q.ParamByName("Ist_FertigZeit") = Value::Time(period.FertigZeit.GetDateTime());
}

}  // namespace

// RecNo 0 means no node and is answered without a query. A missing row leaves the node as it was,
// but a row that fails to copy does not.
bool ReadProjectBDE(tProject_BDE& node, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_proj_level WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  return ReadProjectFromDataSet(q, node);
}

// Writes a fixed set of columns, so changes to other fields of the node, such as Nummer or Soll,
// are not stored by this call; ExecProjUpdate is the full write.
bool UpdateProjectBDE(tProject_BDE& node, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  try {
    // Remembered in a variable because the node's key is no longer empty once the proposal is in
    // it. The column joins the statement for a proposed key only, and an existing key is not
    // rewritten.
    const bool proposeKey = node.ForeignKey.empty() && GlobalSettings_BDE.BarcodeFromRecNo;
    if (proposeKey) node.ForeignKey = ProposeForeignKey(recNo);
    db::Query q(ModelDatabase(db));
    q.SetTimeout(kOrderWriteTimeoutMs);
    q.Add("UPDATE tbl_proj_level");
    q.Add("SET");
    q.Add(" Status = :Status,");
    q.Add(" Ist_BeginnDatum = :Ist_BeginnDatum,");
    q.Add(" Ist_BeginnZeit = :Ist_BeginnZeit,");
    q.Add(" Ist_FertigDatum = :Ist_FertigDatum,");
    q.Add(" Ist_FertigZeit = :Ist_FertigZeit,");
    q.Add(" LagerEntValid = :LagerEntValid,");
    q.Add(" LagerEntDatum = :LagerEntDatum,");
    q.Add(" LagerZugValid = :LagerZugValid,");
    q.Add(" LagerZugDatum = :LagerZugDatum,");
    if (proposeKey && !node.ForeignKey.empty()) {
      q.Add(" ForeignKey = :ForeignKey,");
      q.ParamByName("ForeignKey") = node.ForeignKey;
    }
    q.Add(" ChangedFlag = :ChangedFlag,");
    q.Add(" LastChangeByID = :LastChangeByID");
    q.Add("WHERE");
    q.Add(" RecNo = :RECNO");
    q.ParamByName("Status") = node.Status;
    BindActualPeriod(q, node.IstZeitraum);
    q.ParamByName("LagerEntValid") = node.LagerEntValid;
    q.ParamByName("LagerEntDatum") = Value::DateTime(node.LagerEntDatum);
    q.ParamByName("LagerZugValid") = node.LagerZugValid;
    q.ParamByName("LagerZugDatum") = Value::DateTime(node.LagerZugDatum);
    q.ParamByName("ChangedFlag") = true;
    q.ParamByName("LastChangeByID") = CurrentBenutzer.UserID;
    q.ParamByName("RECNO") = recNo;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The follow-up reads false as not written and fails the booking's transaction with it.
    LogFailureByResult("UpdateProjectBDE", e);
    return false;
  }
}

// Sets two columns without needing the node in memory. ChangedFlag and LastChangeByID are not part
// of this statement, unlike in UpdateProjectBDE.
bool SetProjLagerEntnahme(std::int32_t recNo, db::Database* db, TDateTime when) {
  if (recNo == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    q.SetTimeout(kOrderWriteTimeoutMs);
    q.Add("UPDATE tbl_proj_level");
    q.Add("SET");
    q.Add(" LagerEntValid = :LagerEntValid,");
    q.Add(" LagerEntDatum = :LagerEntDatum");
    q.Add("WHERE");
    q.Add(" RecNo = :RECNO");
    q.ParamByName("LagerEntValid") = true;
    q.ParamByName("LagerEntDatum") = Value::DateTime(when);
    q.ParamByName("RECNO") = recNo;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The follow-up reads false as not written and fails the booking's transaction with it.
    LogFailureByResult("SetProjLagerEntnahme", e);
    return false;
  }
}

std::int32_t GetProjEbeneID(std::int32_t recNo, db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,EbeneID FROM tbl_proj_level");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  // A missing node answers 0, the same as a node whose EbeneID is 0.
  return q.IsEmpty() ? 0 : q.AsInt("EbeneID");
}

std::int32_t GetMinProjOPos(std::int32_t ownerID, db::Database* db) {
  if (ownerID == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT MIN(OPos) AS MinOPos FROM tbl_proj_level");
  q.Add("WHERE OwnerID = :ownerid");
  q.ParamByName("ownerid") = ownerID;
  q.Open();
  // An aggregate without GROUP BY returns one row even when there are no children, so no IsEmpty
  // test is needed; MinOPos is then NULL.
  return q.AsInt("MinOPos");
}

bool ChildrenHaveStatus(std::int32_t ownerID, std::int32_t status, db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT Count(*) AS cntStatus, MIN(Status) AS minStatus, MAX(Status) AS maxStatus FROM tbl_proj_level");
  q.Add(" WHERE OwnerID = :OwnerID");
  q.ParamByName("OwnerID") = ownerID;
  q.Open();
  const std::int32_t count = q.AsInt("cntStatus");
  if (count < 2) return count == 1;
  // If the lowest and the highest status both equal the wanted one, so does everything between.
  // For status 8, children with 8 and 8 answer true, while 3 and 8 fail on the minimum.
  return q.AsInt("minStatus") == status && q.AsInt("maxStatus") == status;
}

// The comparison covers a single child too: one child with status 3 answers false for 8.
bool ChildrenMinMaxStatusIs(std::int32_t ownerID, std::int32_t status, db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT MIN(Status) AS minStatus,MAX(Status) AS maxStatus FROM tbl_proj_level");
  q.Add(" WHERE OwnerID = :OwnerID");
  q.ParamByName("OwnerID") = ownerID;
  q.Open();
  return q.AsInt("minStatus") == status && q.AsInt("maxStatus") == status;
}

TDateTime GetProjLevelLastChange(db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT MAX(LastChangeTime) AS LastChgDT FROM tbl_proj_level");
  q.Open();
  return q.AsDateTime("LastChgDT");
}

double SumProjQuantities(std::int32_t projID, bool withRedo, bool withBad, db::Database* db) {
  if (projID == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,QtyGood,QtyBad,QtyRedo FROM tbl_zeit_bde");
  q.Add(" WHERE (ProjID = :ProjID)");
  // std::to_string takes the char as an int, so the statement compares Art with character codes:
  // 72 for 'H', 69 for 'E' and 70 for 'F'. Rows with another Art do not count.
  q.Add(" AND ((Art = " + std::to_string('H') + ")");
  q.Add("   OR (Art = " + std::to_string('E') + ")");
  q.Add("   OR (Art = " + std::to_string('F') + "))");
  q.Add(" ORDER BY Datum,Zeit");
  q.ParamByName("ProjID") = projID;
  q.Open();
  double sum = 0;
  for (; !q.Eof(); q.Next()) {
    sum += q.AsDouble("QtyGood");
    // A row with 10 good, 2 bad and 1 redo adds 10, or 12 with withBad alone, or 13 with both
    // switches.
    if (withBad) sum += q.AsDouble("QtyBad");
    if (withRedo) sum += q.AsDouble("QtyRedo");
  }
  return sum;
}

bool tExportEvent_BDE::Insert(db::Database* db) const {
  try {
    db::Query q(ModelDatabase(db));
    // The column list and the value list must name the same fields in the same order, because SQL
    // pairs them by position.
    for (const char* line : {"INSERT INTO tbl_to_report", "(", " ProjID,", " KindOfReport,", " ReportValue1,",
                             " ReportValue2,", " Reported", ")", "VALUES", "(", " :ProjID,", " :KindOfReport,",
                             " :ReportValue1,", " :ReportValue2,", " :Reported", ")"})
      q.Add(line);
    q.ParamByName("ProjID") = ProjID;
    q.ParamByName("KindOfReport") = KindOfReport;
    q.ParamByName("ReportValue1") = ReportValue1;
    q.ParamByName("ReportValue2") = ReportValue2;
    q.ParamByName("Reported") = Reported;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The follow-up reads false as not written and fails the booking's transaction with it.
    LogFailureByResult("tExportEvent_BDE::Insert", e);
    return false;
  }
}

bool StoreExportEvent(std::int32_t projID, std::int32_t kind, db::Database* db, double value1, double value2) {
  tExportEvent_BDE event;
  // Reported is not set below, so the stored row carries whatever Clear leaves in it.
  event.Clear();
  event.ProjID = projID;
  event.KindOfReport = kind;
  event.ReportValue1 = value1;
  event.ReportValue2 = value2;
  return event.Insert(db);
}

bool GetRessNeedsOperator(std::int32_t ressID, db::Database* db) {
  // The connection is tested before any query. False therefore covers no resource given, no
  // connection, no such row and a switch that is off.
  if (ressID == 0 || !DBConnected) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,NeedsOperator FROM tbl_stamm_ress");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = ressID;
  q.Open();
  return !q.IsEmpty() && q.AsBool("NeedsOperator");
}

}  // namespace kalvex
