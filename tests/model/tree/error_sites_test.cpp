// What a caller of the order tree's, the settings' and the employee archive's
// table access sees when the database fails under it, on both engines. Each
// row breaks one table for real (drops it) and calls one function of a kind:
//   kept:        the function answers the failure by its result alone and
//                writes one trace line naming itself and the engine's error;
//   let through: the database error reaches the caller, with no such line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/global_state.h"
#include "common/data/database_defaults.h"
#include "model/master/mit_abschluss_io.h"
#include "model/settings/basic_settings.h"
#include "model/settings/benutzer.h"
#include "model/settings/global_options.h"
#include "model/settings/mandant.h"
#include "model/settings/rights.h"
#include "model/settings/system_flags.h"
#include "model/tree/proj_node_io.h"
#include "model/tree/ressource.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"
#include "tests/model/tree/tree_test_db.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {
namespace {

enum class On { Sys, Data };

// One row: the table it breaks (drops) and the call that meets the broken
// table. For a kept site the call answers true when the caller sees the
// failure answered as such.
struct Site {
  const char* name;
  On on;
  const char* table;
  const char* logged;  // kept: the function the line names
  std::function<bool()> call;
};

class ErrorSitesTest : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (IsSkipped()) return;
    CreateSchemaTables(Sys(), {"tbl_sys_flags", "tbl_sys_settings", "tbl_sys_user_rechte"});
    SetDefaultSysDatabase(&Sys());
    mandant = static_cast<std::int32_t>(Insert("tbl_mandant", {{"Nummer", 1}, {"Bezeichnung", "Standard"}}));
    Insert("tbl_options", {{"Mandant", mandant}});
    db::Query q(Sys());
    q.SetSQL("INSERT INTO tbl_sys_settings (MandID) VALUES (:p0)");
    q.SetParam("p0", mandant);
    q.ExecSQL();
    SystemFlags.Clear();
    FailureByResultThrottle().Reset();
    previousSink_ = SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
  }
  void TearDown() override {
    SetTraceSink(previousSink_);
    FailureByResultThrottle().Reset();
    SystemFlags.Clear();
    SetDefaultSysDatabase(nullptr);
    TreeDbTest::TearDown();
  }

  // Drops the row's table (again, when an earlier row dropped it) and
  // starts the row's lines afresh.
  void Break(const Site& row) {
    traces.clear();
    FailureByResultThrottle().Reset();
    db::Database& db = row.on == On::Sys ? Sys() : Data();
    db.ExecSQL(std::string("DROP TABLE IF EXISTS ") + row.table + (IsPg() ? " CASCADE" : ""));
  }

  std::vector<std::string> TracesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : traces)
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }

  std::int32_t mandant = 0;
  std::vector<std::string> traces;

 private:
  TraceSink previousSink_;
};

const tObDate kDay(31, 3, 2026);

// The rows of a list share their databases: no row needs a table that an
// earlier row of its list dropped.
const std::vector<Site>& KeptSites() {
  static const std::vector<Site> sites = {
      {"the seeding's insert of the flags row", On::Sys, "tbl_sys_flags", "InsertSystemFlags",
       [] { return !InsertSystemFlags(SystemFlags); }},
      {"the flags' change test keeps the flags read last", On::Sys, "tbl_sys_flags", "SystemFlagsChanged",
       [] {
         SystemFlags.BlockESSLogin = true;
         RefreshSystemFlags();
         return SystemFlags.BlockESSLogin;
       }},
      {"the seeding's insert of the options", On::Data, "tbl_options", "InsertGlobalOptions",
       [] {
         tGlobalOptions options;
         options.Clear();
         return !InsertGlobalOptions(options, 1);
       }},
      {"the application rights fail closed", On::Sys, "tbl_sys_user_rechte", "LoadAppRechte",
       [] {
         tBenutzer user;
         user.Clear();
         user.RecNo = 5;
         user.AppRechte = 7;
         return !LoadAppRechte(user, 10) && user.AppRechte == 0;
       }},
      {"the period close reads as none", On::Data, "tbl_mar", "ReadMitAbschlussByBis",
       [] {
         tMitAbschlussAusw close;
         return !ReadMitAbschlussByBis(1, kDay, close);
       }},
      {"a resource's state reads as unknown", On::Data, "tbl_zeit_ress", "OpenRessBuchungen",
       [] { return GetRessStatus(1, kDay) == 0; }},
  };
  return sites;
}

const std::vector<Site>& LetThroughSites() {
  static const std::vector<Site> sites = {
      {"the flags row's reader", On::Sys, "tbl_sys_flags", nullptr,
       [] {
         tSystemFlags flags;
         return ReadSystemFlags(flags, 1);
       }},
      {"the options by client", On::Data, "tbl_options", nullptr,
       [] {
         tGlobalOptions options;
         return ReadGlobalOptionsByMandant(options, 1);
       }},
      {"the basic settings by client", On::Sys, "tbl_sys_settings", nullptr,
       [] {
         tBasicSettings settings;
         return ReadBasicSettingsByMandant(settings, 1);
       }},
      {"the client look-up", On::Data, "tbl_mandant", nullptr, [] { return GetMandantRecNoByNummer(1) != 0; }},
      // The roll-up reads its nodes so: it stops and answers false rather
      // than write a parent without the child it could not read.
      {"an order node's reader", On::Data, "tbl_proj_level", nullptr,
       [] {
         tProject_BDE node;
         return ReadProject(node, 1);
       }},
  };
  return sites;
}

TEST_P(ErrorSitesTest, KeptAnswersByItsResultWithOneLine) {
  for (const Site& site : KeptSites()) {
    SCOPED_TRACE(site.name);
    Break(site);
    bool answered = false;
    EXPECT_NO_THROW(answered = site.call());
    EXPECT_TRUE(answered);
    const std::vector<std::string> lines = TracesWith(std::string(site.logged) + " failed: ");
    ASSERT_EQ(lines.size(), 1u) << (traces.empty() ? std::string("no line") : traces.front());
    EXPECT_NE(lines.front().find(site.table), std::string::npos) << lines.front();
  }
}

TEST_P(ErrorSitesTest, LetThroughReachesTheCaller) {
  for (const Site& site : LetThroughSites()) {
    SCOPED_TRACE(site.name);
    Break(site);
    EXPECT_THROW(site.call(), db::DbError);
    EXPECT_TRUE(TracesWith(" failed: ").empty()) << traces.front();
  }
}

KALVEX_INSTANTIATE_DB_TEST(ErrorSitesTest);

}  // namespace
}  // namespace kalvex::testing
