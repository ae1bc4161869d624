/*
 * Answers whether a user may see a given mitID or ressID, and reads the user's AppRechte for one
 * program. A single check combines group membership from the main database with right rows from
 * the system database, unless a flag of the user settles it earlier. The Load functions run that
 * same check over the whole master table and store the hits for the current user. Once they
 * finish, process-wide flags turn later checks into lookups in ##mitright and ##ressright, so
 * changed right rows show only after another load.
 */
#include "common/settings/rights.h"

#include <exception>
#include <string>
#include <vector>

#include "common/settings/benutzer.h"
#include "common/data/database_defaults.h"
#include "common/settings/rights_tables.h"
#include "model/lookups/employment.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"

namespace kalvex {

bool MitRightsLoaded = false;
bool RessRightsLoaded = false;

namespace {

// A right row counts when it is not temporary or today lies in its window.
std::string ValidityWindow(const db::Database& db) {
  // Starts with AND, so it must follow an existing WHERE condition. A NULL in TempOnly counts as
  // not temporary, while a temporary row with a NULL bound never matches.
  return " AND ((TempOnly IS NOT TRUE) OR (" + db.GetDialect().Now() +
         " BETWEEN FromDate AND ToDate))";
}

// Whether the rights table holds a valid row for the user and the key; an
// error counts as no row.
bool HasRightRow(db::Database& rightsDb, const char* table, const char* keyColumn,
                 std::int32_t userRecNo, std::int32_t key) {
  try {
    db::Query q(rightsDb);
    q.Add(std::string("SELECT RecNo FROM ") + table);
    // The column name doubles as the parameter name; names cannot be bound, so they are joined
    // into the text and only the values are parameters.
    q.Add(std::string(" WHERE UserID = :UserID AND ") + keyColumn + " = :" + keyColumn);
    q.Add(ValidityWindow(rightsDb));
    q.ParamByName("UserID") = userRecNo;
    q.ParamByName(keyColumn) = key;
    q.Open();
    return !q.IsEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

// The parameter named in keyLine must be spelled like keyColumn, or the binding fails and the
// answer is false.
bool IsInRightTable(const char* select, const char* keyLine, const char* keyColumn,
                    std::int32_t userRecNo, std::int32_t key) {
  try {
    db::Query q(MainDatabaseOr(nullptr));
    q.Add(select);
    q.Add(" WHERE UserID = :UserID");
    q.Add(keyLine);
    q.ParamByName("UserID") = userRecNo;
    q.ParamByName(keyColumn) = key;
    q.Open();
    return !q.IsEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

// Fills a rights memory table with every row of `select` that `visible` lets
// through. An error of the query ends the filling quietly.
template <class Visible>
void FillRights(db::MemTable& table, const char* select, Visible visible) {
  table.Open();
  table.Empty();
  // The keys are collected first because visible runs queries of its own for each key. Its
  // exceptions are not caught here; they leave the Load function with its flag still false.
  std::vector<std::int32_t> keys;
  try {
    db::Query q(MainDatabaseOr(nullptr));
    q.Add(select);
    q.Open();
    keys.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next()) keys.push_back(q.AsInt("RecNo"));
  } catch (const std::exception&) {
    return;
  }
  for (std::int32_t key : keys) {
    if (visible(key)) table.Append({Value(CurrentBenutzer.RecNo), Value(key)});
  }
}

}  // namespace

bool LoadAppRechte(tBenutzer& user, std::int32_t programNr, db::Database* rightsDb) {
  if (user.HasAlleProd()) {
    // -1 sets all 32 bits, so every mask test passes without a query.
    user.AppRechte = -1;
    return true;
  }
  // Cleared first, so a missing row or an error leaves no rights from an earlier load.
  user.AppRechte = 0;
  try {
    db::Database& db = SysDatabaseOr(rightsDb);
    db::Query q(db);
    q.Add("SELECT RecNo,AppRechte FROM tbl_sys_user_rechte");
    q.Add(" WHERE UserID = :UserID AND ProdNr = :ProdNr");
    q.Add(ValidityWindow(db));
    q.ParamByName("UserID") = user.RecNo;
    q.ParamByName("ProdNr") = programNr;
    q.Open();
    if (q.IsEmpty()) return false;
    // Keeps the low 32 bits: a stored 4294967295 becomes -1.
    user.AppRechte = static_cast<std::int32_t>(q.AsInt64("AppRechte"));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool HasMitRight(const tBenutzer& user, std::int32_t mitID, db::Database* dataDb,
                 db::Database* rightsDb) {
  if (mitID == 0) return false;
  if (user.HasAlleDaten()) return true;
  if (MitRightsLoaded) return IsInMitRight(user.RecNo, mitID);

  db::Database& data = MainDatabaseOr(dataDb);
  db::Database& rights = SysDatabaseOr(rightsDb);

  const std::int32_t abteilung = GetAktuelleAbteilung(mitID, &data);
  // Without an Abteilung (0), AlleAbt grants nothing and the groups decide. With Abteilung 4 and
  // groups 7 and 9, one valid row for any of the three is enough.
  if (abteilung != 0) {
    if (user.AlleAbt) return true;
    if (HasRightRow(rights, "tbl_sys_user_abt", "AbtID", user.RecNo, abteilung)) return true;
  }

  db::Query groups;
  // Comes before the AlleMitGrp test, so a mitID in no group is refused even to a user with all
  // groups.
  if (!OpenMitGruppen(mitID, groups, &data)) return false;
  if (user.AlleMitGrp) return true;
  for (; !groups.Eof(); groups.Next()) {
    const std::int32_t grpID = groups.AsInt("GrpID");
    if (grpID != 0 && HasRightRow(rights, "tbl_sys_user_mgrp", "GrpID", user.RecNo, grpID)) {
      return true;
    }
  }
  return false;
}

bool HasRessRight(const tBenutzer& user, std::int32_t ressID, db::Database* dataDb,
                  db::Database* rightsDb) {
  if (ressID == 0) return false;
  if (user.HasAlleDaten()) return true;
  if (RessRightsLoaded) return IsInRessRight(user.RecNo, ressID);

  const std::int32_t grpID = GetRessGruppe(ressID, &MainDatabaseOr(dataDb));
  if (grpID == 0) return false;
  if (user.AlleRessGrp) return true;
  return HasRightRow(SysDatabaseOr(rightsDb), "tbl_sys_user_rgrp", "GrpID", user.RecNo, grpID);
}

bool IsInMitRight(std::int32_t userRecNo, std::int32_t mitID) {
  return IsInRightTable("SELECT UserID,MitID FROM ##mitright", " AND MitID = :MitID", "MitID",
                        userRecNo, mitID);
}

bool IsInRessRight(std::int32_t userRecNo, std::int32_t ressID) {
  return IsInRightTable("SELECT RessID FROM ##ressright", " AND   RessID = :RessID", "RessID",
                        userRecNo, ressID);
}

void LoadMitRights() {
  // Must be false during the fill, otherwise HasMitRight would look into the table just emptied
  // instead of checking the right rows.
  MitRightsLoaded = false;
  db::Database& main = MainDatabaseOr(nullptr);
  db::Database& sys = SysDatabaseOr(nullptr);
  FillRights(MitRightTable(), "SELECT RecNo FROM tbl_mit", [&](std::int32_t mitID) {
    return HasMitRight(CurrentBenutzer, mitID, &main, &sys);
  });
  MitRightsLoaded = true;
}

void LoadRessRights() {
  RessRightsLoaded = false;
  db::Database& main = MainDatabaseOr(nullptr);
  db::Database& sys = SysDatabaseOr(nullptr);
  FillRights(RessRightTable(), "SELECT RecNo FROM tbl_stamm_ress", [&](std::int32_t ressID) {
    return HasRessRight(CurrentBenutzer, ressID, &main, &sys);
  });
  RessRightsLoaded = true;
}

// On true the query stands open on its first row for the caller to walk. A mitID of 0 returns
// before the query is touched; database errors pass through to the caller.
bool OpenMitGruppen(std::int32_t mitID, db::Query& query, db::Database* db) {
  if (mitID == 0) return false;
  query.Close();
  query.ClearSQL();
  query.SetDatabase(MainDatabaseOr(db));
  query.Add("SELECT RecNo,GrpID FROM tbl_mit_grp");
  query.Add(" WHERE MitID = :MitID");
  query.ParamByName("MitID") = mitID;
  query.Open();
  if (query.IsEmpty()) {
    query.Close();
    return false;
  }
  return true;
}

// Reads one row only, so a ressID counts in a single group; 0 means none, which HasRessRight
// refuses before it looks at AlleRessGrp.
std::int32_t GetRessGruppe(std::int32_t ressID, db::Database* db) {
  if (ressID == 0) return 0;
  db::Query q(MainDatabaseOr(db));
  q.Add("SELECT * FROM tbl_ress_grp");
  q.Add(" WHERE RessID = :RessID");
  q.ParamByName("RessID") = ressID;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("GrpID");
}

}  // namespace kalvex
