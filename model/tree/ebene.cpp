/*
 * Reads and writes the levels of the order tree. The counts and the largest number share one
 * single-value query, and both ways of inserting go through ExecInsert, which lets errors out:
 * InsertEbene turns them into false, while InitDefaultEbenen relies on them to leave its
 * transaction before the commit.
 */
#include "model/tree/ebene.h"

#include <exception>

#include "model/access/model_database.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// MAX and COUNT give one row even on an empty table. For MAX that row holds NULL, so the 0 for a
// table without levels comes from AsInt and not from the IsEmpty test.
std::int32_t FirstInt(db::Database* db, const char* sql, const char* field) {
  db::Query q(ModelDatabase(db));
  q.Add(sql);
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt(field);
}

// True when a node of the order tree or a template hangs on some level.
bool LevelsInUse(db::Database& db) {
  db::Query q(db);
  // Counts levels, not their users: a level with many nodes and a template counts once. COUNT
  // returns a row in any case, so no IsEmpty test is needed.
  q.Add("SELECT COUNT(*) AS InUse FROM tbl_stamm_ebene se");
  q.Add(" WHERE EXISTS (SELECT 1 FROM tbl_proj_level p WHERE p.EbeneID = se.RecNo)");
  q.Add("    OR EXISTS (SELECT 1 FROM tbl_proj_template t WHERE t.EbeneID = se.RecNo)");
  q.Open();
  return q.AsInt("InUse") > 0;
}

void ExecInsert(db::Database& db, const tEbene_BDE& ebene) {
  db::Query q(db);
  q.SetSQL(
      "INSERT INTO tbl_stamm_ebene\r\n(\r\n Nummer,\r\n Bezeichnung,\r\n Bez_Plural,\r\n Kurz,\r\n GenStamm,\r\n"
      " ErfEbene,\r\n UseTemplates,\r\n ImportForceBC\r\n)\r\nVALUES\r\n(\r\n :NUMMER,\r\n :BEZEICHNUNG,\r\n"
      " :BEZ_PLURAL,\r\n :KURZ,\r\n :GENSTAMM,\r\n :ERFEBENE,\r\n :USETEMPLATES,\r\n :ImportForceBC\r\n)");
  q.ParamByName("NUMMER") = ebene.Nummer;
  q.ParamByName("BEZEICHNUNG") = ebene.Bezeichnung;
  q.ParamByName("BEZ_PLURAL") = ebene.Bez_Plural;
  q.ParamByName("KURZ") = ebene.Kurz;
  q.ParamByName("GENSTAMM") = ebene.GenStamm;
  q.ParamByName("ERFEBENE") = ebene.ErfEbene;
  q.ParamByName("USETEMPLATES") = ebene.UseTemplates;
  // Spelled differently from :ImportForceBC in the statement, so the look-up by name has to ignore
  // case.
  q.ParamByName("IMPORTFORCEBC") = ebene.ImportForceBC;
  q.ExecSQL();
}

}  // namespace

std::int32_t GetMaxEbeneNummer(db::Database* db) {
  return FirstInt(db, "SELECT MAX(Nummer) AS MaxLevel FROM tbl_stamm_ebene", "MaxLevel");
}

std::int32_t GetEbenenCount(db::Database* db) {
  return FirstInt(db, "SELECT COUNT(*) AS NrOfSets FROM tbl_stamm_ebene", "NrOfSets");
}

std::int32_t GetEbeneNummerByIndex(std::uint32_t index, db::Database* db) {
  if (index == 0 || index > 10) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_ebene");
  q.Add(" ORDER BY Nummer");
  q.Open();
  // Counts rows, not level numbers, so gaps do not matter: with levels 1, 3 and 7, index 2 gives 3
  // and index 4 gives 0.
  for (std::uint32_t pos = 1; !q.Eof(); q.Next(), ++pos) {
    if (pos == index) return q.AsInt("Nummer");
  }
  return 0;
}

bool InsertEbene(const tEbene_BDE& ebene) {
  try {
    ExecInsert(ModelDatabase(nullptr), ebene);
    return true;
  } catch (const std::exception& e) {
    // The caller reads false as not inserted; one statement leaves no half-written level.
    LogFailureByResult("InsertEbene", e);
    return false;
  }
}

bool InitDefaultEbenen() {
  try {
    db::Database* db = &ModelDatabase(nullptr);
    db::Transaction tx(*db);  // rolled back unless the levels are written
    // Tested inside the transaction and ahead of the delete; leaving here ends the transaction
    // without a commit.
    if (LevelsInUse(*db)) return false;
    if (GetEbenenCount(db) > 0) db->ExecSQL("DELETE FROM tbl_stamm_ebene;");

    tEbene_BDE ebene;
    ebene.Nummer = kDefaultEbeneProjekt;
    ebene.Bezeichnung = "Projekt";
    ebene.Bez_Plural = "Projekte";
    ebene.Kurz = "Prj";
    ebene.GenStamm = true;
    ebene.ErfEbene = 1;
    ExecInsert(*db, ebene);

    // The record is reused, so it is cleared first; otherwise GenStamm would stay true for the
    // second level.
    ebene.Clear();
    ebene.Nummer = kDefaultEbeneArbeitsvorgang;
    ebene.Bezeichnung = "Arbeitsvorgang";
    ebene.Bez_Plural = "Arbeitsvorgänge";
    ebene.Kurz = "AV";
    ebene.ErfEbene = 2;
    ebene.UseTemplates = true;
    ExecInsert(*db, ebene);

    tx.Commit();
    return true;
  } catch (const std::exception& e) {
    // The transaction left the levels as they were; the seeding reads false and goes on.
    LogFailureByResult("InitDefaultEbenen", e);
    return false;
  }
}

}  // namespace kalvex
