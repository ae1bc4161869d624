// Where the throw-away PostgreSQL test cluster is, for the database tests
// and the benchmarks alike.
//
// The environment (KALVEX_PG_HOST, KALVEX_PG_PORT, KALVEX_PG_SOCKET_DIR,
// KALVEX_PG_PASSFILE) wins over the file that scripts/pg_test_cluster.sh
// writes into the build folder. No port, no cluster.
#pragma once

#include <optional>
#include <string>

#include "platform/db/connection_params.h"

namespace kalvex::testing {

struct PgTestCluster {
  std::string host;       // TCP address, "127.0.0.1"
  int port = 0;
  std::string socketDir;  // Unix socket folder of the same cluster
  std::string passFile;   // passwords of postgres, kalvex_regular, kalvex_internal
  std::string user = "kalvex_regular";
  std::string adminUser = "postgres";
};

// The test cluster, or nullopt when none is configured.
std::optional<PgTestCluster> FindPgTestCluster();

// The cluster that scripts/pg_test_cluster.sh describes in an env file of its
// own (a test's throw-away cluster), or nullopt when the file names no port.
std::optional<PgTestCluster> ReadPgTestClusterFile(const std::string& envFile);

// Session parameters reaching the cluster over TCP without TLS as `user`;
// the database is chosen per alias when it is opened.
db::ConnectionParams PgClusterParams(const PgTestCluster& cluster, const std::string& user);

}  // namespace kalvex::testing
