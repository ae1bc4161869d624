// The server's framing and refusals on real sockets with exact bytes: what
// is answered, whether the connection is closed, and that no handler ran
// (the echo handler stands for every writer of a row).
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/remote_server.h"
#include "platform/trace.h"
#include "tests/platform/http/raw_client.h"
#include "tests/platform/http/road_fixture.h"

namespace kalvex::http {
namespace {

using namespace std::chrono_literals;
using testing::CountAnswers;
using testing::PostBytes;
using testing::RawClient;
using testing::ReceiveUntil;

const std::string kEcho = R"({"PNr":"1001","Count":2})";  // 24 bytes

// Short deadlines so that a silent client is given up within the test; one
// worker, so that a call can be kept waiting behind another.
class RefusalTest : public testing::RoadTest {
 protected:
  void AdjustOptions(ServerOptions& options) override {
    options.readTimeoutSeconds = 1;
    options.keepAliveIdleSeconds = 1;
    options.workerThreads = 1;
  }
  void AddFunctions(RemoteModule& test) override {
    test.AddFunction({"gate", {}, [this](CallContext&) {
                        std::unique_lock<std::mutex> lock(gateMutex_);
                        gateEntered_ = true;
                        gateWake_.notify_all();
                        gateWake_.wait_for(lock, 10s, [this] { return gateOpen_; });
                      }});
    test.AddFunction({"keep", {}, [](CallContext& call) { call.KeepSession(); }});
    test.AddFunction({"sleepy", {}, [](CallContext&) { std::this_thread::sleep_for(1500ms); }});
    test.AddFunction({"badname", {}, [](CallContext& call) {
                        call.result.AddRow()["NN"] = std::string("M\xfcller");  // Latin-1, as another program wrote it
                      }});
  }
  void WaitInGate() {
    std::unique_lock<std::mutex> lock(gateMutex_);
    gateWake_.wait_for(lock, 10s, [this] { return gateEntered_; });
  }
  void OpenGate() {
    std::lock_guard<std::mutex> lock(gateMutex_);
    gateOpen_ = true;
    gateWake_.notify_all();
  }

