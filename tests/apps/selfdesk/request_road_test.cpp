// Selfdesk's server on a free port with test modules on both engines: the
// handler steps (lock, request database, employee), each call's own
// selection tables, the lost connection, and the settings file's key.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <optional>
#include <thread>

#include "apps/selfdesk/server/ess_server.h"
#include "apps/selfdesk/server/request_scope.h"
#include "apps/selfdesk/server/server_gates.h"
#include "model/tree/mit_selection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "common/data/datamodules.h"
#include "common/data/server_tools.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/apps/selfdesk/trace_capture.h"

namespace kalvex::selfdesk {
namespace {

using http::CallContext;
using http::Json;
using http::Required;

// Runs a real server with two small modules and talks to it over HTTP. Both modules have the same
// emp, sel and probe functions, so a test can send two calls at the same time to different
// modules; lost and gate exist only on the first.
class RequestRoadTest : public testing::ServerDbTest {
 protected:
  void SetUp() override {
    ServerDbTest::SetUp();
    // A skip in the base class only leaves the base SetUp, so it has to be asked for here.
    // TearDown still runs then, with a server that never started and no trace capture.
    if (IsSkipped()) return;
    for (http::RemoteModule* m : {&test_, &other_}) {
      // The early returns set nothing themselves: the answer code for a failed step comes from the
      // scope.
      m->AddFunction({"emp", {Required("PNr", http::ParamType::String)}, [](CallContext& call) {
                        RequestScope scope(call);
                        if (!scope.OpenDatabase()) return;
                        const std::int32_t mitID = scope.FindEmployee(call.params.AsString("PNr"));
                        if (mitID == 0) return;
                        call.result.Set("PNr", call.params.AsString("PNr"));
                        call.result.Set("MitID", mitID);
                      }});
      // The wait holds the call between filling and reading the selection. With two calls
      // overlapping, a shared table would return both employees to each of them.
      m->AddFunction({"sel", {Required("PNr", http::ParamType::String)}, [](CallContext& call) {
                        RequestScope scope(call);
                        if (!scope.OpenDatabase()) return;
                        const std::int32_t mitID = scope.FindEmployee(call.params.AsString("PNr"));
                        if (mitID == 0) return;
                        AddMitToSelection(mitID);
                        std::this_thread::sleep_for(std::chrono::milliseconds(150));
                        db::Query q(scope.Database());
                        q.Add("SELECT RecNo FROM ##mitsel");
                        q.Open();
                        for (; !q.Eof(); q.Next()) call.result.AddRow()["RecNo"] = q.AsInt("RecNo");
                      }});
      // Asks whether the table is there at all, not whether it has rows: the count also succeeds
      // on an empty table, and only a database error gives false. The wait lets two probes
      // overlap.
      m->AddFunction({"probe", {}, [](CallContext& call) {
                        RequestScope scope(call);
                        if (!scope.OpenDatabase()) return;
                        std::this_thread::sleep_for(std::chrono::milliseconds(150));
                        bool exists = true;
                        try {
                          db::Query q(scope.Database());
                          q.Add("SELECT COUNT(*) AS n FROM ##mitsel");
                          q.Open();
                        } catch (const db::DbError&) {
                          exists = false;
                        }
                        call.result.Set("Exists", exists);
                      }});
    }
    // Throws while the scope is still alive, so the error passes through its cleanup before the
    // server sees it.
    test_.AddFunction({"lost", {}, [](CallContext& call) {
                         RequestScope scope(call);
                         scope.OpenDatabase();
                         throw db::DbError(db::ErrorKind::ConnectionLost, "connection gone");
                       }});
    // Opens no request database, so the answer depends on the gate alone.
    test_.AddFunction({"gate", {}, [](CallContext& call) {
                         RequestScope scope(call);
                         if (!scope.Gate(GetBlockESSLogin, kResLoginBlocked)) return;
                         call.result.Set("Through", true);
                       }});
    server_.AddModule(test_);
    server_.AddModule(other_);
    // Only counts and repairs nothing, so a test that loses a connection has to open it again
    // itself.
    server_.SetReconnectHook([this] { ++reconnects_; });
    // Must start before the server does, because one test looks for the messages of the start.
    traces_.emplace();
    folder_ = testing::StartOnFreePort(server_, "road");
    ASSERT_TRUE(server_.Listening());
  }

