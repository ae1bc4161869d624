/*
 * Runs a program's connect and, only if that succeeds, the preparation of its databases;
 * separately it describes where the databases are. The description is worked out from the INI
 * values alone and needs no open connection.
 */
#include "connection/startup_connect.h"

#include "common/base/base_ini.h"
#include "common/data/datamodules.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "common/base/startvalues.h"

namespace kalvex {

bool ConnectAndPrepare(const std::function<bool()>& connect) {
  if (!connect()) {
    ShowConnectError();
    return false;
  }
  // A database error of the preparation is the program's: caught here it
  // would start a program whose settings were never read.
  InitSystemData();
  return true;
}

std::string DescribeDatabases() {
  // Prefix and suffix are used together or not at all: with the prefix "abc" the data folder gets
  // "/abc" appended and each database name starts with "abc".
  const std::string suffix = BaseIni.UseAliasPrefix && !BaseIni.AliasPrefix.empty() ? "/" + BaseIni.AliasPrefix : "";
  const std::string prefix = suffix.empty() ? std::string() : BaseIni.AliasPrefix;
  std::string text;
  for (const char* alias : {kSysAlias, kDataAlias, kAddonAlias}) {
    const bool system = std::string(alias) == kSysAlias;
    db::ConnectionParams p = ParamsForMode(BaseIni, StartValues.LocalDataDir + suffix, system, {});
    // Set after ParamsForMode, so this name replaces whatever that call put there.
    p.database = prefix + alias;
    std::string where;
    if (p.engine == db::Engine::SQLite) {
      where = db::SqliteFilePath(p);
    } else if (!p.host.empty()) {
      where = p.host + ":" + std::to_string(p.port) + "/" + p.database + (p.sslMode == "require" ? " (TLS)" : "");
    } else {
      where = p.socketDir + " (Port " + std::to_string(p.port) + ")/" + p.database;
    }
    text += std::string("  Datenbank ") + alias + ": " + where + "\n";
  }
  return text;
}

}  // namespace kalvex
