/*
 * Finds a PostgreSQL test cluster from key=value settings and turns it into connection parameters.
 * Both lookups end in the same conversion, which takes a non-empty port as the sign that a cluster
 * exists; one reads a given file alone, the other lays environment variables over a file chosen at
 * build time.
 */
#include "tests/support/pg_test_cluster.h"

#include <cstdlib>
#include <fstream>
#include <map>

namespace kalvex::testing {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Taken by value because operator[] inserts an empty string for each missing key, so absent and
// empty settings are treated alike.
std::optional<PgTestCluster> FromVars(std::map<std::string, std::string> vars) {
  if (vars["KALVEX_PG_PORT"].empty()) return std::nullopt;
  PgTestCluster c;
  c.host = vars["KALVEX_PG_HOST"].empty() ? "127.0.0.1" : vars["KALVEX_PG_HOST"];
  c.port = std::atoi(vars["KALVEX_PG_PORT"].c_str());
  c.socketDir = vars["KALVEX_PG_SOCKET_DIR"];
  c.passFile = vars["KALVEX_PG_PASSFILE"];
  return c;
}

}  // namespace

std::optional<PgTestCluster> FindPgTestCluster() {
  std::map<std::string, std::string> vars;
#ifdef KALVEX_PG_TEST_ENV_FILE
  vars = ReadEnvFile(KALVEX_PG_TEST_ENV_FILE);
#endif
  for (const char* key : {"KALVEX_PG_HOST", "KALVEX_PG_PORT", "KALVEX_PG_SOCKET_DIR", "KALVEX_PG_PASSFILE"}) {
    // Overrides work key by key: setting just the port keeps the file's other values. An empty
    // variable counts as unset.
    if (!Env(key).empty()) vars[key] = Env(key);
  }
  return FromVars(vars);
}

std::optional<PgTestCluster> ReadPgTestClusterFile(const std::string& envFile) {
  return FromVars(ReadEnvFile(envFile));
}

db::ConnectionParams PgClusterParams(const PgTestCluster& cluster, const std::string& user) {
  db::ConnectionParams p;
  p.engine = db::Engine::PostgreSQL;
  p.host = cluster.host;
  p.port = cluster.port;
  p.user = user;
  p.passFile = cluster.passFile;
  p.sslMode = "disable";
  return p;
}

}  // namespace kalvex::testing
