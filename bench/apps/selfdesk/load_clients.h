// The load of Selfdesk's server benchmarks: client threads with keep-alive
// connections, each keeping its session, sending calls one after the
// other, all starting together. Counters: requests per second
// ("req_per_s"), the 99th percentile of the latency in ms ("p99_ms"), and
// the slowest and fastest client's own calls per second
// ("client_min_per_s", "client_max_per_s"): no client may starve; and the
// processor time per call of the client threads ("client_cpu_us") and of
// the server with its context switches ("server_cpu_us", "server_cs": the
// process's less the client threads' own).
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "platform/http/remote_server.h"

namespace kalvex::bench {

inline constexpr int kClients = 64;
inline constexpr int kCallsPerClient = 100;
inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Runs the load against a port and reports its counters; failed calls mark
// the benchmark as failed.
void Load(benchmark::State& state, int port, const std::string& path, const std::string& body,
          int clients = kClients, int callsPerClient = kCallsPerClient);

// The body of a client's call: call -1 is the one that opens its
// connection before all start, 0 to callsPerClient - 1 the measured ones.
using CallBody = std::function<std::string(int client, int call)>;
void Load(benchmark::State& state, int port, const std::string& path, const CallBody& bodyOf, int clients,
          int callsPerClient);

// Our server with the module on a free port of 127.0.0.1, loaded on path.
void LoadModule(benchmark::State& state, http::RemoteModule& module, const std::string& path, const std::string& body,
                int clients = kClients, int callsPerClient = kCallsPerClient);
void LoadModule(benchmark::State& state, http::RemoteModule& module, const std::string& path, const CallBody& bodyOf,
                int clients, int callsPerClient);

// The yardstick: a bare Boost.Beast server (bare_beast_server.h) with one
// handler answering answer(request body).
void LoadBare(benchmark::State& state, const std::string& path, const std::string& body,
              const std::function<std::string(const std::string&)>& answer, int clients = kClients,
              int callsPerClient = kCallsPerClient);

}  // namespace kalvex::bench
