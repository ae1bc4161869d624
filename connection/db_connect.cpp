#include "connection/db_connect.h"

#include "connection/db_connect_steps.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "model/settings/benutzer.h"
#include "common/data/datamodules.h"
#include "connection/devices.h"
#include "connection/embedded_files_lock.h"
#include "common/base/global_state.h"
#include "connection/local_cache.h"
#include "common/base/program_profile.h"
#include "common/base/program_start.h"
#include "connection/schema_pass.h"
#include "connection/seeding_lock.h"
#include "common/data/server_tools.h"
#include "common/base/startvalues.h"
#include "platform/db/db_error.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/private_files.h"
#include "platform/trace.h"
#include "schema/sql/production_sql_objects.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

using connect_detail::ApplyCustomTimeout;
using connect_detail::ConnectFailure;
using connect_detail::DatabasesText;
using connect_detail::ModeAndServer;
using connect_detail::ModeParams;
using connect_detail::OpenOrFail;
using connect_detail::RunConnectSteps;
using connect_detail::SetAliasNames;

VersionGate versionGate;

bool PassesVersionGate(std::uint32_t version) { return versionGate ? versionGate(version) : CheckDBVersion(version); }

// Opens a database of the connect, with the connection opened ahead for it
// when there is one.
void OpenDatabase(db::Database& database, bool exclusive) {
  database.SetExclusive(exclusive);
  db::ConnectionParams wanted = database.GetSession().ParamsFor(database.AliasName());
  wanted.exclusive = exclusive;
  if (std::unique_ptr<db::Connection> ahead = TakeConnectionAhead(wanted)) {
    database.Adopt(std::move(ahead));
    return;
  }
  OpenOrFail(wanted, [&database] { database.Open(); });
}

void VersionAndTriggerGates() {
  if (!BaseIni.Embedded && !PassesVersionGate(GetServerVersion())) throw ConnectFailure{kDBErrorVersion, {}};
  // A passed test holds for the rest of the process; a failed one is repeated.
  if (!TriggersChecked) TriggersChecked = TestTriggersAlive();
  if (!TriggersChecked) throw ConnectFailure{kDBErrorTriggers, {}};
}

void CloseSelectionTables() {
  Tdm_Select& sel = Get_dm_Select();
  for (db::MemTable* t : {&sel.tblMitSel_temp, &sel.tblRessSel_temp, &sel.tblProjSel_temp, &sel.tblFGSel_temp,
                          &sel.tblTaetSel_temp, &sel.tblMitRight_temp, &sel.tblRessRight_temp}) {
    SetTableActive(t, false);
  }
  SetTableActive(&Get_dm_Common().tblMemUser, false);
}

void CloseTables(TableSet& tables) {
  for (db::Table& t : tables.All()) SetTableActive(&t, false);
}

void CloseMainSide() {
  CloseSelectionTables();
  CloseTables(Get_dm_Common().tables);
  CloseTables(Get_dm_PZE().tables);
  CloseTables(Get_dm_BDE().tables);
  CloseTables(Get_dm_ACC().tables);
  CloseTables(Get_dm_Addon().tables);
  Get_dm_Common().mainSessionPool.SetActive(false);
  Get_dm_Common().mainSession.CloseDatabases();
  db::SetProcessMainDatabase(nullptr);
}

void CloseSysSide() {
  CloseTables(Get_dm_Sys().tables);
  SetTableActive(&Get_dm_Sys().tblSysSettings, false);
  Get_dm_Sys().sysSessionPool.SetActive(false);
  Get_dm_Sys().sysSession.CloseDatabases();
}

void OpenTables(TableSet& tables) {
  for (db::Table& t : tables.All()) SetTableActive(&t, true);  // a missing table stays closed
}

// The device makers and devices of an empty system database, under the
// seeding lock so that two programs starting together seed them once.
void SeedDevices(db::Database& sys) {
  Tdm_Sys& dm = Get_dm_Sys();
  const bool manufOpen = dm.tables["tblSysDevManuf"].Active();
  const bool devicesOpen = dm.tables["tblSysDevices"].Active();
  if (!manufOpen && !devicesOpen) return;
  auto isEmpty = [&sys](const char* table) {
    db::Query q(sys);
    q.SetSQL(std::string("SELECT COUNT(*) AS n FROM ") + table);
    q.Open();
    return q.AsInt64("n") == 0;
  };
  SeedingLock lock(sys);
  if (manufOpen && isEmpty("tbl_sys_devmanuf")) {
    RunInSavepoint(sys, [&sys] { return SeedDevManuf(&sys); });
  }
  if (devicesOpen && isEmpty("tbl_sys_devices")) SeedSysDevices(&sys);
  lock.Commit();
}

