/*
 * Turns the settings in BaseIni into connection parameters, log-in names, alias names and
 * time-outs, and puts them on the sessions and databases without opening any. A mode that is
 * neither Embedded nor Local counts as remote. ComputeLocalAliasSuffix and ApplyCustomTimeout also
 * write their settled values back to BaseIni, so later readers see those instead of the configured
 * ones.
 */
#include "connection/db_connect_steps.h"

#include "common/base/base_ini.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "connection/local_cache.h"
#include "platform/db/session.h"
#include "platform/trace.h"

namespace kalvex {

namespace connect_detail {

std::string DataFolder(const std::string& suffix) { return StartValues.LocalDataDir + suffix; }

db::ConnectionParams ModeParams(bool systemDatabase, const std::string& suffix) {
  db::ConnectionParams p = ParamsForMode(BaseIni, DataFolder(suffix), systemDatabase, RegularLoginName);
  return p;
}

const std::string& LoginName(bool internal) {
  const bool remote = !BaseIni.Embedded && !BaseIni.Local;
  return internal && remote ? InternalLoginName : RegularLoginName;
}

// A second run changes nothing more: the converted value written back lies between 30000 and
// 600000, and ConvertCustomTimeout returns such a value as it is.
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

void SetAliasNames(bool sys, bool main) {
  const std::string prefix = BaseIni.UseAliasPrefix ? BaseIni.AliasPrefix : std::string();
  if (sys) Get_dm_Sys().sysDatabase.SetAliasName(prefix + kSysAlias);
  if (main) {
    Get_dm_Common().mainDatabase.SetAliasName(prefix + kDataAlias);
    Get_dm_Addon().addonDatabase.SetAliasName(prefix + kAddonAlias);
  }
}

}  // namespace connect_detail

namespace {

using connect_detail::DataFolder;
using connect_detail::LoginName;

}  // namespace

// A prefix "abc" gives "/abc", which DataFolder appends as a subfolder. A prefix that is empty or
// switched off resets both settings, so that they agree.
std::string ComputeLocalAliasSuffix() {
  if (BaseIni.UseAliasPrefix && !BaseIni.AliasPrefix.empty()) return "/" + BaseIni.AliasPrefix;
  BaseIni.UseAliasPrefix = false;
  BaseIni.AliasPrefix.clear();
  return {};
}

// Values below 1000 count as seconds, others as milliseconds, then the limits apply: 45 gives
// 45000, 5 gives 30000, 900 gives 600000. Zero and negative values come back unchanged.
std::int32_t ConvertCustomTimeout(std::int32_t value) {
  if (value <= 0) return value;
  std::int64_t ms = value;
  if (ms < 1000) ms *= 1000;
  if (ms < 30000) ms = 30000;
  if (ms > 600000) ms = 600000;
  return static_cast<std::int32_t>(ms);
}

void SetSessionLogin(db::Session& session, bool internal) { session.SetUserName(LoginName(internal)); }

// False means the session was left as it was.
bool AddLocalAlias(db::Session& session, const std::string& /*aliasName*/, const std::string& suffix, bool internal) {
  // A server database is found by its name; only the embedded engine's
  // databases lie below a folder of ours.
  if (internal || !BaseIni.Embedded) return false;
  db::ConnectionParams p = session.Params();
  p.folder = DataFolder(suffix);
  session.SetParams(p);
  return true;
}

}  // namespace kalvex
