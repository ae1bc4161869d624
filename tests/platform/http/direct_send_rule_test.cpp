// A worker sends a call's answer on a plain connection's socket itself while
// the connection's strand may have a read pending on it; that is safe only
// while nothing closes the socket under the send. Debug builds check it at
// every close: a close while a send is marked under way is refused with
// RuleBroken, as a later change that closed a busy connection would be, and
// the paths that close a call which will not run take the mark off first.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "platform/debug_check.h"
#include "platform/http/http_connection.h"
#include "tests/platform/http/raw_client.h"
#include "tests/platform/http/road_fixture.h"

namespace kalvex::http {

// Reaches into a connection to break the rule, or to see its state.
struct ConnectionTestAccess {
  using Plain = Connection<boost::asio::ip::tcp::socket>;
  // The call's answer marked as sent by a worker, as Dispatch marks it.
  static void MarkDirectSend(Plain& c) {
    c.phase_ = Plain::Phase::Busy;
    c.direct_.store(Plain::kDirectBusy);
  }
  static void Close(Plain& c) { c.Close(); }
  static void CloseUnrun(Plain& c) { c.CloseUnrun(); }
  static bool Closed(const Plain& c) { return c.phase_ == Plain::Phase::Closed; }
  static bool PeerClosed(const Plain& c) { return c.peerClosed_; }
};

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using Plain = ConnectionTestAccess::Plain;

// One plain connection of a listener's kind on a loopback socket pair, run
// on this thread's io_context, with a pool of one worker and no caller slot.
class DirectSendRule : public ::testing::Test {
 protected:
  void SetUp() override {
    module_.AddFunction({"ping", {}, [this](CallContext&) { ++runs_; }});
    road_.AddModule(module_);
    tcp::acceptor acceptor(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    client_.connect(acceptor.local_endpoint());
    tcp::socket server(io_);
    acceptor.accept(server);
    ++*shared_.open;
    connection_ = std::make_shared<Plain>(shared_, std::move(server), "127.0.0.1:1");
  }

  // Sends one call and, if leave, ends the client's side after it.
  void SendCall(bool leave) {
    asio::write(client_, asio::buffer(testing::PostBytes("/test/ping", "{}")));
    if (leave) client_.shutdown(tcp::socket::shutdown_send);
  }
  // Whether the server closed the client's connection, without an answer.
  bool ClosedWithoutAnswer() {
    char byte = 0;
    boost::system::error_code ec;
    const std::size_t n = client_.read_some(asio::buffer(&byte, 1), ec);
    return n == 0 && ec == asio::error::eof;
  }

  asio::io_context io_;
  ServerOptions options_;
  SessionRegistry sessions_;
  RequestRoad road_{testing::kTestKey, sessions_, 60s};
  RemoteModule module_{"/test"};
  WorkerPool workers_{1};
  ConnectionShared shared_{options_, road_, workers_, std::make_shared<std::atomic<std::size_t>>(0),
                           std::make_shared<ConnectionTable>(8, 8), std::make_shared<BodyBudget>(1 << 20), nullptr};
  tcp::socket client_{io_};
  std::shared_ptr<Plain> connection_;
  std::atomic<int> runs_{0};
};

TEST_F(DirectSendRule, ACloseWhileAWorkerMaySendIsRefused) {
  if (!kDebugChecks) GTEST_SKIP() << "the rule is checked in Debug builds only";
  ConnectionTestAccess::MarkDirectSend(*connection_);
  const RuleThrowScope breaksTheRule;
  EXPECT_THROW(ConnectionTestAccess::Close(*connection_), RuleBroken);
  EXPECT_FALSE(ConnectionTestAccess::Closed(*connection_)) << "the socket stays open for the sender";
  // The close of a call that will not run takes the mark off first.
  ConnectionTestAccess::CloseUnrun(*connection_);
  ASSERT_TRUE(ConnectionTestAccess::Closed(*connection_));
  EXPECT_TRUE(ClosedWithoutAnswer());
}

// A call the stopping pool does not take: the connection closes unanswered,
// and in Debug the check does not fire (it would stop the program).
TEST_F(DirectSendRule, ACallThePoolRefusesClosesItsConnection) {
  workers_.Stop();
  connection_->Start();
  SendCall(false);
  ASSERT_NO_THROW(io_.run());
  ASSERT_TRUE(ConnectionTestAccess::Closed(*connection_));
  EXPECT_TRUE(ClosedWithoutAnswer());
  EXPECT_EQ(runs_, 0);
}

// Late work: the client left while its call waited behind another for the
// one worker; the worker drops the call and the connection closes.
TEST_F(DirectSendRule, ACallWhoseClientLeftClosesItsConnection) {
  std::promise<void> entered, release;
  workers_.Post([&entered, released = release.get_future().share()] {
    entered.set_value();
    released.wait_for(10s);  // bounded: a failed assertion below leaves it shut
  });
  entered.get_future().wait();
  connection_->Start();
  SendCall(true);
  for (int i = 0; i < 100 && !ConnectionTestAccess::PeerClosed(*connection_); ++i) io_.run_one_for(100ms);
  ASSERT_TRUE(ConnectionTestAccess::PeerClosed(*connection_));
  ASSERT_EQ(workers_.WaitingJobs(), 1u) << "the call waits for the worker";
  release.set_value();
  // Runs until the worker's close has come: it ends the last wait.
  ASSERT_NO_THROW(io_.run());
  ASSERT_TRUE(ConnectionTestAccess::Closed(*connection_));
  EXPECT_TRUE(ClosedWithoutAnswer());
  EXPECT_EQ(runs_, 0);
}

}  // namespace
}  // namespace kalvex::http
