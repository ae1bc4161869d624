#include "connection/db_connect.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "model/settings/benutzer.h"
#include "common/data/datamodules.h"
#include "connection/devices.h"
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

namespace kalvex {

// A closing message: held back while a HeldConnectMessages of this thread
// lives, else shown.
void HoldOrShowConnectMessage(const std::string& dialogText, const std::string& traceText);
// The connection opened ahead for wanted by a ConnectionsAhead of this
// thread, or none.
std::unique_ptr<db::Connection> TakeConnectionAhead(const db::ConnectionParams& wanted);

namespace {

ConnectMessageHandler messageHandler;
VersionGate versionGate;

constexpr const char* kClosingPrefix = "Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:";

// "Fail with code n": leaves the connect through its error guard.
struct ConnectFailure {
  int code;
  std::string detail;  // the engine's own message, when there is one
};

// A dialog's CR line breaks as the line breaks of a trace text.
std::string AsTraceText(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

// A dialog text where dialogs are shown, else the trace line.
void ShowNow(const std::string& dialogText, const std::string& traceText) {
  if (ShowErrorDialogs && messageHandler) {
    messageHandler(dialogText);
  } else {
    Trace(AsTraceText(traceText));
  }
}

// The innermost holder of this thread's connect messages, if any.
thread_local HeldConnectMessages* heldMessages = nullptr;

bool PassesVersionGate(std::uint32_t version) { return versionGate ? versionGate(version) : CheckDBVersion(version); }

// The innermost holder of this thread's connections opened ahead, if any.
thread_local ConnectionsAhead* connectionsAhead = nullptr;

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

// Runs open, the open of target. The two engine situations the programs
// name get their own codes; every other failure ends the connect at once
// with code 1 and the engine's message: going on would only end in a
// misleading version or trigger message.
template <class Open>
void OpenOrFail(const db::ConnectionParams& target, const Open& open) {
  try {
    open();
  } catch (const db::DbError& e) {
    const std::string detail = OpenFailureDetail(target, e.what());
    switch (e.Kind()) {
      case db::ErrorKind::UnknownDatabase: throw ConnectFailure{kDBErrorUnknownDb, detail};
      case db::ErrorKind::ExclusiveImpossible: throw ConnectFailure{kDBErrorExclusive, detail};
      default: throw ConnectFailure{kDBErrorEngine, detail};
    }
  } catch (const std::exception& e) {
    throw ConnectFailure{kDBErrorEngine, OpenFailureDetail(target, e.what())};
  }
}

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

std::string DataFolder(const std::string& suffix) { return StartValues.LocalDataDir + suffix; }

db::ConnectionParams ModeParams(bool systemDatabase, const std::string& suffix) {
  db::ConnectionParams p = ParamsForMode(BaseIni, DataFolder(suffix), systemDatabase, RegularLoginName);
  return p;
}

const std::string& LoginName(bool internal) {
  const bool remote = !BaseIni.Embedded && !BaseIni.Local;
  return internal && remote ? InternalLoginName : RegularLoginName;
}

// What a connection is opened for: a connection opened ahead is taken only
// for the very same target and settings.
bool SameOpening(const db::ConnectionParams& a, const db::ConnectionParams& b) { return a == b; }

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
    RunInSavepoint(sys, "kx_seed_devmanuf", [&sys] { return SeedDevManuf(&sys); });
  }
  if (devicesOpen && isEmpty("tbl_sys_devices")) SeedSysDevices(&sys);
  lock.Commit();
}

void ApplyCustomTimeout() {
  if (BaseIni.CustomTimeout <= 0) return;  // the sessions keep their own (60000 ms)
  BaseIni.CustomTimeout = ConvertCustomTimeout(BaseIni.CustomTimeout);
  Tdm_Common& dm = Get_dm_Common();
  dm.mainSession.SetTimeout(BaseIni.CustomTimeout);
  db::ConnectionParams pool = dm.mainSessionPool.Params();
  pool.timeoutMs = BaseIni.CustomTimeout;
  dm.mainSessionPool.SetParams(pool);
  CacheSession().SetTimeout(BaseIni.CustomTimeout);
  Trace("CustomTimeout Main = " + std::to_string(dm.mainSession.Timeout()) + " ms");
  Trace("CustomTimeout Cache = " + std::to_string(CacheSession().Timeout()) + " ms");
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

void SetAliasNames(bool sys, bool main) {
  const std::string prefix = BaseIni.UseAliasPrefix ? BaseIni.AliasPrefix : std::string();
  if (sys) Get_dm_Sys().sysDatabase.SetAliasName(prefix + kSysAlias);
  if (main) {
    Get_dm_Common().mainDatabase.SetAliasName(prefix + kDataAlias);
    Get_dm_Addon().addonDatabase.SetAliasName(prefix + kAddonAlias);
  }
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

// The event log of this connect, written as UseLogging says.
void ConfigureEventLog() { SetEventLog(JoinPath(EventLogFolder(), kEventLogFileName), BaseIni.UseLogging); }

// "mode remote, server db1:5432" and the like, for the event log.
std::string ModeAndServer(const std::string& suffix) {
  if (BaseIni.Embedded) return "mode embedded, folder " + DataFolder(suffix);
  if (BaseIni.Local) return "mode local, server " + GetDBServerName();
  return "mode remote, server " + BaseIni.ConnectStr + ":" + std::to_string(BaseIni.ServerPort);
}

std::string DatabasesText(bool sys, bool main) {
  if (sys && main) return "system, data and add-on databases";
  return sys ? "system database" : "data and add-on databases";
}

// The closing message, once per failed connect; the engine's own words
// follow on a line of their own where there are some.
void ReportConnectFailure(const ConnectFailure& failure, const std::string& suffix) {
  DBConnectFailed = true;
  DBErrorCode = failure.code;
  const std::string text = GetDBErrorText(failure.code);
  // Code 1 gathers every other engine error: the engine's message says
  // which. Code 4 also stands for a file that is no database, a folder or
  // one the program may not read: the file and the cause say which.
  const std::string detail = !failure.detail.empty() ? "\r" + failure.detail : std::string();
  WriteEventLog("connect failed (" + ModeAndServer(suffix) + "): code " + std::to_string(failure.code) + ", " +
                text + (failure.detail.empty() ? std::string() : ": " + failure.detail));
  HoldOrShowConnectMessage(std::string(kClosingPrefix) + "\r" + text + detail, std::string(kClosingPrefix) + " " + text + detail);
}

void ReportConnectError(const std::exception& e, const std::string& suffix) {
  WriteEventLog("connect failed (" + ModeAndServer(suffix) + "): " + e.what());
  HoldOrShowConnectMessage(std::string(kClosingPrefix) + "\r" + e.what(), std::string(kClosingPrefix) + " " + e.what());
}

// Runs a connect's steps; a failure is reported once as the closing message
// (with the suffix the steps computed so far) and answers false.
template <typename Steps>
bool RunConnectSteps(const std::string& suffix, Steps&& steps) {
  try {
    steps();
  } catch (const ConnectFailure& failure) {
    ReportConnectFailure(failure, suffix);
    return false;
  } catch (const std::exception& e) {
    ReportConnectError(e, suffix);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<db::Connection> TakeConnectionAhead(const db::ConnectionParams& wanted) {
  for (ConnectionsAhead* ahead = connectionsAhead; ahead != nullptr; ahead = ahead->outer_) {
    for (auto it = ahead->opened_.begin(); it != ahead->opened_.end(); ++it) {
      if (!SameOpening((*it)->Params(), wanted)) continue;
      std::unique_ptr<db::Connection> taken = std::move(*it);
      ahead->opened_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

ConnectionsAhead::ConnectionsAhead() : outer_(connectionsAhead) { connectionsAhead = this; }

ConnectionsAhead::~ConnectionsAhead() { connectionsAhead = outer_; }

bool ConnectionsAhead::Open(bool sys, bool main, bool internal) {
  if (BaseIni.Embedded) return true;
  std::string suffix;
  return RunConnectSteps(suffix, [&] {
    suffix = ComputeLocalAliasSuffix();
    const std::string prefix = BaseIni.UseAliasPrefix ? BaseIni.AliasPrefix : std::string();
    // As ConnectSystemSide and ConnectMainSide set their sessions up.
    auto open = [this, internal, &suffix](bool system, const std::string& alias) {
      db::ConnectionParams p = ModeParams(system, suffix);
      p.user = LoginName(internal);
      if (!system && BaseIni.CustomTimeout > 0) p.timeoutMs = ConvertCustomTimeout(BaseIni.CustomTimeout);
      p.database = alias;
      p.exclusive = false;
      OpenOrFail(p, [&] { opened_.push_back(db::OpenConnection(p)); });
    };
    if (sys) open(true, prefix + kSysAlias);
    if (main) {
      open(false, prefix + kDataAlias);
      open(false, prefix + kAddonAlias);
    }
  });
}

void HoldOrShowConnectMessage(const std::string& dialogText, const std::string& traceText) {
  if (heldMessages != nullptr) {
    heldMessages->held_.push_back({dialogText, traceText});
  } else {
    ShowNow(dialogText, traceText);
  }
}

HeldConnectMessages::HeldConnectMessages() : outer_(heldMessages) { heldMessages = this; }

HeldConnectMessages::~HeldConnectMessages() { Show(); }

void HeldConnectMessages::Drop() {
  held_.clear();
  Show();
}

void HeldConnectMessages::Show() {
  if (!holding_) return;
  holding_ = false;
  heldMessages = outer_;
  std::vector<Message> messages = std::move(held_);
  held_.clear();
  // An outer holder takes them over: its owner decides when they show.
  for (const Message& m : messages) HoldOrShowConnectMessage(m.dialogText, m.traceText);
}

std::string GetDBErrorText(int code) {
  switch (code) {
    case 0: return "<kein Fehler>";
    case 1: return "Aktivierung verweigert, Server unauffindbar";
    case 2: return "Engine und Server-Versionen sind inkompatibel";
    case 3: return "Datenbank-Trigger sind deaktiviert";
    case 4: return "DB-Alias zeigt auf unbekannte Datenbank";
    case 5: return "Exklusiver Zugriff nicht möglich";
    default: return "<undefinierter Fehler>";
  }
}

std::string GetDBErrorLongText(int code) {
  switch (code) {
    case 0: return "Kein Fehler!?";
    case 1: return "Datenbankengine verweigert Start (Vermutlich Datenbankserver nicht auffindbar).";
    case 2: return "Datenbankengine und Datenbankserver nicht kompatibel (Server braucht Update).";
    case 3: return "Im Datenbankserver ist die Verarbeitung von Triggern nicht aktiviert.";
    case 4: return "Alias verweist auf unbekannte Datenbank.";
    case 5: return "Exklusiver Zugriff ist notwendig, aber nicht möglich.";
    default: return "<unbekannt>";
  }
}

std::string GetDBServerName() {
  if (BaseIni.Local) return "Lokaler Datenbankserver";
  if (BaseIni.Embedded) return "Interner Datenbankserver!?";
  return BaseIni.ConnectStr;
}

ConnectMessageHandler SetConnectMessageHandler(ConnectMessageHandler handler) {
  return std::exchange(messageHandler, std::move(handler));
}

VersionGate SetVersionGate(VersionGate gate) { return std::exchange(versionGate, std::move(gate)); }

std::string ComputeLocalAliasSuffix() {
  if (BaseIni.UseAliasPrefix && !BaseIni.AliasPrefix.empty()) return "/" + BaseIni.AliasPrefix;
  BaseIni.UseAliasPrefix = false;
  BaseIni.AliasPrefix.clear();
  return {};
}

std::int32_t ConvertCustomTimeout(std::int32_t value) {
  if (value <= 0) return value;
  std::int64_t ms = value;
  if (ms < 1000) ms *= 1000;
  if (ms < 30000) ms = 30000;
  if (ms > 600000) ms = 600000;
  return static_cast<std::int32_t>(ms);
}

void SetSessionLogin(db::Session& session, bool internal) { session.SetUserName(LoginName(internal)); }

bool AddLocalAlias(db::Session& session, const std::string& /*aliasName*/, const std::string& suffix, bool internal) {
  // A server database is found by its name; only the embedded engine's
  // databases lie below a folder of ours.
  if (internal || !BaseIni.Embedded) return false;
  db::ConnectionParams p = session.Params();
  p.folder = DataFolder(suffix);
  session.SetParams(p);
  return true;
}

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
}

bool DisconnectSysDatabase() {
  try {
    CloseSysSide();
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

std::string ConnectErrorText() {
  return "Verbindung zur Datenbank konnte nicht hergestellt werden!\r\rServer: " + GetDBServerName() +
         "\rUrsache: " + GetDBErrorLongText(DBErrorCode);
}

void ShowConnectError() {
  if (DBErrorCode == kDBErrorNone || !ShowErrorDialogs) return;
  if (messageHandler) {
    messageHandler(ConnectErrorText());
  } else {
    Trace(AsTraceText(ConnectErrorText()));
  }
}

void ClearDataSet(db::MemTable& table) { table.Empty(); }

}  // namespace kalvex
