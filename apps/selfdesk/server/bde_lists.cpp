#include "apps/selfdesk/server/bde_lists.h"

#include <exception>

#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "model/settings/settings_bde.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/tree/ebene.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_status_io.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

namespace {

// The wire carries date-times in whole seconds, so the CurrentDT a client
// sends back is the tree's last change cut to its second: compared at full
// precision every call would find a change.
std::int64_t WholeSecondMs(TDateTime value) {
  const std::int64_t ms = DateTimeToMSecs(value);
  return ms - ms % 1000;
}

// Opens the query on the statement; false (and a line) on an error.
bool OpenGuarded(const char* worker, db::Query& query) {
  try {
    query.Open();
    return true;
  } catch (const std::exception& e) {
    // The list workers answer a failed read by their code alone (5, 7).
    LogFailureByResult(worker, e);
    query.Close();
    return false;
  }
}

}  // namespace

int LoadAuftragTree(bool& hasChanged, TDateTime& newDT, db::Query& query, db::Database& db, TDateTime currentDT) {
  hasChanged = false;
  newDT = currentDT;
  // The two look-ups let their errors through to the handler, as look-ups
  // do; only the tree's own query answers its failure by the code.
  const std::int64_t lastChange = WholeSecondMs(GetProjLevelLastChange(&db));
  if (DateTimeToMSecs(currentDT) >= lastChange) return kResNotPrepared;
  const std::int32_t count = GetEbenenCount(&db);
  try {
    query.SetDatabase(db);
    query.ClearSQL();
    // The open orders below the root once, then each order with its parent
    // and grandparent from that same set: a closed or root parent is no
    // parent here.
    query.Add("WITH tempp AS (SELECT RecNo,Nummer,Bezeichnung,OwnerID,OPos,Set_LFT,Set_RGT,ForeignKey"
              " FROM tbl_proj_level WHERE (Set_LFT > 1) AND (Status <> :ArchivedState))");
    query.Add("SELECT p.*,o1.Nummer AS own1Nr,o1.Bezeichnung AS own1Bez,o2.Nummer AS own2Nr,"
              "o2.Bezeichnung AS own2Bez FROM tempp p LEFT JOIN tempp o1 ON (o1.RecNo = p.OwnerID)"
              " LEFT JOIN tempp o2 ON (o2.RecNo = o1.OwnerID)");
    if (!GlobalSettings_BDE.DirektBuchOK) {
      if (count == 2) {
        query.Add(" WHERE (o1.Set_LFT > 1)");
      } else if (count > 2) {
        query.Add(" WHERE (o1.Set_LFT > 1) AND (o2.Set_LFT > 1) AND (COALESCE(o2.RecNo,0) <> 0)");
      }
    }
    query.Add(" ORDER BY p.Set_LFT");
    query.ParamByName("ArchivedState") = kArchivedState;
    query.Open();
    hasChanged = true;
    newDT = MSecsToDateTime(lastChange);
    return kResOk;
  } catch (const std::exception& e) {
    // The client keeps the tree it has and asks again next time.
    LogFailureByResult("LoadAuftragTree", e);
    query.Close();
    hasChanged = false;
    newDT = currentDT;
    return kResNotPrepared;
  }
}

int GetProjLongText(std::int32_t recNo, std::string& text) {
  WorkerDatabase db;
  if (!db) return kResNotPrepared;
  // The look-up's database error reaches the handler: 5 says "no such order".
  return GetProjExpandedBez(recNo, text, &db.Get()) ? kResOk : kResNotPrepared;
}

int LoadRessourcen(db::Query& query, db::Database& db) {
  query.SetDatabase(db);
  query.ClearSQL();
  query.Add("SELECT RecNo,Nummer,Bezeichnung FROM tbl_stamm_ress");
  query.Add(" ORDER BY " + db.GetDialect().GermanSortKey("Bezeichnung") + ",RecNo");
  return OpenGuarded("LoadRessourcen", query) ? kResOk : kResNotPrepared;
}

int LoadTemplates(db::Query& query, db::Database& db) {
  query.SetDatabase(db);
  query.ClearSQL();
  query.Add("SELECT RecNo,Nummer,Bezeichnung FROM tbl_proj_template");
  query.Add(" ORDER BY " + db.GetDialect().GermanSortKey("Bezeichnung") + ",RecNo");
  return OpenGuarded("LoadTemplates", query) ? kResOk : kResNotPrepared;
}

int LoadLastBDEBuchungen(const std::string& persNr, db::Query& query, db::Database& db) {
  // The look-up's database error reaches the handler: 4 says "unknown employee".
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db);
  if (mitID == 0) return kResUnknownEmployee;

  const std::string datumZeit = db.GetDialect().CombineDateTime("Datum", "Zeit");
  query.SetDatabase(db);
  query.ClearSQL();
  // The five are chosen first and joined with their orders afterwards, so a
  // booking on a deleted order leaves a gap rather than pulling in an older
  // one. Of two bookings in the same second the later written comes first.
  query.Add("SELECT z.*,GetProjExpandedBez1(z.ProjID) AS ProjBez,p.ForeignKey");
  query.Add(" FROM (SELECT RecNo,MitID,ProjID,Beschreibung,QtyGood,QtyBad,QtyRedo,");
  query.Add(" " + datumZeit + " AS DatumZeit,Art");
  query.Add(" FROM tbl_zeit_bde WHERE (MitID = :aMitID)");
  query.Add(" ORDER BY " + datumZeit + " DESC,RecNo DESC LIMIT 5) z");
  query.Add(" JOIN tbl_proj_level p ON (p.RecNo = z.ProjID)");
  query.Add(" ORDER BY z.DatumZeit DESC,z.RecNo DESC");
  query.ParamByName("aMitID") = mitID;
  return OpenGuarded("LoadLastBDEBuchungen", query) ? kResOk : kResInvalid;
}

}  // namespace kalvex::selfdesk
