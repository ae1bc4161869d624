// The remote-function road on a real server at a free port, with
// cpp-httplib's client: refusals, parameter checks, the module lock,
// exceptions, sessions and HTTPS.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/http/remote_server.h"
#include "tests/platform/http/road_fixture.h"

namespace kalvex::http {
namespace {

using testing::RoadTest;

TEST_F(RoadTest, BadRequestsAreRefusedBeforeAnyHandlerRuns) {
  struct Case {
    const char* what;
    std::function<httplib::Result(httplib::Client&)> send;
    int status;
    std::string body;  // empty: an {"Error": ...} JSON answer
    // The server stops reading a body it cuts and closes the connection,
    // so a client still sending may see the reset before the answer.
    bool mayReset = false;
  };
  const std::string bigBody(128001, ' ');
  const std::string okBody = R"({"PNr":"1001","Count":2})";
  const Case cases[] = {
      {"GET", [&](httplib::Client& c) { return c.Get("/test/echo", KeyHeaders()); }, 400, kBadRequestBody},
      {"unknown module",
       [&](httplib::Client& c) { return c.Post("/nope/echo", KeyHeaders(), okBody, "application/json"); }, 400,
       kBadRequestBody},
      {"unknown function",
       [&](httplib::Client& c) { return c.Post("/test/nope", KeyHeaders(), okBody, "application/json"); }, 400,
       kBadRequestBody},
      {"malformed JSON",
       [&](httplib::Client& c) { return c.Post("/test/echo", KeyHeaders(), "{\"PNr\":", "application/json"); }, 400,
       ""},
      {"JSON array",
       [&](httplib::Client& c) { return c.Post("/test/echo", KeyHeaders(), "[1,2]", "application/json"); }, 400, ""},
      {"missing parameter",
       [&](httplib::Client& c) { return c.Post("/test/echo", KeyHeaders(), R"({"Count":2})", "application/json"); },
       400, ""},
      {"string for an integer",
       [&](httplib::Client& c) {
         return c.Post("/test/echo", KeyHeaders(), R"({"PNr":"1","Count":"2"})", "application/json");
       },
       400, ""},
      // PostgreSQL text cannot hold U+0000 and libpq would end the string
      // there: "1271\u0000zzz" would book for 1271 on one engine only.
      {"NUL in a string parameter",
       [&](httplib::Client& c) {
         return c.Post("/test/echo", KeyHeaders(), R"({"PNr":"1271\u0000zzz","Count":2})", "application/json");
       },
       400, kBadRequestBody},
      {"NUL in an array item",
       [&](httplib::Client& c) {
         return c.Post("/test/echo", KeyHeaders(), R"({"PNr":"1","SL":["a","b\u0000c"]})", "application/json");
       },
       400, kBadRequestBody},
      {"NUL in a nested object",
       [&](httplib::Client& c) {
         return c.Post("/test/echo", KeyHeaders(), R"({"PNr":"1","DS":[{"Bem":"abc\u0000def"}]})",
                       "application/json");
       },
       400, kBadRequestBody},
      {"128001 bytes",
       [&](httplib::Client& c) { return c.Post("/test/echo", KeyHeaders(), bigBody, "application/json"); }, 400,
       kBadRequestBody},
      {"chunked body over the limit",
       [&](httplib::Client& c) {
         auto sent = std::make_shared<std::size_t>(0);
         return c.Post(
             "/test/echo", KeyHeaders(),
             [sent](std::size_t, httplib::DataSink& sink) {
               if (*sent >= 200000) {
                 sink.done();
                 return true;
               }
               const std::string chunk(10000, ' ');
               *sent += chunk.size();
               return sink.write(chunk.data(), chunk.size());
             },
             "application/json");
       },
       400, kBadRequestBody, true},
      {"3 x 6000-byte headers",
       [&](httplib::Client& c) {
         httplib::Headers h = KeyHeaders();
         for (const char* n : {"X-A", "X-B", "X-C"}) h.emplace(n, std::string(6000, 'a'));
         return c.Post("/test/echo", h, okBody, "application/json");
       },
       400, kBadRequestBody},
      {"missing key", [&](httplib::Client& c) { return c.Post("/test/echo", okBody, "application/json"); }, 400,
       kBadRequestBody},
      {"wrong key",
       [&](httplib::Client& c) {
         return c.Post("/test/echo", {{"Authorization", "Bearer wrong-key-of-the-same-size!"}}, okBody,
                       "application/json");
       },
       400, kBadRequestBody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Client client = NewClient();
    const httplib::Result res = c.send(client);
    if (!res && c.mayReset) continue;
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    if (c.body.empty()) {
      const Json answer = Json::parse(res->body);
      ASSERT_TRUE(answer.contains("Error"));
      EXPECT_FALSE(answer["Error"].get<std::string>().empty());
    } else {
      EXPECT_EQ(res->body, c.body);
      EXPECT_EQ(res->get_header_value("Connection"), "close");
    }
  }
  EXPECT_EQ(handlerRuns, 0);
  EXPECT_EQ(server->SessionCount(), 0u);
}

// The search for U+0000 walks the body without recursion: 40 000 nested
// arrays are looked through like any other body.
// The answers are personal data: none may be kept by a cache or read by a
// browser as another type, the refusals and failures included.
TEST_F(RoadTest, EveryAnswerForbidsCachingAndSniffing) {
  struct Case {
    const char* target;
    const char* body;
    int status;
  };
  const Case cases[] = {
      {"/test/echo", R"({"PNr":"1"})", 200},
      {"/test/echo", "{}", 400},        // a parameter missing: {"Error": ...}
      {"/test/nothing", "{}", 400},     // the fixed refusal
      {"/test/throw", "{}", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + std::string(" ") + c.body);
    httplib::Client client = NewClient();
    const auto res = client.Post(c.target, KeyHeaders(), c.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

TEST_F(RoadTest, DeeplyNestedBodyIsLookedThroughWithoutRecursion) {
  const std::string deep = std::string(40000, '[') + std::string(40000, ']');
  auto res = NewClient().Post("/test/echo", KeyHeaders(), R"({"PNr":"1","X":)" + deep + "}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const std::string withNul = std::string(40000, '[') + R"("\u0000")" + std::string(40000, ']');
  res = NewClient().Post("/test/echo", KeyHeaders(), R"({"PNr":"1","X":)" + withNul + "}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->body, kBadRequestBody);
}

TEST_F(RoadTest, ErrorMessagesNameTheParameter) {
  httplib::Client client = NewClient();
  auto res = client.Post("/test/echo", KeyHeaders(), R"({"PNr":"1","Count":1.5})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_NE(Json::parse(res->body)["Error"].get<std::string>().find("Count"), std::string::npos);
}

TEST_F(RoadTest, AnswerHasResFirstAndOptionalParametersTakeTheirDefaults) {
  httplib::Client client = NewClient();
  auto res = client.Post("/test/echo", KeyHeaders(), R"({"PNr":"1001"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"Res":0,"PNr":"1001","Count":7,"Badge":"0","When":"2024-02-29T13:05:09"})");

  res = client.Post("/test/echo", KeyHeaders(),
                    R"({"PNr":"1001","Count":-3,"Badge":"9007199254740993","When":"2024-12-31T23:59:58"})",
                    "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"Res":0,"PNr":"1001","Count":-3,"Badge":"9007199254740993","When":"2024-12-31T23:59:58"})");

  res = client.Post("/test/echo", KeyHeaders(), R"({"PNr":"1","When":"2024-02-30T00:00:00"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

TEST_F(RoadTest, OneModuleRunsOneCallAtATimeTwoModulesRunSideBySide) {
  auto runTogether = [&](const char* first, const char* second) {
    maxInside = 0;
    std::thread a([&] { NewClient().Post(first, KeyHeaders(), "{}", "application/json"); });
    std::thread b([&] { NewClient().Post(second, KeyHeaders(), "{}", "application/json"); });
    a.join();
    b.join();
    return maxInside.load();
  };
  struct Case {
    const char* first;
    const char* second;
    int together;
  };
  const Case cases[] = {
      {"/test/slow", "/test/slow", 1},       {"/test/slow", "/other/slow", 2},
      {"/test/queued", "/test/queued", 1},   {"/test/queued", "/other/queued", 2},
      {"/test/queued", "/test/slow", 1},     {"/test/queued", "/other/slow", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(runTogether(c.first, c.second), c.together) << c.first << " " << c.second;
}

TEST_F(RoadTest, ThrowingHandlerAnswers500AndTheNextCallWorks) {
  std::string exceptionSeen;
  server->SetExceptionHook([&](const std::exception& e) { exceptionSeen = e.what(); });
  httplib::Client client = NewClient();
  auto res = client.Post("/test/throw", KeyHeaders(), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, kInternalErrorBody);
  EXPECT_EQ(exceptionSeen, "kaputt");
  res = client.Post("/test/echo", KeyHeaders(), R"({"PNr":"2"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(RoadTest, SessionComesBackExpiresAndRunsItsHookOnce) {
  std::mutex m;
  std::condition_variable hookRan;
  std::vector<std::string> closed;
  server->SetSessionCloseHook([&](const std::string& id) {
    std::lock_guard<std::mutex> lock(m);
    closed.push_back(id);
    hookRan.notify_all();
  });
  // The hook holds this test's locals: it goes with them, whatever ends the test.
  struct HookReset {
    RemoteServer& server;
    ~HookReset() { server.SetSessionCloseHook({}); }
  } hookReset{*server};
  httplib::Client client = NewClient();
  auto res = client.Post("/short/ping", KeyHeaders(), "{}", "application/json");
  ASSERT_TRUE(res);
  const std::string id = res->get_header_value(kSessionHeader);
  ASSERT_EQ(id.size(), 32u);

  httplib::Headers again = KeyHeaders();
  again.emplace(kSessionHeader, id);
  res = client.Post("/short/ping", again, "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value(kSessionHeader), id);
  EXPECT_EQ(server->SessionCount(), 1u);

  // "/short" gives its sessions one second; the sweeper runs every 100 ms,
  // takes the session out and then runs the hook.
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(hookRan.wait_for(lock, std::chrono::seconds(5), [&] { return !closed.empty(); }));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], id);
  }
  EXPECT_EQ(server->SessionCount(), 0u);
  res = client.Post("/short/ping", again, "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_NE(res->get_header_value(kSessionHeader), id);
}

TEST_F(RoadTest, OpenConnectionsAreCounted) {
  httplib::Client client = NewClient();
  client.set_keep_alive(true);
  ASSERT_TRUE(client.Post("/test/echo", KeyHeaders(), R"({"PNr":"2"})", "application/json"));
  EXPECT_EQ(server->OpenConnections(), 1u);
  client.stop();
  for (int i = 0; i < 50 && server->OpenConnections() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(server->OpenConnections(), 0u);
}

TEST(RoadTls, HttpsWithACertificateTheTestMakes) {
  const testing::TlsFiles files;  // removed at the test's end
  ServerOptions options;
  options.port = 0;
  options.address = "127.0.0.1";
  options.secureKey = "k";
  options.tlsCertFile = files.Cert();
  options.tlsKeyFile = files.Key();
  RemoteServer server(options);
  RemoteModule module("/test");
  module.AddFunction({"ping", {}, [](CallContext& call) { call.result.Set("Pong", true); }});
  server.AddModule(module);
  ASSERT_TRUE(server.IsTls());
  ASSERT_TRUE(server.Bind());
  std::thread listener([&] { server.ListenAfterBind(); });
  httplib::SSLClient client("127.0.0.1", server.BoundPort());
  client.enable_server_certificate_verification(false);
  auto res = client.Post("/test/ping", {{"Authorization", "Bearer k"}}, "{}", "application/json");
  server.Stop();
  listener.join();
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body, R"({"Res":0,"Pong":true})");
}

// A stop that comes between Bind and the start of the accept loop must not
// be lost: the listener would wait for connections forever and the program
// would hang on SIGTERM. Both orders: stop before the listener starts, and
// stop while it is starting.
TEST(RemoteServerStop, StopBetweenBindAndListenEndsTheListener) {
  for (const int listenerDelayMs : {30, 0}) {
    ServerOptions options;
    options.port = 0;
    options.address = "127.0.0.1";
    RemoteServer server(options);
    ASSERT_TRUE(server.Bind());
    std::thread listener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(listenerDelayMs));
      EXPECT_TRUE(server.ListenAfterBind());
    });
    server.Stop();
    listener.join();
  }
}

}  // namespace
}  // namespace kalvex::http
