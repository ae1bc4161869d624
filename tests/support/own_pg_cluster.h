// A throw-away PostgreSQL cluster of one test's own, which the test may
// freeze (SIGSTOP of all its processes) to meet a server that stops
// answering; the shared cluster of the test run stays undisturbed.
//
//   OwnPgCluster cluster;                 // started, or Cluster() empty
//   { const FrozenPgCluster frozen(cluster); ... }   // SIGCONT at scope end
//   cluster.StopServer();                  // gone, as an operator stops it
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/pg_test_cluster.h"

namespace kalvex::testing {

class OwnPgCluster {
 public:
  // Starts it with scripts/pg_test_cluster.sh into a temp folder; the
  // output of a failed start is in StartOutput().
  OwnPgCluster();
  ~OwnPgCluster();  // stops it and removes the folder
  OwnPgCluster(const OwnPgCluster&) = delete;
  OwnPgCluster& operator=(const OwnPgCluster&) = delete;

  const std::optional<PgTestCluster>& Cluster() const { return cluster_; }
  const std::string& StartOutput() const { return startOutput_; }
  // The postmaster and its children (the server's processes); empty when
  // the cluster is not running.
  std::vector<pid_t> ServerProcesses() const;

  // Stops the server as an operator would (its connections end); answers
  // whether it worked.
  bool StopServer();
  // Restarts it as an operator's routine restart does (pg_ctl restart -m
  // fast: the connections end, the server is back in a second or two).
  bool RestartServer();

 private:
  std::string DataFolder() const;  // the cluster's data directory; empty when not running
  bool Control(const std::string& pgCtlArguments);

  std::string folder_;
  std::string startOutput_;
  std::optional<PgTestCluster> cluster_;
};

// SIGSTOP of the cluster's processes while alive; SIGCONT to the same
// processes at its end, whatever way the scope is left.
class FrozenPgCluster {
 public:
  explicit FrozenPgCluster(const OwnPgCluster& cluster);
  ~FrozenPgCluster();
  FrozenPgCluster(const FrozenPgCluster&) = delete;
  FrozenPgCluster& operator=(const FrozenPgCluster&) = delete;

  bool Frozen() const { return !stopped_.empty(); }

 private:
  std::vector<pid_t> stopped_;
};

}  // namespace kalvex::testing
