#include "bench/support/bench_db.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/db/database.h"
#include "platform/db/session.h"

namespace kalvex::bench {

const std::string& SqliteFolder() {
  struct Folder {
    std::string path =
        (std::filesystem::temp_directory_path() / ("kalvex_bench_" + std::to_string(::getpid()))).string();
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

db::ConnectionParams BenchParams(db::Engine engine, const std::string& user) {
  db::ConnectionParams p;
  if (engine == db::Engine::SQLite) {
    p.engine = db::Engine::SQLite;
    p.folder = SqliteFolder();
  } else {
    p = testing::PgClusterParams(testing::FindPgTestCluster().value_or(testing::PgTestCluster{}), user);
  }
  p.createIfMissing = true;
  return p;
}

void RecreateDatabase(db::Engine engine, const std::string& name) {
  if (engine == db::Engine::SQLite) {
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(SqliteFolder() + "/" + name + ".sqlite3" + ext);
    return;
  }
  db::Session admin(BenchParams(engine, testing::PgTestCluster{}.adminUser));
  db::Database& postgres = admin.OpenDatabase("postgres");
  postgres.ExecSQL("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
  postgres.ExecSQL("CREATE DATABASE " + name + " OWNER " + kBenchUser);
}

bool FreshDatabase(db::Engine engine, const std::string& name, benchmark::State& state) {
  if (engine == db::Engine::PostgreSQL && !testing::FindPgTestCluster()) {
    state.SkipWithError("no PostgreSQL cluster: run scripts/pg_test_cluster.sh start <build>");
    return false;
  }
  RecreateDatabase(engine, name);
  return true;
}

}  // namespace kalvex::bench