void ConnectSystemSide(bool internal, bool exclusive, bool packFirst, const std::string& suffix) {
  Tdm_Sys& dm = Get_dm_Sys();
  dm.sysSession.SetParams(ModeParams(true, suffix));
  SetSessionLogin(dm.sysSession, internal);
  dm.sysSessionPool.SetParams(dm.sysSession.Params());
  dm.sysSessionPool.SetActive(true);
  AddLocalAlias(dm.sysSession, kSysAlias, suffix, internal);
  OpenDatabase(dm.sysDatabase, exclusive);
  VersionAndTriggerGates();
  if (SchemaPassWanted()) RunSystemSchemaPass(dm.sysDatabase, packFirst);
  OpenTables(dm.tables);
  SeedDevices(dm.sysDatabase);
}

void ConnectMainSide(bool sys, bool internal, bool useCache, bool exclusive, bool packFirst,
                     const std::string& suffix) {
  Tdm_Common& dm = Get_dm_Common();
  dm.mainSession.SetParams(ModeParams(false, suffix));
  SetSessionLogin(dm.mainSession, internal);
  dm.mainSessionPool.SetParams(dm.mainSession.Params());
  ApplyCustomTimeout();
  dm.mainSessionPool.SetActive(true);
  AddLocalAlias(dm.mainSession, kDataAlias, suffix, internal);
  OpenDatabase(dm.mainDatabase, exclusive);
  db::Database& addon = Get_dm_Addon().addonDatabase;
  OpenDatabase(addon, exclusive);
  VersionAndTriggerGates();
  if (SchemaPassWanted()) RunMainSchemaPass(dm.mainDatabase, addon, packFirst);
  OpenTables(dm.tables);
  OpenTables(Get_dm_PZE().tables);
  OpenTables(Get_dm_BDE().tables);
  OpenTables(Get_dm_ACC().tables);
  CloseTables(Get_dm_Addon().tables);
  db::SetProcessMainDatabase(&dm.mainDatabase);
  if (Profile.CacheWanted && BaseIni.UseCache && useCache) ActivateLocalCache();
  if (sys && Profile.KeepUserTable) {
    CopyUsersToMemTable();
  } else {
    SetTableActive(&dm.tblMemUser, true);
    ClearDataSet(dm.tblMemUser);
  }
  for (db::MemTable* t : Get_dm_Select().SelectionTables()) SetTableActive(t, true);
}

void SwitchTransports() {
  if (BaseIni.Embedded) {
    // The embedded engine has no cache of its own and needs none.
    Profile.CacheWanted = false;
    BaseIni.UseCache = false;
    CacheActive = false;
    StartEmbeddedEngine(StartValues.LocalDataDir);
    return;
  }
  if (!BaseIni.Local) {
    Trace(">>> Main Transport Port is " + std::to_string(BaseIni.ServerPort));
    Trace(">>> Secure Transport Port is " + std::to_string(BaseIni.SecurePort));
  }
}

// The embedded files are held for as long as the program has them open, so
// that a copy or pack of them waits for no booking and loses none; while
// one runs, the connect fails as the engine's refusal.
void HoldEmbeddedFilesOrFail(const std::string& suffix) {
  const std::string folder = connect_detail::DataFolder(suffix);
  if (const std::optional<EmbeddedFilesHolder> tool = HoldEmbeddedFiles(folder, ApplicationName)) {
    throw ConnectFailure{kDBErrorEngine, "Die Datenbankdateien in " + folder + " werden gerade von " +
                                             HoldersText({*tool}) +
                                             " kopiert oder gepackt; das Programm erst danach wieder starten"};
  }
}

// The event log of this connect, written as UseLogging says.
void ConfigureEventLog() { SetEventLog(JoinPath(EventLogFolder(), kEventLogFileName), BaseIni.UseLogging); }

}  // namespace

