/*
 * Drives a server on loopback with client threads and turns what they measure into benchmark
 * counters. LoadModule and LoadBare each start a server in this process, hand its port to Load and
 * take the server down after Load returns. In each iteration Load starts new client threads, which
 * connect, meet at a barrier, time their own calls and merge their figures under one mutex. The
 * counters come from the figures of all iterations together, and the split of processor time holds
 * only because server and clients share the process.
 */
#include "bench/apps/selfdesk/load_clients.h"

#include <httplib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/apps/selfdesk/bare_beast_server.h"
#include "platform/http/session_registry.h"

namespace kalvex::bench {

using Clock = std::chrono::steady_clock;

namespace {

// Processor time and context switches, of the whole process or of the
// calling thread.
struct Usage {
  double cpuSeconds = 0;
  double switches = 0;
};

// Adds user and system time, and voluntary and involuntary switches; who is RUSAGE_SELF or
// RUSAGE_THREAD. The totals run from the start of the process or thread, so a span needs two
// readings and Since.
Usage UsageOf(int who) {
  rusage u{};
  getrusage(who, &u);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds(u.ru_utime) + seconds(u.ru_stime), static_cast<double>(u.ru_nvcsw + u.ru_nivcsw)};
}

Usage Since(const Usage& before, const Usage& now) {
  return {now.cpuSeconds - before.cpuSeconds, now.switches - before.switches};
}

}  // namespace

void Load(benchmark::State& state, int port, const std::string& path, const std::string& body, int clientCount,
          int callsPerClient) {
  // Holding body by reference is enough, because the overload joins its clients before it returns.
  Load(state, port, path, [&body](int, int) { return body; }, clientCount, callsPerClient);
}

void Load(benchmark::State& state, int port, const std::string& path, const CallBody& bodyOf, int clientCount,
          int callsPerClient) {
  // Each client and each server socket is a descriptor of this process.
  http::RaiseOpenFilesLimit();
  std::vector<double> latencies;
  std::mutex latencyMutex;
  std::atomic<int> failures{0};
  std::string firstFailure;
  double seconds = 0;
  std::size_t calls = 0;
  std::vector<double> clientRates;
  // The server's share: the process's usage less what the client threads
  // used themselves (the clients are the same for both servers, and they
  // run on the same cores, so every microsecond the server spends on a
  // call is taken from them).
  Usage process, clientsOwn;
  // The benchmark's own time per iteration includes connecting and retries; seconds, and so
  // req_per_s, starts only after the barrier.
  for (auto _ : state) {
    // Every client opens its keep-alive connection first (the listener's
    // short accept queue refuses a burst of 64 connects now and then), then
    // all start together.
    std::barrier ready(clientCount + 1);
    std::vector<std::thread> clients;
    for (int c = 0; c < clientCount; ++c) {
      // c is captured by value, since the loop changes it while the threads run. bodyOf is shared
      // and called from several clients at once, so it must allow that.
      clients.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(30, 0);
        httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kKey}};
        // A client whose 20 attempts all fail still goes on to the barrier; if it left here, the
        // others and the main thread would wait forever. Failed attempts are not counted in
        // failures.
        for (int attempt = 0; attempt < 20; ++attempt) {
          auto res = client.Post(path, headers, bodyOf(c, -1), "application/json");
          if (!res || res->status != 200) continue;
          // A client keeps its session, as the self-service clients do.
          if (res->has_header(http::kSessionHeader))
            headers.emplace(http::kSessionHeader, res->get_header_value(http::kSessionHeader));
          break;
        }
        ready.arrive_and_wait();
        const Usage threadStart = UsageOf(RUSAGE_THREAD);
        std::vector<double> own;
        own.reserve(static_cast<std::size_t>(callsPerClient));
        const auto ownStart = Clock::now();
        std::vector<std::string> bodies;
        // Built before the first call, so no latency includes bodyOf, though the client's own rate
        // and processor time do.
        for (int i = 0; i < callsPerClient; ++i) bodies.push_back(bodyOf(c, i));
        for (int i = 0; i < callsPerClient; ++i) {
          const auto t0 = Clock::now();
          auto res = client.Post(path, headers, bodies[static_cast<std::size_t>(i)], "application/json");
          own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          if (!res || res->status != 200) {
            // The old value is 0 for one thread only, so just one failure writes the text. A
            // failed call still counts in the latencies and in calls.
            if (failures++ == 0) {
              std::lock_guard<std::mutex> lock(latencyMutex);
              firstFailure = res ? "status " + std::to_string(res->status) + ": " + res->body
                                 : "error " + httplib::to_string(res.error());
            }
          }
        }
        const double ownSeconds = std::chrono::duration<double>(Clock::now() - ownStart).count();
        // Read before taking the lock, so waiting for the mutex and merging stay out of the
        // client's own figures.
        const Usage used = Since(threadStart, UsageOf(RUSAGE_THREAD));
        std::lock_guard<std::mutex> lock(latencyMutex);
        clientsOwn.cpuSeconds += used.cpuSeconds;
        clientsOwn.switches += used.switches;
        latencies.insert(latencies.end(), own.begin(), own.end());
        clientRates.push_back(callsPerClient / ownSeconds);
      });
    }
    // The main thread is the one extra party of the barrier, so the clock starts once every client
    // is through its opening attempts.
    ready.arrive_and_wait();
    const auto start = Clock::now();
    const Usage processStart = UsageOf(RUSAGE_SELF);
    for (std::thread& t : clients) t.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    // RUSAGE_SELF still includes threads that have ended, so the joined clients' usage is in it
    // and can be subtracted later.
    const Usage used = Since(processStart, UsageOf(RUSAGE_SELF));
    process.cpuSeconds += used.cpuSeconds;
    process.switches += used.switches;
    calls += static_cast<std::size_t>(clientCount) * static_cast<std::size_t>(callsPerClient);
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["req_per_s"] = static_cast<double>(calls) / seconds;
  // With 64 clients of 100 calls and one iteration, 6400 latencies give index 6336. The index
  // stays below the size, even for a single latency (99 / 100 is 0).
  state.counters["p99_ms"] = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  if (calls > 0) {
    // For example, 2.0 s of the process less 1.4 s of the clients over 6400 calls is 93.75
    // microseconds per call.
    state.counters["server_cpu_us"] = (process.cpuSeconds - clientsOwn.cpuSeconds) * 1e6 / static_cast<double>(calls);
    state.counters["client_cpu_us"] = clientsOwn.cpuSeconds * 1e6 / static_cast<double>(calls);
    state.counters["server_cs"] = (process.switches - clientsOwn.switches) / static_cast<double>(calls);
  }
  if (!clientRates.empty()) {
    // One rate per client and iteration: 64 clients over 5 iterations give 320 rates to pick from.
    state.counters["client_min_per_s"] = *std::min_element(clientRates.begin(), clientRates.end());
    state.counters["client_max_per_s"] = *std::max_element(clientRates.begin(), clientRates.end());
  }
  if (failures > 0) state.SkipWithError(("calls failed: " + std::to_string(failures.load()) + ", first: " + firstFailure).c_str());
}

