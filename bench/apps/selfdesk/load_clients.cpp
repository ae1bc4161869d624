#include "bench/apps/selfdesk/load_clients.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http/session_registry.h"

namespace kalvex::bench {

using Clock = std::chrono::steady_clock;

void Load(benchmark::State& state, int port, const std::string& path, const std::string& body) {
  std::vector<double> latencies;
  std::mutex latencyMutex;
  std::atomic<int> failures{0};
  std::string firstFailure;
  double seconds = 0;
  std::size_t calls = 0;
  for (auto _ : state) {
    // Every client opens its keep-alive connection first (the listener's
    // short accept queue refuses a burst of 64 connects now and then), then
    // all start together.
    std::barrier ready(kClients + 1);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kKey}};
        for (int attempt = 0; attempt < 20; ++attempt) {
          auto res = client.Post(path, headers, body, "application/json");
          if (!res || res->status != 200) continue;
          // A client keeps its session, as the self-service clients do.
          if (res->has_header(http::kSessionHeader))
            headers.emplace(http::kSessionHeader, res->get_header_value(http::kSessionHeader));
          break;
        }
        ready.arrive_and_wait();
        std::vector<double> own;
        own.reserve(kCallsPerClient);
        for (int i = 0; i < kCallsPerClient; ++i) {
          const auto t0 = Clock::now();
          auto res = client.Post(path, headers, body, "application/json");
          own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          if (!res || res->status != 200) {
            if (failures++ == 0) {
              std::lock_guard<std::mutex> lock(latencyMutex);
              firstFailure = res ? "status " + std::to_string(res->status) + ": " + res->body
                                 : "error " + httplib::to_string(res.error());
            }
          }
        }
        std::lock_guard<std::mutex> lock(latencyMutex);
        latencies.insert(latencies.end(), own.begin(), own.end());
      });
    }
    ready.arrive_and_wait();
    const auto start = Clock::now();
    for (std::thread& t : clients) t.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    calls += static_cast<std::size_t>(kClients) * kCallsPerClient;
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["req_per_s"] = static_cast<double>(calls) / seconds;
  state.counters["p99_ms"] = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  if (failures > 0) state.SkipWithError(("calls failed: " + std::to_string(failures.load()) + ", first: " + firstFailure).c_str());
}

void LoadModule(benchmark::State& state, http::RemoteModule& module, const std::string& path,
                const std::string& body) {
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.secureKey = kKey;
  http::RemoteServer server(options);
  server.AddModule(module);
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  Load(state, server.BoundPort(), path, body);
  server.Stop();
  listener.join();
}

void LoadBare(benchmark::State& state, const std::string& path, const std::string& body,
              const std::function<std::string(const httplib::Request&)>& answer) {
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(128); };
  server.set_keep_alive_max_count(1000000);
  server.set_tcp_nodelay(true);
  server.Post(path, [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(answer(req), "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  Load(state, port, path, body);
  server.stop();
  listener.join();
}

}  // namespace kalvex::bench
