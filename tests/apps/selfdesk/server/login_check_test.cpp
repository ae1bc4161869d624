// The log-in's cost under its module's lock, counted on the statement clock
// of the calling thread: the system-flag gate and one statement for the
// employee, today's employment and the supervisor count; the request
// database goes back to the pool without a reset statement.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/statement_clock.h"
#include "platform/http/remote_values.h"
#include "tests/apps/selfdesk/remote_modules_fixture.h"

namespace kalvex::selfdesk {
namespace {

using http::Json;

class LoginCostTest : public testing::RemoteModulesTest {
 protected:
  // Runs the handler on this thread, as a worker would; answers the answer's
  // "Res" and counts the statements in statements.
  int Run(http::RemoteModule& module, const std::string& function, Json params, std::int64_t& statements) {
    const http::RemoteFunction* f = module.Find(function);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return -1;
    const http::CallParams callParams(std::move(params));
    http::CallResult result;
    const std::string session;
    http::CallContext call{callParams, result, session, module};
    db::ResetThreadStatementClock();
    f->handler(call);
    statements = db::ThreadStatementClock().statements;
    return result.Res();
  }
};

// Each function runs once first: a session's first use opens its
// connection and prepares the statements, which later calls reuse.
TEST_P(LoginCostTest, ALogInSendsAtMostTwoStatements) {
  std::int64_t statements = 0;
  Run(common_.Module(), "login", Json{{"WebCl", false}, {"PNr", "1001"}, {"PIN", 1234}}, statements);
  Run(swt_.Module(), "login_SWT", Json{{"PNr", "1001"}, {"PIN", 1234}, {"ForcePIN", true}}, statements);
  Run(swt_.Module(), "tagid_SWT", Json{{"TagID", 777}, {"ForcePIN", false}}, statements);
  struct Case {
    const char* pnr;
    int pin;
    int res;
  };
  // Logged in, wrong PIN, no right, not employed any more, unknown.
  for (const Case& c : {Case{"1001", 1234, 0}, Case{"1001", 1, 3}, Case{"1003", 0, 2}, Case{"1004", 1111, 4},
                        Case{"9999", 1, 4}}) {
    SCOPED_TRACE(c.pnr);
    EXPECT_EQ(Run(common_.Module(), "login", Json{{"WebCl", false}, {"PNr", c.pnr}, {"PIN", c.pin}}, statements),
              c.res);
    EXPECT_LE(statements, 2);
  }
  EXPECT_EQ(Run(swt_.Module(), "login_SWT", Json{{"PNr", "1001"}, {"PIN", 1234}, {"ForcePIN", true}}, statements), 0);
  EXPECT_LE(statements, 2);
  EXPECT_EQ(Run(swt_.Module(), "tagid_SWT", Json{{"TagID", 777}, {"ForcePIN", false}}, statements), 0);
  EXPECT_LE(statements, 2);
}

KALVEX_INSTANTIATE_DB_TEST(LoginCostTest);

}  // namespace
}  // namespace kalvex::selfdesk