void LoadModule(benchmark::State& state, http::RemoteModule& module, const std::string& path, const std::string& body,
                int clients, int callsPerClient) {
  LoadModule(state, module, path, [&body](int, int) { return body; }, clients, callsPerClient);
}

void LoadModule(benchmark::State& state, http::RemoteModule& module, const std::string& path, const CallBody& bodyOf,
                int clients, int callsPerClient) {
  http::ServerOptions options;
  options.address = "127.0.0.1";
  // Port 0 lets the system choose a free one, so BoundPort is read only after Bind.
  options.port = 0;
  options.secureKey = kKey;
  // Every client comes from 127.0.0.1, as through one gateway, and each may
  // have its call waiting, as the README says to set up for a gateway.
  options.maxConnectionsPerAddress = static_cast<std::size_t>(clients) + 16;
  options.maxWaitingCallsPerAddress = static_cast<std::size_t>(clients);
  http::RemoteServer server(options);
  server.AddModule(module);
  // Leaves before the listener thread exists, so there is nothing to stop or join.
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  Load(state, server.BoundPort(), path, bodyOf, clients, callsPerClient);
  // Stop comes before the join, which waits for ListenAfterBind to return; the join must come
  // before server goes out of scope, as the thread holds a reference to it.
  server.Stop();
  listener.join();
}

void LoadBare(benchmark::State& state, const std::string& path, const std::string& body,
              const std::function<std::string(const std::string&)>& answer, int clients, int callsPerClient) {
  // Listens from its constructor on, so there is no bind step, and as a local it lives until Load
  // has returned.
  const BareBeastServer server(path, answer);
  Load(state, server.Port(), path, body, clients, callsPerClient);
}

}  // namespace kalvex::bench
