// What a client and the log see when a remote function meets a database
// error, through a real server on both engines. A table is renamed away
// for each case, so the statement fails in the database itself:
//
//   - a worker that reports its failure by its answer (a list read, a
//     list's query) answers its code and leaves one line naming itself;
//   - an error a worker does not catch (an employee look-up, a report's
//     fill) ends the call: status 500 and one line of the failure log
//     naming the remote function, never a code that passes for an answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/db_failure_log.h"
#include "apps/selfdesk/server/ess_server.h"
#include "apps/selfdesk/server/evalbde_module.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "model/settings/global_options.h"
#include "platform/http/remote_values.h"
#include "platform/log_throttle.h"
#include "schema/parts.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/apps/selfdesk/trace_capture.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_values.h"

namespace kalvex::selfdesk {
namespace {

using http::Json;
using testing::DateValue;
using testing::TimeValue;

class ErrorSitesTest : public testing::ServerDbTest {
 protected:
  static void CreateStartTables(testing::TestDatabases& dbs) {
    CreateServerTables(dbs);
    testing::CreatePartTables(dbs.data, schema::DatabaseId::Data);
  }

  void SetUp() override {
    StartWithTables(&CreateStartTables);
    ServerDbTest::SetUp();
    if (IsSkipped()) return;
    testing::Insert(Sys(), "tbl_sys_flags", {});
    savedOptions_ = GlobalOptions;
    // A deployment plan of three days at a named place: its fill reads the
    // place's name for each day.
    const std::int32_t mit =
        Insert("tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}, {"Vorname", "Anna"}, {"UseEPlan", true}});
    const std::int32_t place = Insert("tbl_stamm_location", {{"Nummer", "AL"}, {"Bezeichnung", "Außenlager"}});
    for (int day = 2; day <= 4; ++day) {
      Insert("tbl_einsatz", {{"MitID", mit}, {"Datum", DateValue(day, 3, 2026)}, {"Active1", true},
                             {"Von1", TimeValue(7, 0)}, {"Bis1", TimeValue(15, 30)}, {"LocID1", place}});
    }
    Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
    Insert("tbl_stamm_ress", {{"Nummer", "17"}, {"Bezeichnung", "Presse"}});
    GlobalOptions.Opt_87 = true;  // the plan with its places

    server_.AddModule(common_.Module());
    server_.AddModule(pze_.Module());
    server_.AddModule(bde_.Module());
    folder_ = testing::StartOnFreePort(server_, "errorsites");
    ASSERT_TRUE(server_.Listening());
  }

  void TearDown() override {
    if (!IsSkipped()) {
      server_.StopServer();
      std::filesystem::remove_all(folder_);
      GlobalOptions = savedOptions_;
      DatabaseFailureLog().Reset();
      FailureByResultThrottle().Reset();
    }
    ServerDbTest::TearDown();
  }

  Tdm_ESS_S_Func_Common common_;
  Tdm_ESS_S_Func_PZE pze_;
  Tdm_ESS_S_Func_BDE bde_;
  Tdm_ESS_Server server_;
  std::filesystem::path folder_;
  tGlobalOptions savedOptions_;
};

struct ErrorSite {
  const char* behaviour;
  const char* table;  // renamed away before the call
  const char* path;
  const char* params;
  int status;
  const char* answer;  // the whole answer of a 200, "" for a 500
  const char* line;    // the one line the failure leaves
};

TEST_P(ErrorSitesTest, EachKindOfSiteAnswersAndLogsAsItsCallerExpects) {
  const ErrorSite sites[] = {
      {"kept: a list answers 0 and empty", "tbl_stamm_fehlgr", "/common/agdata", "{}", 200, R"({"Res":0,"DS":[]})",
       "fkt_GetAGDataExecute failed: "},
      {"kept: a list's query answers 5", "tbl_stamm_ress", "/evalbde/bderessdata", "{}", 200, R"({"Res":5})",
       "LoadRessourcen failed: "},
      {"let through: the employee look-up ends the call", "tbl_mit", "/evalbde/bdelastdata", R"({"PNr":"1001"})",
       500, "", R"(Selfdesk: "bdelastdata" ended by a database error: )"},
      {"let through: the report's fill ends the call", "tbl_stamm_location", "/evalpze/EinsatzSolo",
       R"({"PNr":"1001","Von":"2026-03-01T00:00:00","Bis":"2026-03-07T00:00:00"})", 500, "",
       R"(Selfdesk: "EinsatzSolo" ended by a database error: )"},
  };
  for (const ErrorSite& site : sites) {
    SCOPED_TRACE(site.behaviour);
    Data().ExecSQL(std::string("ALTER TABLE ") + site.table + " RENAME TO " + site.table + "_gone");
    DatabaseFailureLog().Reset();
    FailureByResultThrottle().Reset();
    testing::TraceCapture traces;
    const testing::Answer answer = testing::Post(server_, site.path, site.params);
    EXPECT_EQ(answer.status, site.status);
    if (site.status == 200) {
      EXPECT_EQ(answer.text, site.answer);
    }
    EXPECT_EQ(traces.Count(site.line), 1u);
    // The failure log's line is the call's only one: the server's 500 adds none.
    EXPECT_EQ(traces.Count("Exception in"), 0u);
    Data().ExecSQL(std::string("ALTER TABLE ") + site.table + "_gone RENAME TO " + site.table);
  }
}

KALVEX_INSTANTIATE_DB_TEST(ErrorSitesTest);

}  // namespace
}  // namespace kalvex::selfdesk
