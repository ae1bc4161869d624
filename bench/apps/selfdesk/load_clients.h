// The load of Selfdesk's server benchmarks: 64 client threads with
// keep-alive connections, each keeping its session, sending 100 calls one
// after the other, all starting together. Counters: requests per second
// ("req_per_s") and the 99th percentile of the latency in ms ("p99_ms").
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace kalvex::bench {

inline constexpr int kClients = 64;
inline constexpr int kCallsPerClient = 100;
inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Runs the load against a port and reports its counters; failed calls mark
// the benchmark as failed.
void Load(benchmark::State& state, int port, const std::string& path, const std::string& body);

}  // namespace kalvex::bench
