#include "model/settings/rights.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "model/settings/benutzer.h"
#include "common/data/database_defaults.h"
#include "model/settings/mit_right_decision.h"
#include "model/settings/mit_right_sets.h"
#include "model/settings/right_rows.h"
#include "model/settings/rights_tables.h"
#include "model/lookups/employment.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

bool MitRightsLoaded = false;
bool RessRightsLoaded = false;

namespace {

// The facts of one employee, read row by row as the rule asks for them.
class MitRightFactsByRow : public MitRightFacts {
 public:
  MitRightFactsByRow(const tBenutzer& user, db::Database& data, db::Database& rights)
      : user_(user), data_(data), rights_(rights) {}
  std::int32_t Abteilung(std::int32_t mitID) override { return GetAktuelleAbteilung(mitID, &data_); }
  bool AbteilungGranted(std::int32_t abtID) override {
    return HasRightRow(rights_, "tbl_sys_user_abt", "AbtID", user_.RecNo, abtID);
  }
  // Query errors reach the caller.
  std::vector<std::int32_t> Gruppen(std::int32_t mitID) override {
    std::vector<std::int32_t> gruppen;
    db::Query groups;
    if (!OpenMitGruppen(mitID, groups, &data_)) return gruppen;
    for (; !groups.Eof(); groups.Next()) gruppen.push_back(groups.AsInt("GrpID"));
    return gruppen;
  }
  bool GruppeGranted(std::int32_t grpID) override {
    return HasRightRow(rights_, "tbl_sys_user_mgrp", "GrpID", user_.RecNo, grpID);
  }

 private:
  const tBenutzer& user_;
  db::Database& data_;
  db::Database& rights_;
};

// Appends (user, key) for each key in the given order, a few hundred rows per
// statement: one round trip per row would cost a plant's worth of them.
void AppendRightRows(db::MemTable& table, const char* keyColumn, std::int32_t userRecNo,
                     const std::vector<std::int32_t>& keys) {
  constexpr std::size_t kRowsPerStatement = 500;
  db::Query q(table.GetDatabase());
  for (std::size_t first = 0; first < keys.size(); first += kRowsPerStatement) {
    const std::size_t n = std::min(kRowsPerStatement, keys.size() - first);
    std::string sql = "INSERT INTO " + table.TableName() + " (UserID, " + keyColumn + ") VALUES ";
    for (std::size_t i = 0; i < n; ++i) sql += (i ? ", (:UserID, :k" : "(:UserID, :k") + std::to_string(i) + ")";
    q.SetSQL(sql);
    q.ParamByName("UserID") = userRecNo;
    for (std::size_t i = 0; i < n; ++i) q.ParamByName("k" + std::to_string(i)) = keys[first + i];
    q.ExecSQL();
  }
}

// The pages join the rights tables to their result rows at every refresh:
// the planner is told once per load what they hold (MemTable::Analyze). A
// failure costs only the plan's quality, never a right.
void AnalyzeRights(db::MemTable& table) {
  try {
    table.Analyze();
  } catch (const db::DbError& e) {
    if (e.Kind() == db::ErrorKind::ConnectionLost) throw;
    LogFailureByResult("AnalyzeRights", e);
  }
}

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
  } catch (const std::exception& e) {
    // A right that cannot be read is not granted: the check fails closed.
    LogFailureByResult("IsInRightTable", e);
    return false;
  }
}

// Fills a rights memory table with every row of `select` that `visible` lets
// through. An error of the query ends the filling quietly.
template <class Visible>
void FillRights(db::MemTable& table, const char* select, Visible visible) {
  table.Open();
  table.Empty();
  std::vector<std::int32_t> keys;
  try {
    db::Query q(MainDatabaseOr(nullptr));
    q.Add(select);
    q.Open();
    keys.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next()) keys.push_back(q.AsInt("RecNo"));
  } catch (const std::exception& e) {
    // The table stays empty and the view shows nothing (fails closed) until the next load.
    LogFailureByResult("FillRights", e);
    return;
  }
  for (std::int32_t key : keys) {
    if (visible(key)) table.Append({Value(CurrentBenutzer.RecNo), Value(key)});
  }
  AnalyzeRights(table);
}

}  // namespace

bool LoadAppRechte(tBenutzer& user, std::int32_t programNr, db::Database* rightsDb) {
  if (user.HasAlleProd()) {
    user.AppRechte = -1;
    return true;
  }
  user.AppRechte = 0;
  try {
    db::Database& db = SysDatabaseOr(rightsDb);
    db::Query q(db);
    q.Add("SELECT RecNo,AppRechte FROM tbl_sys_user_rechte");
    q.Add(" WHERE UserID = :UserID AND ProdNr = :ProdNr");
    q.Add(RightsValidityWindow(db));
    q.ParamByName("UserID") = user.RecNo;
    q.ParamByName("ProdNr") = programNr;
    q.Open();
    if (q.IsEmpty()) return false;
    user.AppRechte = static_cast<std::int32_t>(q.AsInt64("AppRechte"));
    return true;
  } catch (const std::exception& e) {
    // No rights read means none (AppRechte 0): the log-in refuses rather than admits unchecked.
    LogFailureByResult("LoadAppRechte", e);
    return false;
  }
}

bool HasMitRight(const tBenutzer& user, std::int32_t mitID, db::Database* dataDb,
                 db::Database* rightsDb) {
  if (mitID == 0) return false;
  if (user.HasAlleDaten()) return true;
  if (MitRightsLoaded) return IsInMitRight(user.RecNo, mitID);

  MitRightFactsByRow facts(user, MainDatabaseOr(dataDb), SysDatabaseOr(rightsDb));
  return DecideMitRight(user, mitID, facts);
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
  MitRightsLoaded = false;
  db::MemTable& table = MitRightTable();
  table.Open();
  table.Empty();
  // All employees' facts in a few queries, then the rule of HasMitRight for
  // each in memory. An error of the employee or the group query, or of an
  // insert, ends the filling quietly: the table holds who went in before.
  try {
    db::Database& main = MainDatabaseOr(nullptr);
    const std::vector<MitAbteilung> employees = GetAktuelleAbteilungen(&main);
    std::vector<std::int32_t> visible;
    visible.reserve(employees.size());
    if (CurrentBenutzer.HasAlleDaten()) {
      for (const MitAbteilung& e : employees) {
        if (e.mitID != 0) visible.push_back(e.mitID);
      }
    } else {
      MitRightFactSets facts(CurrentBenutzer, employees, main, SysDatabaseOr(nullptr));
      for (const MitAbteilung& e : employees) {
        if (e.mitID != 0 && DecideMitRight(CurrentBenutzer, e.mitID, facts)) visible.push_back(e.mitID);
      }
    }
    AppendRightRows(table, "MitID", CurrentBenutzer.RecNo, visible);
    AnalyzeRights(table);
  } catch (const std::exception& e) {
    // The table keeps those added before the error; the rest stay hidden (fails closed) until the next load.
    LogFailureByResult("LoadMitRights", e);
  }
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
