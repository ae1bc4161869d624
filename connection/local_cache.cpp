#include "connection/local_cache.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/base/base_ini.h"
#include "common/data/datamodules.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/private_files.h"
#include "platform/trace.h"
#include "schema/sql/production_sql_objects.h"

namespace kalvex {

namespace {

constexpr const char* kCacheAlias = "kalvex_cache";

struct Cache {
  db::Session session;
  db::Database database{session, kCacheAlias};
  bool serverActive = false;
};

std::unique_ptr<Cache>& CacheSlot() {
  static std::unique_ptr<Cache> cache;
  return cache;
}

Cache& GetCache() {
  auto& slot = CacheSlot();
  if (!slot) slot = std::make_unique<Cache>();
  return *slot;
}

// The tables the cache copies: the employee list for the attendance part,
// the order tree and its levels for the production part.
constexpr const char* kEmployeeTable = "tbl_mit";
constexpr const char* kProjectTable = "tbl_proj_level";
constexpr const char* kLevelTable = "tbl_stamm_ebene";

// Copies a table of the main database into the cache, replacing an older copy.
void CopyTable(db::Database& from, db::Database& to, const std::string& table) {
  db::Query read(from);
  read.SetSQL("SELECT * FROM " + table);
  read.Open();
  to.ExecSQL("DROP TABLE IF EXISTS " + table);
  std::string columns;
  std::string params;
  for (int i = 0; i < read.FieldCount(); ++i) {
    if (i > 0) {
      columns += ", ";
      params += ", ";
    }
    columns += read.FieldName(i);
    params += ":p" + std::to_string(i);
  }
  to.ExecSQL("CREATE TABLE " + table + " (" + columns + ")");
  db::Query write(to);
  write.SetSQL("INSERT INTO " + table + " (" + columns + ") VALUES (" + params + ")");
  for (read.First(); !read.Eof(); read.Next()) {
    for (int i = 0; i < read.FieldCount(); ++i) write.ParamByName("p" + std::to_string(i)) = read.Field(i);
    write.ExecSQL();
  }
}

}  // namespace

db::Session& CacheSession() { return GetCache().session; }
db::Database& CacheDatabase() { return GetCache().database; }
bool CacheServerActive() { return CacheSlot() && CacheSlot()->serverActive; }

std::string CacheFolder() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  // One cache per process: two programs never share one.
  return (base / ("kalvex_cache_" + std::to_string(::getpid()))).string();
}

void StartCacheServer() {
  CachePZE = false;
  CacheBDE = Profile.ApplicationID == 3 || Profile.ApplicationID == 5 || Profile.ApplicationID == 10;
  // The order-tree functions are registered on every SQLite connection opened
  // from now on, the cache's among them.
  schema::production::RegisterProductionFunctions();
  Cache& cache = GetCache();
  const std::string folder = CacheFolder();
  CreatePrivateFolders(folder);
  db::ConnectionParams p;
  p.engine = db::Engine::SQLite;
  p.folder = folder;
  p.createIfMissing = true;
  p.timeoutMs = 30000;
  cache.database.Close();
  cache.session.SetParams(p);
  Trace("Cachepfad = " + folder);
  cache.serverActive = true;
}

void StopCacheServer() {
  if (!CacheSlot()) return;
  Cache& cache = GetCache();
  cache.database.Close();
  if (cache.serverActive) {
    std::error_code ec;
    std::filesystem::remove_all(cache.session.Params().folder, ec);
  }
  cache.serverActive = false;
}

void ActivateLocalCache() {
  CacheActive = CacheServerActive();
  Trace("Aktivierung des lokalen Datenbankcache wird geprüft...");
  if (Profile.CacheWanted && BaseIni.UseCache && CacheServerActive()) {
    int errors = 0;
    db::Database& main = Get_dm_Common().mainDatabase;
    db::Database& cache = CacheDatabase();
    auto step = [&](const char* table, const char* failure) {
      try {
        cache.Open();
        CopyTable(main, cache, table);
        return true;
      } catch (const db::DbError&) {
        // Each failing step is only counted: the cache stays off, the connect goes on.
        Trace(failure);
        ++errors;
        return false;
      }
    };
    if (CachePZE && step(kEmployeeTable, ">>> employee cache exception")) Trace("PZE Cache aktiviert");
    if (CacheBDE) {
      step(kProjectTable, ">>> project cache exception");
      step(kLevelTable, ">>> level cache exception");
      try {
        // The functions come with the connection; asking one proves they are there.
        db::Query q(cache);
        q.SetSQL("SELECT GetActRootRecNo() AS r");
        q.Open();
      } catch (const db::DbError&) {
        // Counted as the copies are: the cache stays off, the connect goes on.
        Trace(">>> exception creating local functions");
        ++errors;
      }
    }
    CacheActive = errors == 0 && CacheServerActive();
  }
  Trace(CacheActive ? "Lokaler Datenbankcache wurde aktiviert" : "Lokaler Datenbankcache wurde NICHT aktiviert!");
}

void DeactivateLocalCache() {
  Trace("Deaktivierung des lokalen Datenbankcache wird geprüft...");
  if (CacheServerActive()) {
    try {
      db::Database& cache = CacheDatabase();
      if (cache.Connected()) {
        for (const char* table : {kProjectTable, kLevelTable, kEmployeeTable}) {
          cache.ExecSQL(std::string("DROP TABLE IF EXISTS ") + table);
        }
      }
    } catch (const db::DbError&) {
      // the file goes with the server below
    }
    StopCacheServer();
    CacheActive = false;
  }
  if (CacheActive || CacheServerActive()) {
    Trace(">>> Lokaler Datenbankcache konnte nicht deaktiviert werden!");
  } else {
    Trace("Lokaler Datenbankcache wurde deaktiviert");
  }
}

}  // namespace kalvex
