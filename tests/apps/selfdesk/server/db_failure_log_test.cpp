// A database error that ends a remote function is logged once: the failure
// log's line names the function, the error and the caller, and the HTTP
// server's 500 adds no second line; within the minute the next one is only
// counted. The server's exception hook (the reconnect) still sees each.
#include "apps/selfdesk/server/db_failure_log.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/log_throttle.h"
#include "platform/http/remote_server.h"
#include "tests/apps/selfdesk/trace_capture.h"

namespace kalvex::selfdesk {
namespace {

TEST(DbFailureLog, DatabaseErrorThatEndsACallIsLoggedOnce) {
  DbFailureLog& log = DatabaseFailureLog();
  log.Reset();
  auto now = std::chrono::steady_clock::now();
  log.SetClock([&now] { return now; });

  http::RemoteModule module("/common");
  AddLoggedFunction(module, {"agdata", {}, [](http::CallContext&) -> void {
                               throw db::DbError(db::ErrorKind::Other, "disk I/O error");
                             }});
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  http::RemoteServer server(options);
  server.AddModule(module);
  std::atomic<int> hooked{0};
  server.SetExceptionHook([&](const std::exception&) { ++hooked; });
  ASSERT_TRUE(server.Bind());
  std::thread listener([&] { server.ListenAfterBind(); });

  testing::TraceCapture traces;
  httplib::Client client("127.0.0.1", server.BoundPort());
  auto call = [&] {
    const auto res = client.Post("/common/agdata", "{}", "application/json");
    return res ? res->status : 0;
  };
  EXPECT_EQ(call(), 500);
  EXPECT_EQ(call(), 500);
  now += DbFailureLog::kInterval;
  EXPECT_EQ(call(), 500);
  server.Stop();
  listener.join();
  log.SetClock({});
  log.Reset();

  EXPECT_EQ(traces.Count("Exception in"), 0u);
  const std::vector<std::string> lines = traces.Lines("disk I/O error");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with(R"(Selfdesk: "agdata" ended by a database error: disk I/O error (called from 127.0.0.1:)"))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with(") (1 more of this kind since the last line)")) << lines[1];
  EXPECT_EQ(hooked.load(), 3);
}

// A failure a site keeps inside a call (a booking not stored, a list read
// as empty) reads like the line of a call that failed: the remote function
// and the caller, taken from the call the worker runs, around the layer's
// error; the same site outside a call writes its plain line.
TEST(DbFailureLog, KeptFailuresInsideACallNameTheFunctionAndTheCaller) {
  const db::DbError lockTimeout(db::ErrorKind::Other,
                                "Zeitüberschreitung beim Warten auf eine Sperre: canceling statement due to lock timeout");
  http::RemoteModule module("/evalpze");
  for (const char* name : {"swtstore", "bdestore"}) {
    AddLoggedFunction(module, {name, {}, [&](http::CallContext& call) {
                                 LogFailureByResult("InsertZeitbuchungPZE", lockTimeout);
                                 call.result.SetRes(6);
                               }});
  }
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  http::RemoteServer server(options);
  server.AddModule(module);
  ASSERT_TRUE(server.Bind());
  std::thread listener([&] { server.ListenAfterBind(); });

  testing::TraceCapture traces;
  httplib::Client client("127.0.0.1", server.BoundPort());
  struct Row {
    const char* path;
    const char* function;
  };
  for (const Row& row : {Row{"/evalpze/swtstore", "swtstore"}, Row{"/evalpze/bdestore", "bdestore"}}) {
    SCOPED_TRACE(row.path);
    FailureByResultThrottle().Reset();
    const auto res = client.Post(row.path, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"Res":6})");
    const std::vector<std::string> lines = traces.Lines(std::string("\"") + row.function + "\"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(std::string("Selfdesk: \"") + row.function +
                                     "\": InsertZeitbuchungPZE failed: Zeitüberschreitung beim Warten auf eine "
                                     "Sperre: canceling statement due to lock timeout (called from 127.0.0.1:"))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with(")")) << lines[0];
  }
  server.Stop();
  listener.join();

  FailureByResultThrottle().Reset();
  LogFailureByResult("InsertZeitbuchungPZE", lockTimeout);
  const std::vector<std::string> plain = traces.Lines("InsertZeitbuchungPZE failed");
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_TRUE(plain[2].starts_with("InsertZeitbuchungPZE failed: Zeitüberschreitung")) << plain[2];
  FailureByResultThrottle().Reset();
}

}  // namespace
}  // namespace kalvex::selfdesk
