// The evaluation's sites that answer a database failure by their result
// (false, an empty list, a row left out): each still answers so, and each
// writes the one throttled line that names it and the engine's error, so a
// roll-up that left a node's actual values incomplete is seen in the log.
// Each row breaks one table for real (drops it) and calls one site.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/production/auftrag_istwerte.h"
#include "engine/production/ergebnis_readers.h"
#include "engine/production/ergebnis_rows.h"
#include "engine/production/proj_liste.h"
#include "engine/production/stundennachweis.h"
#include "model/tree/proj_node_io.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

struct Site {
  const char* name;
  const char* table;   // dropped before the call
  const char* logged;  // the function the line names
  std::function<bool()> call;  // true: the failure answered as the site says
};

class KeptFailureLinesTest : public ProductionDbTest {
 protected:
  void SetUp() override {
    ProductionDbTest::SetUp();
    if (IsSkipped()) return;
    mit = Insert("tbl_mit", {{"Nachname", "M1"}, {"PersNr", "1"}});
    order = Order("A1");
    Select("##projsel", {order});
    FailureByResultThrottle().Reset();
    previousSink_ = SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
  }
  void TearDown() override {
    SetTraceSink(previousSink_);
    FailureByResultThrottle().Reset();
    ProductionDbTest::TearDown();
  }

  std::int32_t mit = 0, order = 0;
  std::vector<std::string> traces;

 private:
  TraceSink previousSink_;
};

TEST_P(KeptFailureLinesTest, EachSiteAnswersByItsResultWithOneLine) {
  const TDateTime moment = DateTimeValue(11, 6, 2024, 9).AsDateTime();
  // Rows that break the same table follow each other; the order tree goes last.
  const std::vector<Site> sites = {
      {"the roll-up's sum of a node's results", "tbl_erg_bde", "SumErgebnisseOfProject",
       [&] {
         tProject_BDE node;
         return !SumErgebnisseOfProject(node, order);
       }},
      {"an employee's orders at a moment", "tbl_erg_bde", "GetMitProjByZeitpunkt",
       [&] {
         std::vector<std::string> list;
         return !GetMitProjByZeitpunkt(mit, &list, nullptr, moment) && list.empty();
       }},
      {"every employee's orders at a moment", "tbl_erg_bde", "GetAllMitProjByZeitpunkt",
       [&] {
         std::map<std::int32_t, std::vector<std::string>> byMit{{mit, {"stale"}}};
         return !GetAllMitProjByZeitpunkt(&byMit, nullptr, moment) && byMit.empty();
       }},
      {"a result row appended", "tbl_erg_bde", "AppendErgebnisRow",
       [&] {
         db::Query insert(Data());
         SetErgebnisInsertSQL(insert, true);
         return !AppendErgebnisRow(insert, tErgebnisData_BDE{}, order);
       }},
      {"the hour records of an employee", "tbl_stdnachweis", "OpenStundennachweise",
       [&] {
         std::unique_ptr<db::Query> query;
         tObDateRange range;
         range.From = tObDate(1, 6, 2024);
         range.To = tObDate(30, 6, 2024);
         return !OpenStundennachweise(mit, range, query, nullptr) && query == nullptr;
       }},
      {"the selected orders read into the list", "tbl_proj_level", "ReadSelectedOrders",
       [&] {
         tAA_Proj_Liste list;
         list.LoadFromSelection();
         return list.Count() == 0;
       }},
      {"the roll-up of the selected orders", "tbl_proj_level", "CalcAuftragIstwerte",
       [&] { return !CalcAuftragIstwerte(order, false, nullptr, nullptr); }},
  };
  for (const Site& site : sites) {
    SCOPED_TRACE(site.name);
    traces.clear();
    FailureByResultThrottle().Reset();
    Data().ExecSQL(std::string("DROP TABLE IF EXISTS ") + site.table + (IsPg() ? " CASCADE" : ""));
    bool answered = false;
    EXPECT_NO_THROW(answered = site.call());
    EXPECT_TRUE(answered);
    std::vector<std::string> lines;
    for (const std::string& line : traces)
      if (line.starts_with(std::string(site.logged) + " failed: ")) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << (traces.empty() ? std::string("no line") : traces.front());
    EXPECT_NE(lines.front().find(site.table), std::string::npos) << lines.front();
  }
}

KALVEX_INSTANTIATE_DB_TEST(KeptFailureLinesTest);

}  // namespace
}  // namespace kalvex::testing
