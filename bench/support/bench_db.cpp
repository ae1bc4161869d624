/*
 * Gives benchmarks their databases on either engine. PreparedDatabase looks in its map first; on a
 * miss FreshDatabase checks for a PostgreSQL cluster, RecreateDatabase clears the old data, and a
 * new session opens the result. The folder and the map are function-local statics, so both are
 * built on first use and last until the program exits.
 */
#include "bench/support/bench_db.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/session.h"

namespace kalvex::bench {

const std::string& SqliteFolder() {
  struct Folder {
    // The process id keeps simultaneous runs apart: process 4711 gets kalvex_bench_4711.
    std::string path =
        (std::filesystem::temp_directory_path() / ("kalvex_bench_" + std::to_string(::getpid()))).string();
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      // With an error code, remove_all reports file errors instead of throwing, and an exception
      // leaving a destructor would end the program.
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
  // PostgreSQL cannot drop the database a session is connected to, so both statements run from
  // postgres; FORCE ends other sessions still on the old one.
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

db::Database* PreparedDatabase(db::Engine engine, const std::string& name, benchmark::State& state,
                               const std::function<void(db::Database&)>& prepare) {
  struct Prepared {
    std::unique_ptr<db::Session> session;
    db::Database* database = nullptr;
  };
  static std::map<std::pair<db::Engine, std::string>, Prepared> prepared;
  const auto key = std::make_pair(engine, name);
  // On a hit, `prepare` is not called, even if it differs from the first one.
  auto it = prepared.find(key);
  if (it == prepared.end()) {
    if (!FreshDatabase(engine, name, state)) return nullptr;
    Prepared p;
    p.session = std::make_unique<db::Session>(BenchParams(engine));
    p.database = &p.session->OpenDatabase(name);
    prepare(*p.database);
    // Stored only after `prepare` returns, so a throw leaves no entry and the next call starts
    // afresh. The move leaves the Session at its heap address.
    it = prepared.emplace(key, std::move(p)).first;
  }
  return it->second.database;
}

}  // namespace kalvex::bench
