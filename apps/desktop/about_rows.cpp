/*
 * Collects the texts of the about box from the program profile, the database connection, the
 * linked libraries and build macros. AboutVersionRows is the centre: it asks DatabaseEngineText
 * for the first row and FileVersionOrEmpty for each device library, and joins name and version
 * with semicolons. Nothing is cached, so each call looks at the connection and the files again.
 */
#include "apps/desktop/about_rows.h"

#include <boost/version.hpp>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QtGlobal>
#include <exception>
#include <stdexcept>

#include "common/base/base_ini.h"
#include "common/base/basefunc.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "platform/db/db_error.h"

namespace kalvex::desktop {

namespace {

// Splits at commas and drops empty parts: "a,,b" gives "a" and "b", and an empty list gives no
// entries. Blanks around a name are kept. The loop ends because start moves to one past the size
// after the last part.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string AboutCaption(AboutVariant variant) {
  switch (variant) {
    case AboutVariant::Runwatch: return "Info über Kalvex Vizuzedora";
    case AboutVariant::Wallboard: return "Info über Kalvex Dororaz";
    case AboutVariant::Selfdesk: return "Info über Kalvex ESS Server";
  }
  // Reached only by a value outside the enum.
  return {};
}

std::string AboutMainVersion() {
  return Profile.ApplicationTitle + "   Version " + FileVersionOrEmpty(StartValues.ExeFileName);
}

// Three digits each for minor and patch: 3040001 / 1000 is 3040, and 3040 % 1000 leaves 40.
std::string SqliteVersionText(int number) {
  return std::to_string(number / 1000000) + "." + std::to_string(number / 1000 % 1000) + "." +
         std::to_string(number % 1000);
}

// Fits the two-part numbering in use since PostgreSQL 10: 150004 / 10000 is 15 and the remainder
// is 4.
std::string PostgresVersionText(int number) {
  return std::to_string(number / 10000) + "." + std::to_string(number % 10000);
}

std::string DatabaseEngineText() {
  db::Database& main = Get_dm_Common().mainDatabase;
  if (main.Connected()) {
    try {
      const int version = main.ServerVersion();
      return main.GetEngine() == db::Engine::SQLite ? "SQLite " + SqliteVersionText(version)
                                                    : "PostgreSQL " + PostgresVersionText(version);
    } catch (const db::DbError&) {
      // A connection that fails to answer shows the client library below.
    }
  }
  // Without a usable connection the INI mode picks the engine, and the number comes from the
  // library loaded at run time.
  if (BaseIni.Embedded) return "SQLite " + SqliteVersionText(sqlite3_libversion_number());
  return "PostgreSQL " + PostgresVersionText(PQlibVersion());
}

// Turns only std::runtime_error into an empty text; other exceptions travel on to the caller.
std::string FileVersionOrEmpty(const std::string& path) {
  try {
    return GetFileVersionStr(path);
  } catch (const std::runtime_error&) {
    return {};
  }
}

std::vector<std::string> AboutVersionRows(AboutVariant variant) {
  std::vector<std::string> rows;
  rows.push_back("Datenbank-Engine;" + DatabaseEngineText() + ";");
  // BOOST_VERSION is fixed at compile time and packs the patch into its last two digits and the
  // minor into the three before: 108300 gives 1, 83 and 0, so "1.83.0".
  if (variant == AboutVariant::Selfdesk) {
    // The HTTP server is Boost.Beast, versioned with Boost.
    rows.push_back("HTTP-Server;" + std::to_string(BOOST_VERSION / 100000) + "." +
                   std::to_string(BOOST_VERSION / 100 % 1000) + "." + std::to_string(BOOST_VERSION % 100) + ";");
    rows.push_back("Report-Engine;" + ExeVersion + ";");
  }
  // qVersion() names the Qt library loaded at run time, which can differ from the headers compiled
  // against.
  rows.push_back(std::string("UI-Engine;") + qVersion() + ";");
  for (const std::string& name : DeviceLibraryNames()) {
    rows.push_back(name + ";" + FileVersionOrEmpty(JoinPath(StartValues.ProgramDir, name)) + ";");
  }
  return rows;
}

std::vector<std::string> DeviceLibraryNames() { return SplitList(KALVEX_DEVICE_LIBRARIES); }
std::string MakerLine() { return KALVEX_ABOUT_MAKER; }
std::string MakerAddress() { return KALVEX_ABOUT_ADDRESS; }
std::string TrademarkText() { return KALVEX_ABOUT_TRADEMARK; }

}  // namespace kalvex::desktop
