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
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int bytes = sqlite3_value_bytes(argv[0]);
  const std::string folded = FoldGerman(std::string_view(text, static_cast<std::size_t>(bytes)));
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

void NowFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, kalvex::Now()); }
void TodayFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, kalvex::Today()); }

// The German order of names (german_order.h) as the collation kx_de.
int GermanCollation(void*, int aBytes, const void* a, int bBytes, const void* b) {
  return CompareGerman(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(aBytes)),
                       std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(bBytes)));
}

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
  if (rc != SQLITE_OK) return rc;
  RunSqliteConnectionHooks(connection);
  return SQLITE_OK;
}

int SetSqlitePageCache(sqlite3* connection) {
  // SQLite's own default of 2 MB of pages is smaller than one large plant's
  // order tree: past it every look-up by key reads its page from the file
  // again, and every sort that outgrows it (its memory follows this size)
  // spills to a temporary file, so a page of 50 000 orders cost far more
  // than five of 10 000. The temporary tables (the selections) have a cache
  // of their own. The pages are taken as read, so a small database holds no
  // more than before.
  return sqlite3_exec(connection, "PRAGMA cache_size=-65536; PRAGMA temp.cache_size=-65536", nullptr, nullptr,
                      nullptr);
}

}  // namespace kalvex::db
