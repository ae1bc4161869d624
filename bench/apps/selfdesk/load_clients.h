// The load of Selfdesk's server benchmarks: 64 client threads with
// keep-alive connections, each keeping its session, sending 100 calls one
// after the other, all starting together. Counters: requests per second
// ("req_per_s") and the 99th percentile of the latency in ms ("p99_ms").
#pragma once

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <functional>
#include <string>

#include "platform/http/remote_server.h"

namespace kalvex::bench {

inline constexpr int kClients = 64;
inline constexpr int kCallsPerClient = 100;
inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Runs the load against a port and reports its counters; failed calls mark
// the benchmark as failed.
void Load(benchmark::State& state, int port, const std::string& path, const std::string& body);

// Our server with the module on a free port of 127.0.0.1, loaded on path.
void LoadModule(benchmark::State& state, http::RemoteModule& module, const std::string& path,
                const std::string& body);

// The yardstick: a bare cpp-httplib server with one handler answering
// answer(request), on a pool of the 128 workers RemoteServer starts with.
void LoadBare(benchmark::State& state, const std::string& path, const std::string& body,
              const std::function<std::string(const httplib::Request&)>& answer);

}  // namespace kalvex::bench