 private:
  std::mutex gateMutex_;
  std::condition_variable gateWake_;
  bool gateEntered_ = false;
  bool gateOpen_ = false;
};

TEST_F(RefusalTest, FramingAndLimits) {
  struct Case {
    const char* what;
    std::string bytes;
    bool shutdownAfter;  // the client half-closes after sending
    const char* status;  // the one answer's status line; nullptr: no answer at all
    bool closed;         // the server ends the connection
    int runs;            // echo handler runs
  };
  // The request line and headers up to the blank line's end: n bytes.
  auto headerOf = [](std::size_t n) {
    const std::size_t base = PostBytes("/test/echo", kEcho, "X-Fill: \r\n").size() - kEcho.size();
    return PostBytes("/test/echo", kEcho, "X-Fill: " + std::string(n - base, 'a') + "\r\n");
  };
  // The echo call with these Host lines (none: no Host).
  auto hosts = [](const std::string& lines) {
    return "POST /test/echo HTTP/1.1\r\n" + lines + "Authorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nContent-Length: " + std::to_string(kEcho.size()) + "\r\n\r\n" + kEcho;
  };
  const Case cases[] = {
      {"whole header 16 001 bytes", headerOf(16001), false, "HTTP/1.1 400 Bad Request", true, 0},
      {"two Host fields", hosts("Host: a.example\r\nHost: b.example\r\n"), false, "HTTP/1.1 400 Bad Request",
       true, 0},
      {"Host with a blank", hosts("Host: a example\r\n"), false, "HTTP/1.1 400 Bad Request", true, 0},
      {"Host with a path", hosts("Host: a.example/x\r\n"), false, "HTTP/1.1 400 Bad Request", true, 0},
      {"Host with a port that is no number", hosts("Host: a.example:http\r\n"), false, "HTTP/1.1 400 Bad Request",
       true, 0},
      {"Host with an open bracket", hosts("Host: [::1\r\n"), false, "HTTP/1.1 400 Bad Request", true, 0},
      {"no Host", hosts(""), false, "HTTP/1.1 200 OK", false, 1},
      {"empty Host", hosts("Host: \r\n"), false, "HTTP/1.1 200 OK", false, 1},
      {"Host of a name and port", hosts("Host: zeit.example.com:8080\r\n"), false, "HTTP/1.1 200 OK", false, 1},
      {"Host of an IPv6 address", hosts("Host: [::1]:8080\r\n"), false, "HTTP/1.1 200 OK", false, 1},
      {"one empty line before the request", "\r\n" + PostBytes("/test/echo", kEcho), false, "HTTP/1.1 200 OK", false,
       1},
      {"two empty lines before the request", "\r\n\r\n" + PostBytes("/test/echo", kEcho), false,
       "HTTP/1.1 400 Bad Request", true, 0},
      {"whole header 16 000 bytes", headerOf(16000), false, "HTTP/1.1 200 OK", false, 1},
      {"one 9 000-byte header line", PostBytes("/test/echo", kEcho, "X-Big: " + std::string(9000, 'a') + "\r\n"), false,
       "HTTP/1.1 200 OK", false, 1},
      {"body 128 001 bytes", PostBytes("/test/echo", std::string(128001, ' ')), false, "HTTP/1.1 400 Bad Request", true,
       0},
      {"short body, then close",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nContent-Length: 200\r\n\r\n" + kEcho,
       true, nullptr, true, 0},
      {"short body, then silence",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nContent-Length: 200\r\n\r\n" + kEcho,
       false, nullptr, true, 0},
      {"two Content-Lengths", PostBytes("/test/echo", kEcho, "Content-Length: 25\r\n"), false,
       "HTTP/1.1 400 Bad Request", true, 0},
      {"Content-Length beside chunked",
       PostBytes("/test/echo", "18\r\n" + kEcho + "\r\n0\r\n\r\n", "Transfer-Encoding: chunked\r\n"), false,
       "HTTP/1.1 400 Bad Request", true, 0},
      {"bad chunk size",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + kEcho + "\r\n0\r\n\r\n",
       false, "HTTP/1.1 400 Bad Request", true, 0},
      {"transfer coding other than chunked",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nTransfer-Encoding: gzip\r\n\r\n" + kEcho,
       false, "HTTP/1.1 400 Bad Request", true, 0},
      // Only "chunked" alone is decoded: a coding before it would be read
      // as if it were not there.
      {"gzip, then chunked",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nTransfer-Encoding: gzip, chunked\r\n\r\n18\r\n" + kEcho + "\r\n0\r\n\r\n",
       false, "HTTP/1.1 400 Bad Request", true, 0},
      {"gzip and chunked in two fields",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n18\r\n" + kEcho +
           "\r\n0\r\n\r\n",
       false, "HTTP/1.1 400 Bad Request", true, 0},
      {"chunked in capitals, with blanks",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nTransfer-Encoding:  CHUNKED \r\n\r\n18\r\n" + kEcho + "\r\n0\r\n\r\n",
       false, "HTTP/1.1 200 OK", false, 1},
      {"not HTTP", "HELLO\r\n\r\n", false, "HTTP/1.1 400 Bad Request", true, 0},
      {"GET", "GET /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) + "\r\n\r\n",
       false, "HTTP/1.1 400 Bad Request", true, 0},
      {"chunked body arriving whole",
       "POST /test/echo HTTP/1.1\r\nAuthorization: Bearer " + std::string(testing::kTestKey) +
           "\r\nTransfer-Encoding: chunked\r\n\r\n18\r\n" + kEcho + "\r\n0\r\n\r\n",
       false, "HTTP/1.1 200 OK", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handlerRuns = 0;
    RawClient client(server->BoundPort());
    ASSERT_TRUE(client.Connected());
    client.Send(c.bytes);
    if (c.shutdownAfter) client.ShutdownWrite();
    // The server's deadlines are 1 s: a connection it closes shows within
    // 3 s, one it keeps stays quiet for half a second after the answer,
    // which may itself be slow to come on a busy machine.
    const RawClient::Received got = client.Receive(c.closed ? 3s : 500ms, c.status && !c.closed ? 10s : 0s);
    if (c.status) {
      EXPECT_EQ(got.bytes.substr(0, got.bytes.find("\r\n")), c.status) << got.bytes.substr(0, 200);
      EXPECT_EQ(CountAnswers(got.bytes), 1);
      if (c.closed) {
        EXPECT_NE(got.bytes.find("\r\nConnection: close\r\n"), std::string::npos);
        EXPECT_TRUE(got.bytes.ends_with(kBadRequestBody));
      }
    } else {
      EXPECT_EQ(got.bytes, "");
    }
    EXPECT_EQ(got.closed, c.closed);
    EXPECT_EQ(handlerRuns, c.runs);
  }
  EXPECT_EQ(server->SessionCount(), 0u);
}

// What the header decides is refused when the header is whole: the client
// is answered at once and its announced body is never waited for. A client
// that sends its body all the same still reads the whole 400, which the
// server's lingering drain keeps from being cut by a reset, and then meets
// the close.
TEST_F(RefusalTest, RefusedOnItsHeaderBeforeItsBody) {
  const std::string kRefusal = std::string("HTTP/1.1 400 Bad Request\r\n");
  const char* headers[] = {
      "POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n",  // no key
      "POST /test/echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer wrong\r\nContent-Length: 100000\r\n\r\n",
      "POST /test/none HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer 0123456789abcdef0123456789abcdef\r\n"
      "Content-Length: 100000\r\n\r\n",
  };
  for (const char* header : headers) {
    SCOPED_TRACE(header);
    RawClient client(server->BoundPort());
    ASSERT_TRUE(client.Send(header));
    const RawClient::Received got = client.Receive(500ms);
    EXPECT_EQ(got.bytes.rfind(kRefusal, 0), 0u);
  }
  RawClient client(server->BoundPort());
  ASSERT_TRUE(client.Send(headers[0]));
  ASSERT_TRUE(client.Send(std::string(100000, 'x')));
  const RawClient::Received got = client.Receive(3s);
  EXPECT_EQ(got.bytes.rfind(kRefusal, 0), 0u);
  EXPECT_NE(got.bytes.find("Status 400: Bad Request"), std::string::npos);
  EXPECT_TRUE(got.closed);
}

TEST_F(RefusalTest, PipelinedRequestsAreAnsweredInOrder) {
  RawClient client(server->BoundPort());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send(PostBytes("/test/echo", R"({"PNr":"1"})") + PostBytes("/test/echo", R"({"PNr":"2"})") +
                          PostBytes("/test/echo", R"({"PNr":"3"})")));
  std::string bytes;
  for (int i = 0; i < 50 && CountAnswers(bytes) < 3; ++i) bytes += client.Receive(100ms).bytes;
  ASSERT_EQ(CountAnswers(bytes), 3) << bytes;
  const std::size_t one = bytes.find(R"("PNr":"1")");
  const std::size_t two = bytes.find(R"("PNr":"2")");
  const std::size_t three = bytes.find(R"("PNr":"3")");
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_NE(three, std::string::npos);
  EXPECT_EQ(handlerRuns, 3);
}

TEST_F(RefusalTest, ClientThatAsksBeforeTheBodyIsToldToContinue) {
  RawClient client(server->BoundPort());
  const std::string request = PostBytes("/test/echo", kEcho, "Expect: 100-continue\r\n");
  ASSERT_TRUE(client.Send(request.substr(0, request.size() - kEcho.size())));
  EXPECT_EQ(client.Receive(300ms, 10s).bytes, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(client.Send(kEcho));
  const RawClient::Received got = client.Receive(300ms, 10s);
  EXPECT_EQ(got.bytes.substr(0, got.bytes.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_EQ(handlerRuns, 1);
}

// The deadline (1 s here) runs from the connect for the first request: a
// client that waits and then dribbles is not given a fresh second.
TEST_F(RefusalTest, FirstRequestMustArriveWithinTheDeadlineOfTheConnect) {
  RawClient client(server->BoundPort());
  const std::string request = PostBytes("/test/echo", kEcho);
  std::this_thread::sleep_for(600ms);
  client.Send(request.substr(0, 20));
  std::this_thread::sleep_for(600ms);
  client.Send(request.substr(20));
  const RawClient::Received got = client.Receive(2s);
  EXPECT_EQ(got.bytes, "");
  EXPECT_TRUE(got.closed);
  EXPECT_EQ(handlerRuns, 0);
}

TEST_F(RefusalTest, IdleKeptAliveConnectionIsClosed) {
  RawClient client(server->BoundPort());
  ASSERT_TRUE(client.Send(PostBytes("/test/echo", kEcho)));
  const auto start = std::chrono::steady_clock::now();
  const RawClient::Received got = client.Receive(3s);
  EXPECT_EQ(CountAnswers(got.bytes), 1);
  EXPECT_TRUE(got.closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2900ms);
}

// A call that outlasts the idle time keeps its connection; the idle time
// counts from the answer, which the worker sent itself.
TEST_F(RefusalTest, CallLongerThanTheIdleTimeKeepsItsConnection) {
  RawClient client(server->BoundPort());
  ASSERT_TRUE(client.Send(PostBytes("/test/sleepy", "{}")));
  std::string first;
  for (int i = 0; i < 50 && CountAnswers(first) == 0; ++i) first += client.Receive(100ms).bytes;
  ASSERT_EQ(CountAnswers(first), 1) << "answered after 1.5 s";
  // Half the idle time since the answer, with the quiet the read waited.
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(client.Send(PostBytes("/test/echo", kEcho)));
  const auto echoSent = std::chrono::steady_clock::now();
  const RawClient::Received got = client.Receive(3s);
  EXPECT_EQ(CountAnswers(got.bytes), 1);
  EXPECT_EQ(handlerRuns, 1);
  EXPECT_TRUE(got.closed);
  const auto idle = std::chrono::steady_clock::now() - echoSent;
  EXPECT_GT(idle, 800ms);
  EXPECT_LT(idle, 2900ms);
}

// The only worker is held in the gate; the echo call waits behind it and its
// client leaves (closes, or half-closes, which looks the same). When the
// worker is free, the echo is dropped. A client that stays is answered.
TEST_F(RefusalTest, CallWhoseClientLeftBeforeItsHandlerStartedIsNotExecuted) {
  httplib::Client gateClient = NewClient();
  std::thread gate([&] { gateClient.Post("/test/gate", KeyHeaders(), "{}", "application/json"); });
  WaitInGate();

  RawClient gone(server->BoundPort());
  RawClient halfGone(server->BoundPort());
  RawClient staying(server->BoundPort());
  ASSERT_TRUE(gone.Send(PostBytes("/test/echo", kEcho)));
  ASSERT_TRUE(halfGone.Send(PostBytes("/test/echo", kEcho)));
  ASSERT_TRUE(staying.Send(PostBytes("/test/echo", kEcho)));
  gone.Close();
  halfGone.ShutdownWrite();
  ASSERT_TRUE(probe.WaitPeersLeft(2));  // the server has seen both leave
  OpenGate();
  gate.join();

  const RawClient::Received answered = staying.Receive(2s);
  EXPECT_EQ(CountAnswers(answered.bytes), 1);
  const RawClient::Received dropped = halfGone.Receive(2s);
  EXPECT_EQ(dropped.bytes, "");
  EXPECT_TRUE(dropped.closed);
  EXPECT_EQ(handlerRuns, 1);
}

TEST_F(RefusalTest, AnswerWithInvalidUtf8IsRepairedAndLogged) {
  std::vector<std::string> lines;
  std::mutex m;
  const TraceSink previous = SetTraceSink([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(m);
    lines.emplace_back(line);
  });
  // Every call is repaired; the log gets one line a minute for the function.
  for (int i = 0; i < 3; ++i) {
    auto res = NewClient().Post("/test/badname", KeyHeaders(), "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "{\"Res\":0,\"DS\":[{\"NN\":\"M\xef\xbf\xbdller\"}]}");
  }
  SetTraceSink(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Invalid UTF-8 in the answer of /test/badname replaced");
}

TEST_F(RefusalTest, BodiesJsonCannotHoldAnswerTheInvalidJsonError) {
  for (const std::string& body :
       {std::string(R"({"PNr":"1","a":1e400})"),
        std::string("--x\r\nContent-Disposition: form-data; name=\"PNr\"\r\n\r\n1\r\n--x--\r\n")}) {
    SCOPED_TRACE(body);
    auto res = NewClient().Post("/test/echo", KeyHeaders(), body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->body, R"({"Error":"The request body is not valid JSON"})");
    EXPECT_FALSE(res->has_header("EXCEPTION_WHAT"));
  }
  EXPECT_EQ(handlerRuns, 0);
}

// A call without a session costs no stored session; the session is stored
// when its client comes back with it in time or a handler keeps something
// in it. An ID the server never issued gets a new one.
TEST_F(RefusalTest, SessionsAreStoredOnlyWhenReturnedOrKept) {
  httplib::Client client = NewClient();
  std::string first;
  for (int i = 0; i < 50; ++i) {
    auto res = client.Post("/test/echo", KeyHeaders(), kEcho, "application/json");
    ASSERT_TRUE(res);
    if (i == 0) first = res->get_header_value(kSessionHeader);
    EXPECT_EQ(res->get_header_value(kSessionHeader).size(), 32u);
  }
  EXPECT_EQ(server->SessionCount(), 0u);

  httplib::Headers back = KeyHeaders();
  back.emplace(kSessionHeader, first);
  auto res = client.Post("/test/echo", back, kEcho, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value(kSessionHeader), first);
  EXPECT_EQ(server->SessionCount(), 1u);

  res = client.Post("/test/keep", KeyHeaders(), "{}", "application/json");
  ASSERT_TRUE(res);
  const std::string kept = res->get_header_value(kSessionHeader);
  EXPECT_EQ(server->SessionCount(), 2u);

  httplib::Headers forged = KeyHeaders();
  forged.emplace(kSessionHeader, "0123456789abcdef0123456789abcdef");
  res = client.Post("/test/echo", forged, kEcho, "application/json");
  ASSERT_TRUE(res);
  EXPECT_NE(res->get_header_value(kSessionHeader), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(server->SessionCount(), 2u);

  // Both stored sessions end and run the close hook, the kept one among them.
  std::vector<std::string> closed;
  server->SetSessionCloseHook([&](const std::string& id) { closed.push_back(id); });
  EXPECT_EQ(server->Sessions().SweepExpired(std::chrono::steady_clock::now() + 61s), 2u);
  server->SetSessionCloseHook({});
  EXPECT_NE(std::find(closed.begin(), closed.end(), kept), closed.end());
}

TEST(RoadLog, RefusalsOncePerPeerAndMinuteEveryExceptionWithFunctionAndPeer) {
  std::vector<std::string> lines;
  const TraceSink previous = SetTraceSink([&](std::string_view line) { lines.emplace_back(line); });
  RefusalLog log;
  log.Refused("10.0.0.7:50001", "method GET");
  log.Refused("10.0.0.7:50002", "missing or wrong key");  // same peer, another port
  log.Refused("10.0.0.8:50003", "method GET");
  SetTraceSink(previous);
  EXPECT_EQ(lines, (std::vector<std::string>{"Refused a request from 10.0.0.7:50001: method GET",
                                             "Refused a request from 10.0.0.8:50003: method GET"}));
}

TEST(RoadLog, RepairedAnswersOncePerFunctionAndMinuteWithTheCountHeldBack) {
  LogThrottle repairs;
  auto now = LogThrottle::Clock::now();
  repairs.SetClock([&] { return now; });
  CallResult result;
  result.AddRow()["NN"] = std::string("M\xfcller");
  std::vector<std::string> lines;
  const TraceSink previous = SetTraceSink([&](std::string_view line) { lines.emplace_back(line); });
  for (int i = 0; i < 200; ++i) DumpAnswer(result, "/common/madata", repairs);
  DumpAnswer(result, "/common/agdata", repairs);
  now += std::chrono::seconds(61);
  const std::string text = DumpAnswer(result, "/common/madata", repairs);
  SetTraceSink(previous);
  EXPECT_EQ(text, "{\"Res\":0,\"DS\":[{\"NN\":\"M\xef\xbf\xbdller\"}]}");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Invalid UTF-8 in the answer of /common/madata replaced",
                       "Invalid UTF-8 in the answer of /common/agdata replaced",
                       "Invalid UTF-8 in the answer of /common/madata replaced (199 more in the last minute)"}));
}

TEST_F(RefusalTest, HandlerExceptionIsLoggedWithFunctionAndPeerButNotAnswered) {
  std::vector<std::string> lines;
  std::mutex m;
  const TraceSink previous = SetTraceSink([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(m);
    lines.emplace_back(line);
  });
  auto res = NewClient().Post("/test/throw", KeyHeaders(), "{}", "application/json");
  // A handler that logged its failure itself gets no second line.
  auto logged = NewClient().Post("/test/throwLogged", KeyHeaders(), "{}", "application/json");
  SetTraceSink(previous);
  ASSERT_TRUE(logged);
  EXPECT_EQ(logged->status, 500);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, kInternalErrorBody);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");
  for (const auto& [name, value] : res->headers) EXPECT_EQ(value.find("kaputt"), std::string::npos) << name;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Exception in /test/throw called from 127.0.0.1:")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": kaputt")) << lines[0];
}

// A browser page may send a simple POST to any address; without a key the
// server refuses whatever a page sent. With a key, Origin is harmless.
TEST(RoadBrowserRequests, RefusedOnlyWithoutKey) {
  struct Case {
    const char* what;
    const char* key;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"Origin, no key", "", {{"Origin", "http://evil.example"}}, 400},
      {"Sec-Fetch-Site cross-site, no key", "", {{"Sec-Fetch-Site", "cross-site"}}, 400},
      {"Sec-Fetch-Site same-origin, no key", "", {{"Sec-Fetch-Site", "same-origin"}}, 400},
      {"Sec-Fetch-Site none, no key", "", {{"Sec-Fetch-Site", "none"}}, 200},
      {"plain client, no key", "", {}, 200},
      {"Origin, with key", "k", {{"Origin", "http://portal.example"}, {"Authorization", "Bearer k"}}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerOptions options;
    options.address = "127.0.0.1";
    options.port = 0;
    options.secureKey = c.key;
    RemoteServer server(options);
    RemoteModule module("/common");
    int runs = 0;
    module.AddFunction({"book", {}, [&](CallContext&) { ++runs; }});
    server.AddModule(module);
    ASSERT_TRUE(server.Bind());
    std::thread listener([&] { server.ListenAfterBind(); });
    httplib::Client client("127.0.0.1", server.BoundPort());
    auto res = client.Post("/common/book", c.headers, "{}", "text/plain");
    server.Stop();
    listener.join();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(runs, c.status == 200 ? 1 : 0);
    if (c.status == 400) {
      EXPECT_EQ(res->body, kBadRequestBody);
    }
  }
}

// A server of three connections with a function that holds its callers
// until released.
class SmallServer {
 public:
  explicit SmallServer(std::size_t maxConnections, std::size_t maxPerAddress = 256, ServerOptions options = {})
      : module_("/test") {
    module_.AddFunction({"hold", {}, [this](CallContext&) {
                           std::unique_lock<std::mutex> lock(mutex_);
                           ++holding_;
                           wake_.notify_all();
                           wake_.wait_for(lock, 10s, [this] { return released_; });
                         }});
    module_.AddFunction({"echo", {}, [](CallContext&) {}});
    options.address = "127.0.0.1";
    options.port = 0;
    options.maxConnections = maxConnections;
    options.maxConnectionsPerAddress = maxPerAddress;
    server_ = std::make_unique<RemoteServer>(options);
    server_->AddModule(module_);
    server_->SetConnectionHook(probe_.Hook());
    if (server_->Bind()) listener_ = std::thread([this] { server_->ListenAfterBind(); });
  }
  ~SmallServer() {
    Release();
    server_->Stop();
    if (listener_.joinable()) listener_.join();
  }
  int Port() const { return server_->BoundPort(); }
  bool WaitOpen(std::size_t n) {
    for (int i = 0; i < 200 && server_->OpenConnections() != n; ++i) std::this_thread::sleep_for(10ms);
    return server_->OpenConnections() == n;
  }
  // Whether n connections have gone (left the table) since the start.
  bool WaitGone(int n) { return probe_.WaitGone(n); }
  bool WaitHolding(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, 5s, [&] { return holding_ == n; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    wake_.notify_all();
  }

 private:
  RemoteModule module_;
  testing::ConnectionProbe probe_;
  std::unique_ptr<RemoteServer> server_;
  std::thread listener_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int holding_ = 0;
  bool released_ = false;
};

bool Answered(RawClient& client) {
  return client.Receive(2s).bytes.rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
}

// Full of connections that have sent nothing (or half a header): a new
// client is served, and the oldest of them makes room.
TEST(RoadConnections, AFullServerMakesRoomWithTheOldestWaitingForAHeader) {
  SmallServer server(3);
  RawClient a(server.Port());
  ASSERT_TRUE(server.WaitOpen(1));
  RawClient b(server.Port());
  ASSERT_TRUE(server.WaitOpen(2));
  RawClient c(server.Port());
  ASSERT_TRUE(c.Send("POST /test/echo HTTP/1.1\r\n"));
  ASSERT_TRUE(server.WaitOpen(3));

  RawClient d(server.Port(), "127.0.0.2");
  ASSERT_TRUE(d.Send(testing::PostBytes("/test/echo", "{}")));
  EXPECT_TRUE(Answered(d));
  EXPECT_TRUE(a.Receive(2s).closed);
  EXPECT_FALSE(b.Receive(200ms).closed);
  EXPECT_FALSE(c.Receive(200ms).closed);
  ASSERT_TRUE(c.Send(testing::PostBytes("/test/echo", "{}").substr(std::string("POST /test/echo HTTP/1.1\r\n").size())));
  EXPECT_TRUE(Answered(c));
}

// A header whose body then trickles is still receiving: a full server of
// them makes room with the oldest, and a new client is served at once.
TEST(RoadConnections, AFullServerMakesRoomWithTheOldestStillReceivingABody) {
  SmallServer server(3);
  const std::string header = "POST /test/echo HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{\"x\":";
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 3; ++i) {
    slow.push_back(std::make_unique<RawClient>(server.Port()));
    ASSERT_TRUE(slow.back()->Send(header));
    ASSERT_TRUE(server.WaitOpen(static_cast<std::size_t>(i + 1)));
  }
  RawClient d(server.Port(), "127.0.0.2");
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(d.Send(testing::PostBytes("/test/echo", "{}", "Connection: close\r\n")));
  EXPECT_TRUE(Answered(d));  // and closed, so the read ends with the answer
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s) << "served, not queued behind the slow ones";
  EXPECT_TRUE(slow[0]->Receive(2s).closed);
  EXPECT_FALSE(slow[1]->Receive(200ms).closed);
}

// A body has a deadline of its own after its header: the base time and a
// second per so many bytes announced (here 1 s and 500 bytes a second, so
// 3 s for 1 000 bytes), however long the request's deadline is.
TEST(RoadConnections, ABodyMustFollowItsHeaderWithinItsOwnDeadline) {
  ServerOptions options;
  options.bodyBaseSeconds = 1;
  options.bodyBytesPerSecond = 500;
  SmallServer server(10, 256, options);
  RawClient slow(server.Port());
  ASSERT_TRUE(slow.Send("POST /test/echo HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{\"x\":"));
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_FALSE(slow.Receive(1500ms).closed) << "the second per 500 bytes counts";
  const RawClient::Received got = slow.Receive(5s);
  EXPECT_TRUE(got.closed);
  EXPECT_EQ(got.bytes, "");
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 6s) << "long before the request's 60 s";
}

// While the bodies being received hold the whole budget, the next body is
// not read until one is whole or its connection goes: a client that asks
// before sending its body is told to continue only then, and is answered as
// usual. (Bodies above the small ones that take no share, from two
// addresses, so that only the whole budget holds the second back.)
TEST(RoadConnections, BodiesWaitForTheirShareOfTheBudget) {
  ServerOptions options;
  options.bodyBudgetBytes = 60000;
  SmallServer server(10, 256, options);
  const std::string body = "{\"x\":\"" + std::string(39990, 'a') + "\"}";  // 40 000 bytes
  const std::string request = testing::PostBytes("/test/echo", body, "Expect: 100-continue\r\n");
  const std::size_t headerEnd = request.find("\r\n\r\n") + 4;
  const std::string header = request.substr(0, headerEnd);
  const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

  RawClient holder(server.Port());
  ASSERT_TRUE(holder.Send(header));
  ASSERT_EQ(ReceiveUntil(holder, kContinue), kContinue) << "its share taken";
  RawClient waiting(server.Port(), "127.0.0.2");
  ASSERT_TRUE(waiting.Send(header));
  EXPECT_EQ(waiting.Receive(500ms).bytes, "") << "its body waits for the holder's";
  ASSERT_TRUE(holder.Send(body));
  EXPECT_TRUE(Answered(holder));
  ASSERT_EQ(ReceiveUntil(waiting, kContinue), kContinue);
  ASSERT_TRUE(waiting.Send(body));
  EXPECT_TRUE(Answered(waiting));

  // A holder that goes gives its share back too.
  RawClient leaving(server.Port());
  ASSERT_TRUE(leaving.Send(header));
  ASSERT_EQ(ReceiveUntil(leaving, kContinue), kContinue);
  RawClient next(server.Port(), "127.0.0.2");
  ASSERT_TRUE(next.Send(header));
  EXPECT_EQ(next.Receive(500ms).bytes, "");
  leaving.Close();
  ASSERT_EQ(ReceiveUntil(next, kContinue), kContinue);
  ASSERT_TRUE(next.Send(body));
  EXPECT_TRUE(Answered(next));
}

// Many slow uploads from one address take at most an eighth of the budget:
// the rest of them wait while another address's upload goes ahead; and
// while uploads from many addresses fill the budget, a small call is not
// held back at all.
TEST(RoadConnections, OneAddressTakesAnEighthOfTheBudgetAndSmallBodiesNeverWait) {
  constexpr std::size_t kShare = 40000;
  ServerOptions options;
  options.bodyBudgetBytes = 8 * kShare;
  SmallServer server(100, 256, options);
  const std::string body = "{\"x\":\"" + std::string(kShare - 10, 'a') + "\"}";
  const std::string request = testing::PostBytes("/test/echo", body, "Expect: 100-continue\r\n");
  const std::string header = request.substr(0, request.find("\r\n\r\n") + 4);
  const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

  std::vector<std::unique_ptr<RawClient>> flood;
  for (int i = 0; i < 10; ++i) {
    flood.push_back(std::make_unique<RawClient>(server.Port(), "127.0.0.2"));
    ASSERT_TRUE(flood.back()->Send(header));
  }
  int continued = 0;
  for (auto& c : flood)
    if (c->Receive(200ms).bytes == kContinue) ++continued;
  EXPECT_EQ(continued, 1) << "one share of the address's eighth";
  RawClient other(server.Port(), "127.0.0.3");
  ASSERT_TRUE(other.Send(testing::PostBytes("/test/echo", body)));
  EXPECT_TRUE(Answered(other)) << "not behind the flood's waiting uploads";

  // Seven more addresses hold a share each: the budget is full.
  for (int i = 4; i < 11; ++i) {
    flood.push_back(std::make_unique<RawClient>(server.Port(), ("127.0.0." + std::to_string(i)).c_str()));
    ASSERT_TRUE(flood.back()->Send(header));
    ASSERT_EQ(ReceiveUntil(*flood.back(), kContinue), kContinue);
  }
  RawClient large(server.Port(), "127.0.0.20");
  ASSERT_TRUE(large.Send(header));
  EXPECT_EQ(large.Receive(300ms).bytes, "") << "the budget is full";
  RawClient small(server.Port(), "127.0.0.21");
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(small.Send(testing::PostBytes("/test/echo", R"({"x":"small"})", "Connection: close\r\n")));
  EXPECT_TRUE(Answered(small));  // and closed, so the read ends with the answer
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
}

// Every connection inside a request: nothing to make room with, and the
// new client is closed at once, unanswered.
TEST(RoadConnections, AFullServerOfRunningCallsClosesTheNewOneAtOnce) {
  SmallServer server(3);
  std::vector<std::unique_ptr<RawClient>> holders;
  for (int i = 0; i < 3; ++i) {
    holders.push_back(std::make_unique<RawClient>(server.Port()));
    ASSERT_TRUE(holders.back()->Send(testing::PostBytes("/test/hold", "{}")));
  }
  ASSERT_TRUE(server.WaitHolding(3));
  RawClient late(server.Port(), "127.0.0.2");
  late.Send(testing::PostBytes("/test/echo", "{}"));
  const RawClient::Received got = late.Receive(2s);
  EXPECT_EQ(got.bytes, "");
  EXPECT_TRUE(got.closed);
  server.Release();
  for (auto& holder : holders) EXPECT_TRUE(Answered(*holder));
}

// One address holds at most its share; the next of its connections is
// closed at once and logged once a minute; another address is served.
TEST(RoadConnections, OneAddressHoldsAtMostItsShare) {
  std::vector<std::string> lines;
  std::mutex m;
  const TraceSink previous = SetTraceSink([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(m);
    lines.emplace_back(line);
  });
  {
    SmallServer server(10, 2);
    RawClient a(server.Port()), b(server.Port());
    ASSERT_TRUE(server.WaitOpen(2));
    RawClient c(server.Port()), e(server.Port());
    EXPECT_TRUE(c.Receive(2s).closed);
    EXPECT_TRUE(e.Receive(2s).closed);
    RawClient d(server.Port(), "127.0.0.2");
    ASSERT_TRUE(d.Send(testing::PostBytes("/test/echo", "{}")));
    EXPECT_TRUE(Answered(d));
    // One of the first two gone: the address may connect again.
    a.Close();
    ASSERT_TRUE(server.WaitGone(1));
    RawClient f(server.Port());
    ASSERT_TRUE(f.Send(testing::PostBytes("/test/echo", "{}")));
    EXPECT_TRUE(Answered(f));
  }
  SetTraceSink(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Refused a request from 127.0.0.1:")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": the address holds 2 connections already")) << lines[0];
}

}  // namespace
}  // namespace kalvex::http
