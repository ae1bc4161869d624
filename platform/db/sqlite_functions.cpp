#include "platform/db/sqlite_functions.h"

#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "platform/german_order.h"
#include "platform/db/dialect.h"
#include "platform/db/sqlite_api.h"
#include "platform/db/sqlite_hooks.h"

namespace kalvex::db {

namespace {

void FoldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // The text is fetched before its size: sqlite3_value_text may convert the value, a number for
  // instance, to UTF-8, and sqlite3_value_bytes then counts the converted form.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int bytes = sqlite3_value_bytes(argv[0]);
  const std::string folded = FoldGerman(std::string_view(text, static_cast<std::size_t>(bytes)));
  // SQLite must copy the result, since folded is gone when this function returns.
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

void NowFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, kalvex::Now()); }
void TodayFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, kalvex::Today()); }

// The German order of names (german_order.h) as the collation kx_de.
int GermanCollation(void*, int aBytes, const void* a, int bBytes, const void* b) {
  return CompareGerman(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(aBytes)),
                       std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(bBytes)));
}

// Copies the message at once, as a later call on the connection may replace it, and passes rc
// through.
int Fail(sqlite3* connection, int rc, char** error) {
  if (error != nullptr) *error = sqlite3_mprintf("%s", sqlite3_errmsg(connection));
  return rc;
}

}  // namespace

int SetUpSqliteConnection(sqlite3* connection, char** error) {
  // kx_fold feeds the ignore-case indices, which accept only deterministic
  // functions.
  struct Function {
    const char* name;
    int arguments;
    int flags;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
  };
  static constexpr Function kFunctions[] = {
      {"kx_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, FoldFunction},
      {"kx_now", 0, SQLITE_UTF8, NowFunction},
      {"kx_today", 0, SQLITE_UTF8, TodayFunction},
  };
  for (const Function& f : kFunctions) {
    const int rc =
        sqlite3_create_function_v2(connection, f.name, f.arguments, f.flags, nullptr, f.body, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(connection, rc, error);
  }
  const int collation =
      sqlite3_create_collation_v2(connection, kSqliteGermanCollation, SQLITE_UTF8, nullptr, GermanCollation, nullptr);
  if (collation != SQLITE_OK) return Fail(connection, collation, error);
  // A trigger's update of its own table fires that table's triggers again;
  // the order tree's renumbering and stamping depend on it.
  const int rc = sqlite3_exec(connection, "PRAGMA recursive_triggers=ON", nullptr, nullptr, error);
  // sqlite3_exec has already put its own message in *error; Fail would overwrite that pointer and
  // leak it.
  if (rc != SQLITE_OK) return rc;
  RunSqliteConnectionHooks(connection);
  return SQLITE_OK;
}

int SetSqlitePageCache(sqlite3* connection, const SqlitePageCache& cache) {
  // A negative size counts KiB rather than pages, whatever the page size.
  const std::string pragmas = "PRAGMA cache_size=-" + std::to_string(cache.mainKiB) + "; PRAGMA temp.cache_size=-" +
                              std::to_string(cache.tempKiB);
  return sqlite3_exec(connection, pragmas.c_str(), nullptr, nullptr, nullptr);
}

std::int64_t SqlitePageCacheUsed(sqlite3* connection) {
  int current = 0;
  int highest = 0;
  // The final 0 leaves SQLite's high-water mark unreset; a failed query reads as 0 bytes held.
  if (sqlite3_db_status(connection, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) != SQLITE_OK) return 0;
  return current;
}

void ReleaseSqlitePageCache(sqlite3* connection) { sqlite3_db_release_memory(connection); }

}  // namespace kalvex::db