namespace connect_detail {

// The engine's words on a failed open, with the file (SQLite) or database
// (PostgreSQL) in front unless they name it already: "not a database" or a
// refused file says which file only through us.
std::string OpenFailureDetail(const db::ConnectionParams& target, const std::string& what) {
  const std::string where =
      target.engine == db::Engine::SQLite ? db::SqliteFilePath(target) : "Datenbank " + target.database;
  const std::string named = target.engine == db::Engine::SQLite ? where : target.database;
  if (what.find(named) != std::string::npos) return what;
  return where + ": " + what;
}

}  // namespace connect_detail

VersionGate SetVersionGate(VersionGate gate) { return std::exchange(versionGate, std::move(gate)); }

void StartEmbeddedEngine(const std::string& folder) {
  Trace("activating embedded database engine...");
  const std::string suffix = ComputeLocalAliasSuffix();
  if (BaseIni.Embedded) {
    std::error_code ec;
    // A folder that exists or cannot be made is no error here: a missing
    // database then fails its open with code 4.
    for (const std::string& dir : {folder, folder + suffix, folder + suffix + "/Temp",
                                   folder + suffix + "/" + kSysAlias, folder + suffix + "/" + kDataAlias}) {
      CreatePrivateFolders(dir, ec);
    }
  }
  // The order-tree functions of the data database are application functions
  // on SQLite; every connection opened from now on gets them.
  schema::production::RegisterProductionFunctions();
  Tdm_Common& common = Get_dm_Common();
  Tdm_Sys& sys = Get_dm_Sys();
  sys.sysSession.SetParams(ModeParams(true, suffix));
  sys.sysSessionPool.SetParams(sys.sysSession.Params());
  common.mainSession.SetParams(ModeParams(false, suffix));
  common.mainSessionPool.SetParams(common.mainSession.Params());
  Trace("embedded database engine was activated");
}

bool ConnectDatabases(bool sys, bool main, bool internal, bool useCache, bool exclusive, bool packFirst) {
  DBConnectFailed = false;
  // Nobody reads through a connection that is half made.
  DBConnected = false;
  std::string suffix;
  const bool connected = RunConnectSteps(suffix, [&] {
    suffix = ComputeLocalAliasSuffix();
    ConfigureEventLog();
    if (sys) CloseSysSide();
    if (main) CloseMainSide();
    SetAliasNames(sys, main);
    SwitchTransports();
    if (BaseIni.Embedded) HoldEmbeddedFilesOrFail(suffix);
    if (!BaseIni.Embedded) {
      if (Profile.CacheWanted && BaseIni.UseCache && useCache) {
        StartCacheServer();
      } else {
        StopCacheServer();
      }
      Trace(CacheServerActive() ? "Interner Cacheserver aktiv" : "Interner Cacheserver inaktiv");
    }
    if (sys) ConnectSystemSide(internal, exclusive, packFirst, suffix);
    if (main) ConnectMainSide(sys, internal, useCache, exclusive, packFirst, suffix);
  });
  if (!connected) return false;
  DBErrorCode = kDBErrorNone;
  DBConnected = true;
  WriteEventLog("connected (" + ModeAndServer(suffix) + "): " + DatabasesText(sys, main));
  return true;
}

bool ConnectAllDatabases(bool useCache, bool exclusive, bool packFirst) {
  return ConnectDatabases(true, true, Profile.UseInternalLogin, useCache, exclusive, packFirst);
}

bool ConnectByProfile(bool useCache, bool exclusive, bool packFirst) {
  return ConnectDatabases(Profile.ConnectSysDB, Profile.ConnectMainDB, Profile.UseInternalLogin, useCache, exclusive,
                          packFirst);
}

bool ConnectSysDatabase(bool internal) {
  struct Restore {
    bool saved = Profile.ShowRebuildProgress;
    ~Restore() { Profile.ShowRebuildProgress = saved; }
  } restore;
  Profile.ShowRebuildProgress = false;
  return ConnectDatabases(true, false, internal, false, false, false);
}

void DisconnectDatabases() {
  if (DBConnected) WriteEventLog("disconnected");
  DeactivateLocalCache();
  DBConnected = false;
  CloseMainSide();
  CloseSysSide();
  ReleaseEmbeddedFiles();
}

bool DisconnectSysDatabase() {
  try {
    CloseSysSide();
    return true;
  } catch (const db::DbError& e) {
    // False is "not closed"; the caller closes the program's connections anyway.
    LogFailureByResult("DisconnectSysDatabase", e);
    return false;
  }
}

void ClearDataSet(db::MemTable& table) { table.Empty(); }

}  // namespace kalvex
