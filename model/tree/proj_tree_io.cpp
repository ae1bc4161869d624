#include "model/tree/proj_tree_io.h"

#include <exception>

#include "model/lookups/ebene_io.h"
#include "model/access/model_database.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/log_throttle.h"

namespace kalvex {

std::int32_t GetProjRootRecNo(db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT MIN(RecNo) AS minRecNo FROM tbl_proj_level");
  q.Add(" WHERE (Set_LFT = 1) AND (Bezeichnung = '<Alle Projekte>') AND ((EbeneID IS NULL) OR "
        "(EbeneID = 0))");
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("minRecNo");
}

std::int32_t GetMaxProjRGT(db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT MAX(Set_RGT) AS MaxRGT FROM tbl_proj_level WHERE EbeneID > 0");
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("MaxRGT");
}

bool RebuildProjRoot() {
  db::Database& db = ModelDatabase(nullptr);
  // Noted before anything changes.
  std::int32_t oldRoot = 0;
  std::int32_t topLevel = 0;
  try {
    oldRoot = GetProjRootRecNo(&db);
    topLevel = GetEbeneRecNoByNummer(GetMinEbeneNummer(&db), &db);
  } catch (const std::exception& e) {
    // Nothing is changed yet; the seeding reads false and starts without a root, as with no levels.
    LogFailureByResult("RebuildProjRoot", e);
    return false;
  }

  // Called inside a transaction of its caller (the start-up preparation's
  // seeding lock), the rebuild is a savepoint of that transaction.
  try {
    db::Transaction tx(db);
    {
      db::Query q(db);
      q.Add("UPDATE tbl_proj_level SET OwnerID = 0 WHERE OwnerID = :rootRecNo;");
      q.Add("DELETE FROM tbl_proj_level WHERE Set_LFT = 1;");
      q.Add("DELETE FROM tbl_proj_level WHERE (EbeneID = 0) OR (EbeneID IS NULL);");
      q.Add("INSERT INTO tbl_proj_level (Nummer,Bezeichnung,Set_LFT,Set_RGT,OwnerID,EbeneID,ForeignKey)");
      q.Add(" VALUES ('0','<Alle Projekte>',1,2,NULL,0,NULL);");
      q.ParamByName("rootRecNo") = oldRoot;
      q.ExecSQL();
    }
    const std::int32_t newRoot = GetProjRootRecNo(&db);
    const std::int32_t maxRgt = GetMaxProjRGT(&db);
    if (newRoot != 0 && topLevel != 0) {
      db::Query q(db);
      q.Add("UPDATE tbl_proj_level SET OwnerID = :rootRecNo WHERE EbeneID = :minLevelRecNo;");
      q.Add("UPDATE tbl_proj_level SET Set_RGT = :newRGT WHERE RecNo = :rootRecNo;");
      q.ParamByName("rootRecNo") = newRoot;
      q.ParamByName("minLevelRecNo") = topLevel;
      q.ParamByName("newRGT") = (maxRgt > 1 && maxRgt % 2 == 1) ? maxRgt + 1 : 2;
      q.ExecSQL();
    }
    tx.Commit();
    return true;
  } catch (const std::exception& e) {
    // The transaction put the old root back; the seeding reads false and goes on.
    LogFailureByResult("RebuildProjRoot", e);
    return false;
  }
}

}  // namespace kalvex