  // The server stops first, so that no handler still runs while the traces, the folder and the
  // base class's databases go away.
  void TearDown() override {
    server_.StopServer();
    traces_.reset();
    std::filesystem::remove_all(folder_);
    ServerDbTest::TearDown();
  }

  // Makes a new client for each call, which lets several threads use it at once. The key can be
  // replaced to test a refused call.
  httplib::Result Call(const std::string& path, const std::string& body,
                       const std::string& key = testing::kTestServerKey) {
    httplib::Client client("127.0.0.1", server_.Port());
    client.set_read_timeout(20, 0);
    return client.Post(path, {{"Authorization", "Bearer " + key}}, body, "application/json");
  }

  // Gives a readable text when no answer came, so the threads below need no assertion before they
  // use the body.
  static std::string BodyOf(const httplib::Result& res) { return res ? res->body : std::string("<no answer>"); }

  bool Traced(const std::string& text) const { return traces_->Traced(text); }

  http::RemoteModule test_{"/test"};
  http::RemoteModule other_{"/other"};
  Tdm_ESS_Server server_;
  std::filesystem::path folder_;
  // Atomic because the hook may run on a thread of the server while the test reads the count.
  std::atomic<int> reconnects_{0};
  std::optional<testing::TraceCapture> traces_;  // from the server's start to its stop
};

TEST_P(RequestRoadTest, EmployeeByPersonnelNumber) {
  const std::int32_t mitID = Insert("tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}});
  auto res = Call("/test/emp", R"({"PNr":"1001"})");
  ASSERT_TRUE(res);
  // Compares the whole text, so the order counts too: Res first, then the values as the handler
  // set them.
  EXPECT_EQ(res->body, R"({"Res":0,"PNr":"1001","MitID":)" + std::to_string(mitID) + "}");
  res = Call("/test/emp", R"({"PNr":"1002"})");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"Res":4})");
  // A wrong key is refused with HTTP status 400, while an unknown employee is an ordinary answer
  // with a code in Res.
  res = Call("/test/emp", R"({"PNr":"1001"})", "k2");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

TEST_P(RequestRoadTest, EachCallSeesOnlyItsOwnSelectionAndNoneIsLeft) {
  const std::int32_t a = Insert("tbl_mit", {{"PersNr", "A"}, {"Nachname", "A"}});
  const std::int32_t b = Insert("tbl_mit", {{"PersNr", "B"}, {"Nachname", "B"}});
  std::string ra, rb;
  // Each thread writes only its own string, and both are read after the joins, so no lock is
  // needed.
  std::thread ta([&] { ra = BodyOf(Call("/test/sel", R"({"PNr":"A"})")); });
  std::thread tb([&] { rb = BodyOf(Call("/other/sel", R"({"PNr":"B"})")); });
  ta.join();
  tb.join();
  // The array has to hold exactly the one own id; a second row from the other call would fail the
  // comparison.
  EXPECT_EQ(Json::parse(ra)["DS"], Json::parse(R"([{"RecNo":)" + std::to_string(a) + "}]"));
  EXPECT_EQ(Json::parse(rb)["DS"], Json::parse(R"([{"RecNo":)" + std::to_string(b) + "}]"));

  // Starts after both selecting calls are answered, so a table found now would be one they left
  // behind.
  std::string pa, pb;
  std::thread qa([&] { pa = BodyOf(Call("/test/probe", "{}")); });
  std::thread qb([&] { pb = BodyOf(Call("/other/probe", "{}")); });
  qa.join();
  qb.join();
  EXPECT_EQ(pa, R"({"Res":0,"Exists":false})");
  EXPECT_EQ(pb, R"({"Res":0,"Exists":false})");
}

TEST_P(RequestRoadTest, LostConnectionAnswers500AndCallsTheReconnectHook) {
  auto res = Call("/test/lost", "{}");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  // Exactly one: the error must not be reported again on its way out of the handler.
  EXPECT_EQ(reconnects_, 1);
  Insert("tbl_mit", {{"PersNr", "1"}, {"Nachname", "X"}});
  // The server has to go on serving after the failure, here with a call that needs a request
  // database.
  res = Call("/test/emp", R"({"PNr":"1"})");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// The system connection ended by the server (an administrator's
// pg_terminate_backend): the gate's flags read and the server clock keep the
// error by their result, yet the reconnect starts with the first of them,
// before the call is answered; a kept failure that is no lost connection
// (a flags table gone) starts none.
TEST_P(RequestRoadTest, ALostSystemConnectionMetByAKeptReadStartsTheReconnect) {
  if (!IsPg()) GTEST_SKIP() << "a connection the server ends needs a server";
  // One row with default values, so that the gate finds its flag and reads it as not blocked.
  testing::Insert(Sys(), "tbl_sys_flags", {});
  struct Row {
    const char* name;
    std::function<bool()> call;  // true: answered as without the loss
  };
  const std::vector<Row> rows = {
      {"a gate", [this] { return BodyOf(Call("/test/gate", "{}")) == R"({"Res":0,"Through":true})"; }},
      {"the server clock", [] { return GetServerDateTime() > 40000; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    db::Database& sys = Get_dm_Sys().sysDatabase;
    // Each round closes the system connection at its end, so the next one has to open it again.
    if (!sys.Connected()) sys.Open();
    db::Query pid(sys);
    // Asked over the system connection itself, so the process ended below is the one that serves
    // it.
    pid.SetSQL("SELECT pg_backend_pid() AS pid");
    pid.Open();
    AdminExec("SELECT pg_terminate_backend(" + std::to_string(pid.AsInt("pid")) + ")");
    // Taken anew in each round, as the counter runs on through the whole test.
    const int before = reconnects_;
    EXPECT_TRUE(row.call());
    EXPECT_EQ(reconnects_, before + 1);
    // Drops the dead connection; the hook of the fixture would not replace it.
    sys.Close();
  }

  Get_dm_Sys().sysDatabase.Open();
  Sys().ExecSQL("DROP TABLE tbl_sys_flags");
  const int before = reconnects_;
  // A gate that cannot read its flag lets the call through.
  EXPECT_EQ(BodyOf(Call("/test/gate", "{}")), R"({"Res":0,"Through":true})");
  EXPECT_EQ(reconnects_, before);
}

TEST_P(RequestRoadTest, GateAnswersItsCodeAndStartIsTraced) {
  testing::Insert(Sys(), "tbl_sys_flags", {{"BlockESSLogin", true}});
  auto res = Call("/test/gate", "{}");
  ASSERT_TRUE(res);
  // 12 is what kResLoginBlocked gives. Through is missing because the handler returns before
  // setting it.
  EXPECT_EQ(res->body, R"({"Res":12})");
  EXPECT_TRUE(Traced(" liest Voreinstellungen aus Selfdesk.INI"));
  EXPECT_TRUE(Traced(" Debug 2"));
  EXPECT_TRUE(Traced(" Datenkanal gestartet, wartet an Adresse 127.0.0.1:" + std::to_string(server_.Port())));
  EXPECT_TRUE(Traced("warning: plain HTTP"));
  // The server was started with a key, the one Call sends by default, so this warning must not
  // appear.
  EXPECT_FALSE(Traced("no SecureKey"));
}

TEST_P(RequestRoadTest, NoRequestDatabaseWhilePoolIsInactive) {
  Insert("tbl_mit", {{"PersNr", "1"}, {"Nachname", "X"}});
  // The employee exists, so the code below can only come from the step that opens the request
  // database. It is the same 4 as for an unknown number.
  Get_dm_Common().mainSessionPool.SetActive(false);
  auto res = Call("/test/emp", R"({"PNr":"1"})");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"Res":4})");
}

// The TEST_P bodies above run only through this instantiation, once for each engine it supplies.
KALVEX_INSTANTIATE_DB_TEST(RequestRoadTest);

}  // namespace
}  // namespace kalvex::selfdesk
