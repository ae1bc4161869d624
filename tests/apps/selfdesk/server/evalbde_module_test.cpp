// "/evalbde" through a real server on a free port and the cpp-httplib client,
// on both engines, over the data database as the schema makes it (with the
// order tree's triggers and functions):
//
//   root
//   +- T "Kunde Nord" (level 1)
//   |  +- X "Auftrag 4711" (level 2, key "X-1")
//   |     +- N "Fräsen" (level 3, key "4711-10")
//   |     +- C "Altlos" (level 3, closed)
//   +- B "Kunde Süd" (level 1)
//      +- B1 "Auftrag 815" (level 2)
//
//   employees 1001 Huber and 1002 Maier; resources "Presse" (number "17",
//   needs an operator) and "Bohrwerk" (number "A-17"); template "Vorlage".
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "apps/selfdesk/server/ess_server.h"
#include "apps/selfdesk/server/evalbde_module.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "model/settings/settings_bde.h"
#include "platform/db/query.h"
#include "platform/http/remote_values.h"
#include "schema/parts.h"
#include "tests/support/schema_tables.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/test_values.h"

namespace kalvex::selfdesk {
namespace {

using http::Json;
using report::testing::PdfFromBase64;
using report::testing::PdfPageTexts;
using testing::Answer;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test runs with its own server, tables and order tree. SetUp fills the data database and
// starts the server, the tests call it by HTTP, and then read the tables directly to see what a
// call wrote.
class EvalBdeModuleTest : public testing::ServerDbTest {
 protected:
  static void CreateStartTables(testing::TestDatabases& dbs) {
    CreateServerTables(dbs);
    testing::CreatePartTables(dbs.data, schema::DatabaseId::Data);
  }

  void SetUp() override {
    StartWithTables(&CreateStartTables);
    ServerDbTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here
    // again before anything is written or started.
    if (IsSkipped()) return;
    testing::Insert(Sys(), "tbl_sys_flags", {});
    // The settings are one global object that the server in this process reads too. The tests
    // change fields freely and undo nothing, so the saved copy is what keeps a change from
    // reaching the next test.
    savedBde_ = GlobalSettings_BDE;
    GlobalSettings_BDE.Clear();

    huber_ = Insert("tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}, {"Vorname", "Anna"}});
    maier_ = Insert("tbl_mit", {{"PersNr", "1002"}, {"Nachname", "Maier"}, {"Vorname", "Bernd"}});
    // Filled from index 1 so that the index is the level's number. level_[0] stays 0, the value
    // the root carries as its EbeneID.
    for (int i = 1; i <= 3; ++i)
      level_[i] = Insert("tbl_stamm_ebene", {{"Nummer", i}, {"Bezeichnung", "Ebene " + std::to_string(i)}});
    // The root starts as an empty nested set, 1 to 2. Node() gives no Set_LFT or Set_RGT for the
    // orders below it; those numbers are left to the database.
    root_ = Insert("tbl_proj_level", {{"Nummer", "0"}, {"Bezeichnung", "<Alle Projekte>"}, {"EbeneID", 0},
                                      {"Set_LFT", 1}, {"Set_RGT", 2}});
    // Parents come before their children, since each call needs the RecNo of its owner. The rising
    // OPos among siblings gives the order in which the tree lists are expected below.
    t_ = Node("T", "Kunde Nord", 1, root_, 1);
    x_ = Node("X", "Auftrag 4711", 2, t_, 1, 0, "X-1");
    n_ = Node("N", "Fräsen", 3, x_, 1, 0, "4711-10");
    // Status 8 makes this the closed order: the tree lists must leave it out, while a booking on
    // it is still accepted.
    c_ = Node("C", "Altlos", 3, x_, 2, 8);
    b_ = Node("B", "Kunde Süd", 1, root_, 2);
    b1_ = Node("B1", "Auftrag 815", 2, b_, 1);
    presse_ = Insert("tbl_stamm_ress", {{"Nummer", "17"}, {"Bezeichnung", "Presse"}, {"NeedsOperator", true}});
    bohrwerk_ = Insert("tbl_stamm_ress", {{"Nummer", "A-17"}, {"Bezeichnung", "Bohrwerk"}});
    vorlage_ = Insert("tbl_proj_template", {{"Nummer", "5"}, {"Bezeichnung", "Vorlage"}});

    server_.AddModule(bde_.Module());
    server_.AddModule(pze_.Module());  // for the two modules painting at once
    // The modules are added before the start. The returned folder belongs to this test and is
    // removed in TearDown.
    folder_ = testing::StartOnFreePort(server_, "evalbde");
    ASSERT_TRUE(server_.Listening());
  }

  void TearDown() override {
    // After a skip nothing was saved or started. Restoring then would overwrite the global
    // settings with a default object.
    if (!IsSkipped()) {
      // The server stops first, so that no call is still running while its folder goes and the
      // settings change back.
      server_.StopServer();
      std::filesystem::remove_all(folder_);
      GlobalSettings_BDE = savedBde_;
    }
    ServerDbTest::TearDown();
  }

  // Adds an order below owner and returns its RecNo. The level is given by number, but EbeneID
  // stores the RecNo of the level's row, hence the look-up in level_. Status 0 is an open order.
  std::int32_t Node(const std::string& nummer, const std::string& name, int level, std::int32_t owner, int opos,
                    int status = 0, const std::string& key = "") {
    // The key is unique among the orders.
    return Insert("tbl_proj_level", {{"Nummer", nummer}, {"Bezeichnung", name}, {"EbeneID", level_[level]},
                                     {"OwnerID", owner}, {"OPos", opos}, {"Status", status},
                                     {"ForeignKey", key.empty() ? "K-" + nummer : key}});
  }

  // Posts the parameters as JSON to module/function and waits for the answer, so a test may change
  // settings or tables between two calls.
  Answer Call(const std::string& function, const Json& params, const std::string& module = "/evalbde") {
    return testing::Post(server_, module + "/" + function, params.dump());
  }

  // The named columns of the table's rows by RecNo, each row joined by "|".
  std::vector<std::string> Rows(const std::string& table, const std::vector<std::string>& columns) {
    db::Query q(Data());
    std::string list;
    for (const std::string& c : columns) list += (list.empty() ? "" : ",") + c;
    q.Add("SELECT " + list + " FROM " + table + " ORDER BY RecNo");
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
      std::string row;
      for (const std::string& c : columns) row += (row.empty() ? "" : "|") + q.AsString(c);
      rows.push_back(row);
    }
    return rows;
  }

  std::int32_t Status(std::int32_t recNo) {
    db::Query q(Data());
    q.Add("SELECT Status FROM tbl_proj_level WHERE RecNo = :r");
    q.ParamByName("r") = recNo;
    q.Open();
    return q.AsInt("Status");
  }

  // Keeps the order of the answer, so comparing with a list of RecNos checks the sorting as well
  // as the selection.
  std::vector<std::int32_t> RecNos(const Json& ds) {
    std::vector<std::int32_t> ids;
    for (const Json& row : ds) ids.push_back(row["RecNo"]);
    return ids;
  }

  std::int32_t huber_ = 0, maier_ = 0;
  // The RecNos of the level rows, by level number.
  std::int32_t level_[4] = {};
  std::int32_t root_ = 0, t_ = 0, x_ = 0, n_ = 0, c_ = 0, b_ = 0, b1_ = 0;
  std::int32_t presse_ = 0, bohrwerk_ = 0, vorlage_ = 0;
  tGlobalSettings_BDE savedBde_;
  Tdm_ESS_S_Func_BDE bde_;
  Tdm_ESS_S_Func_PZE pze_;
  // Declared after the modules, so it is destroyed before them.
  Tdm_ESS_Server server_;
  std::filesystem::path folder_;
};

using Ids = std::vector<std::int32_t>;

TEST_P(EvalBdeModuleTest, StoresBookTheOrderAndAnswerTheBooking) {
  // One call with a resource makes two bookings, one for the employee and one for the resource,
  // both on order n_. The two texts in SL become one description joined by a line break.
  const Answer stored = Call("bdestore", {{"SL", {"Zeile 1", "Zeile 2"}}, {"RID", bohrwerk_}, {"QtG", 3.5},
                                          {"QtB", 1}, {"QtR", 0.5}, {"PNr", "1001"}, {"AID", n_}, {"Kind", 65}});
  ASSERT_EQ(stored.status, 200);
  EXPECT_EQ(stored.body["Res"], 0) << stored.text;
  EXPECT_EQ(stored.body["PNr"], "1001");
  EXPECT_EQ(stored.body["TRex"]["Kind"], 65);
  const auto dt = http::ParseDateTimeText(stored.body["TRex"]["DT"].get<std::string>());
  ASSERT_TRUE(dt.has_value());
  // Date values count in days, so the limit of one minute is written as 60 times the fraction for
  // a second.
  EXPECT_LT(std::abs(*dt - Now()), 60 * kOneSecond);
  // The raw text is parsed again with the type that keeps the order of the members. A plain Json
  // sorts its keys and would put "PNr" before "Res" whatever the server sent.
  EXPECT_EQ(http::OrderedJson::parse(stored.text).begin().key(), "Res");

  // Without CombinedSetTarget the quantities go with the employee's booking.
  EXPECT_EQ(Rows("tbl_zeit_bde", {"MitID", "ProjID", "EbeneID", "Art", "Herkunft", "Org_Art", "QtyGood", "QtyBad",
                                  "QtyRedo", "Beschreibung"}),
            (std::vector<std::string>{std::to_string(huber_) + "|" + std::to_string(n_) + "|" +
                                      std::to_string(level_[3]) + "|65|14|65|3.5|1|0.5|Zeile 1\nZeile 2"}));
  // The resource's row shows QtyGood 0 although the call sent 3.5: the quantities are booked once,
  // not on both rows.
  EXPECT_EQ(Rows("tbl_zeit_ress", {"RessID", "ProjID", "Art", "Herkunft", "QtyGood"}),
            (std::vector<std::string>{std::to_string(bohrwerk_) + "|" + std::to_string(n_) + "|65|14|0"}));
  // The order began with status 0, so the 2 can only come from the booking.
  EXPECT_EQ(Status(n_), 2);  // the follow-up ran

  // "projstore" carries no quantities and ignores TID; a closed order stays
  // bookable.
  const Answer proj = Call("projstore", {{"TID", 99}, {"QtG", 7}, {"PNr", "1002"}, {"AID", c_}, {"Kind", 69}});
  EXPECT_EQ(proj.body["Res"], 0) << proj.text;
  EXPECT_EQ(proj.body["TRex"]["Kind"], 69);
  // The 7 sent as QtG is not stored, and without SL the description is empty, which leaves the "|"
  // at the end.
  EXPECT_EQ(Rows("tbl_zeit_bde", {"MitID", "ProjID", "QtyGood", "Beschreibung"}).back(),
            std::to_string(maier_) + "|" + std::to_string(c_) + "|0|");
  // Still the one row from "bdestore": "projstore" added no resource booking.
  EXPECT_EQ(Count("tbl_zeit_ress"), 1);
}

// The same call with QtG 4 runs under three settings: 0 puts the 4 on the employee's row, 1 on the
// resource's row, and 2 on neither. Both rows are written in all three cases.
TEST_P(EvalBdeModuleTest, CombinedSetTargetDecidesWhichBookingCarriesTheQuantities) {
  struct Case {
    std::int32_t combined;
    std::int32_t order;  // one each: two bookings of one order in one second are the same booking
    const char* production;
    const char* resource;
  };
  for (const Case& c : {Case{0, n_, "4", "0"}, Case{1, x_, "0", "4"}, Case{2, t_, "0", "0"}}) {
    SCOPED_TRACE(c.combined);
    GlobalSettings_BDE.CombinedSetTarget = c.combined;
    const Answer a =
        Call("bdestore", {{"RID", bohrwerk_}, {"QtG", 4}, {"PNr", "1001"}, {"AID", c.order}, {"Kind", 72}});
    EXPECT_EQ(a.body["Res"], 0) << a.text;
    // back() is the row of this round, as both tables grow by one with each call.
    EXPECT_EQ(Rows("tbl_zeit_bde", {"QtyGood"}).back(), c.production);
    EXPECT_EQ(Rows("tbl_zeit_ress", {"QtyGood"}).back(), c.resource);
  }
}

// The same booking again (same owner, order and second) is a duplicate. Rows
// for every second of the next half minute make the server's booking one.
TEST_P(EvalBdeModuleTest, TheLastInsertDecidesAndEachKeepsItsFollowUp) {
  // Writes 30 rows straight into the table, one for each second from now on, with date and time
  // split as the table stores them. The call that follows must reach the server within these 30
  // seconds. The rows have kind 72 and the calls book 65, so the kind does not keep two bookings
  // apart.
  auto occupy = [this](const char* table, const char* owner, std::int32_t ownerID, std::int32_t order) {
    const std::int64_t start = DateTimeToMSecs(Now()) / 1000;
    for (std::int64_t s = start; s < start + 30; ++s) {
      const TDateTime at = MSecsToDateTime(s * 1000);
      Insert(table, {{owner, ownerID}, {"ProjID", order}, {"Datum", Value::Date(DateOf(at))},
                     {"Zeit", Value::Time(TimeOf(at))}, {"Art", 72}});
    }
  };
  // Taken after occupy(), so its 30 rows are already in the numbers compared with.
  auto counts = [this] { return std::make_pair(Count("tbl_zeit_bde"), Count("tbl_zeit_ress")); };

  // The employee's booking is a duplicate, the resource's is stored: 0.
  occupy("tbl_zeit_bde", "MitID", huber_, n_);
  auto before = counts();
  EXPECT_EQ(Call("bdestore", {{"RID", bohrwerk_}, {"PNr", "1001"}, {"AID", n_}, {"Kind", 65}}).body["Res"], 0);
  EXPECT_EQ(counts(), std::make_pair(before.first, before.second + 1));
  EXPECT_EQ(Status(n_), 2);  // by the resource booking's follow-up

  // The employee's booking is stored, the resource's a duplicate: 6, and
  // the stored booking stays with its follow-up.
  occupy("tbl_zeit_ress", "RessID", bohrwerk_, x_);
  // A different order from the first half, so the employee's booking meets none of the rows made
  // for n_ and only the resource's is a duplicate.
  before = counts();
  EXPECT_EQ(Call("bdestore", {{"RID", bohrwerk_}, {"PNr", "1001"}, {"AID", x_}, {"Kind", 65}}).text,
            R"({"Res":6})");
  // There is no rollback across the two bookings: a client that gets 6 may still have one of them
  // stored.
  EXPECT_EQ(counts(), std::make_pair(before.first + 1, before.second));
  EXPECT_EQ(Status(x_), 2);
}

// The codes depend on what is wrong: an order of 0 or below answers 4 like an unknown employee,
// while a positive order that does not exist answers 7. A negative resource is refused as unknown,
// not taken as "no resource".
TEST_P(EvalBdeModuleTest, RefusedBookingsAnswerOnlyResAndWriteNothing) {
  struct Case {
    const char* what;
    const char* function;
    Json params;
    int res;
  };
  const Case cases[] = {
      {"unknown employee", "bdestore", {{"PNr", "9999"}, {"AID", n_}, {"Kind", 65}}, 4},
      {"unknown employee", "projstore", {{"PNr", "9999"}, {"AID", n_}, {"Kind", 65}}, 4},
      {"order 0", "bdestore", {{"PNr", "1001"}, {"AID", 0}, {"Kind", 65}}, 4},
      {"order 0", "projstore", {{"PNr", "1001"}, {"AID", 0}, {"Kind", 65}}, 4},
      {"negative order", "bdestore", {{"PNr", "1001"}, {"AID", -3}, {"Kind", 65}}, 4},
      {"unknown order", "bdestore", {{"PNr", "1001"}, {"AID", 9999}, {"Kind", 65}}, 7},
      {"unknown order", "projstore", {{"PNr", "1001"}, {"AID", 9999}, {"Kind", 65}}, 7},
      {"unknown resource", "bdestore", {{"PNr", "1001"}, {"AID", n_}, {"RID", 9999}, {"Kind", 65}}, 7},
      {"negative resource", "bdestore", {{"PNr", "1001"}, {"AID", n_}, {"RID", -1}, {"QtG", 2}, {"Kind", 65}}, 7},
      {"unknown kind", "bdestore", {{"PNr", "1001"}, {"AID", n_}, {"Kind", 66}}, 6},
      {"unknown kind", "projstore", {{"PNr", "1001"}, {"AID", n_}, {"Kind", 66}}, 6},
      {"unknown kind with a resource", "bdestore", {{"PNr", "1001"}, {"AID", n_}, {"RID", bohrwerk_}, {"Kind", 66}}, 6},
      {"M on a resource that needs an operator", "bdestore",
       {{"PNr", "1001"}, {"AID", n_}, {"RID", presse_}, {"Kind", 77}}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + ": " + c.what);
    const Answer a = Call(c.function, c.params);
    EXPECT_EQ(a.status, 200);
    // The whole text is compared, so a refusal that also carried "PNr" or "TRex" would fail.
    EXPECT_EQ(a.text, R"({"Res":)" + std::to_string(c.res) + "}");
  }
  // The cases with a bad resource leave no employee booking either, unlike a resource booking that
  // fails as a duplicate.
  EXPECT_EQ(Count("tbl_zeit_bde"), 0);
  EXPECT_EQ(Count("tbl_zeit_ress"), 0);
  EXPECT_EQ(Count("tbl_to_report"), 0);
  EXPECT_EQ(Status(n_), 0);

  // "M" on a resource without an operator is an ordinary booking.
  EXPECT_EQ(Call("bdestore", {{"PNr", "1001"}, {"AID", n_}, {"RID", bohrwerk_}, {"Kind", 77}}).body["Res"], 0);

  // What the codec refuses never reaches the module.
  EXPECT_EQ(Call("bdestore", {{"SL", {"a", 1}}, {"PNr", "1001"}, {"AID", n_}, {"Kind", 65}}).status, 400);
  // Kind is missing here, and a missing parameter ends in status 400 instead of a "Res" code.
  EXPECT_EQ(Call("projstore", {{"PNr", "1001"}, {"AID", n_}}).status, 400);
  // The one row is the accepted "M" booking; the two calls with status 400 added nothing.
  EXPECT_EQ(Count("tbl_zeit_bde"), 1);
}

TEST_P(EvalBdeModuleTest, LastBookingsNewestFirstWithTheOrdersNames) {
  // Books directly into the table at a full hour in March 2026 and returns the RecNo. The rows are
  // inserted out of time order, so the answer's order cannot come from RecNo alone.
  auto book = [this](std::int32_t mit, std::int32_t order, int day, int hour, const char* text = "") {
    return Insert("tbl_zeit_bde", {{"MitID", mit}, {"ProjID", order}, {"Datum", testing::DateValue(day, 3, 2026)},
                                   {"Zeit", testing::TimeValue(hour, 0)}, {"Art", 65}, {"QtyGood", 2.5},
                                   {"Beschreibung", text}});
  };
  book(huber_, n_, 1, 8);
  const std::int32_t second = book(huber_, n_, 2, 8);
  const std::int32_t newest = book(huber_, x_, 9, 7, "neu");
  const std::int32_t sameSecondFirst = book(huber_, b1_, 5, 12);
  const std::int32_t sameSecondLast = book(huber_, b_, 5, 12);
  const std::int32_t earlierDayLaterHour = book(huber_, n_, 4, 23);
  book(maier_, n_, 10, 8);  // another employee's

  const Answer a = Call("bdelastdata", {{"PNr", "1001"}});
  ASSERT_EQ(a.body["Res"], 0) << a.text;
  // Huber has six bookings and five come back; the oldest, of 1 March, is cut off. Within the same
  // second the higher RecNo comes first, and 4 March 23:00 stays behind 5 March 12:00, so the day
  // counts before the hour.
  EXPECT_EQ(RecNos(a.body["DS"]), (Ids{newest, sameSecondLast, sameSecondFirst, earlierDayLaterHour, second}));
  const http::OrderedJson first = http::OrderedJson::parse(a.text)["DS"][0];
  // Compares the members' order and number format too. Date and time arrive as one value, the
  // barcode is the order's ForeignKey, and the name is the path from below the root.
  EXPECT_EQ(first.dump(), R"({"RecNo":)" + std::to_string(newest) + R"(,"MitID":)" + std::to_string(huber_) +
                              R"(,"DatumZeit":"2026-03-09T07:00:00","Art":65,"ProjID":)" + std::to_string(x_) +
                              R"(,"ProjBez":"Kunde Nord // Auftrag 4711","Barcode":"X-1","QtyGood":2.5,)"
                              R"("QtyBad":0.0,"QtyRedo":0.0,"Komment":"neu"})");

  EXPECT_EQ(Call("bdelastdata", {{"PNr", "9999"}}).text, R"({"Res":4})");
}

TEST_P(EvalBdeModuleTest, OrderTreeTravelsOnlyWhenItChanged) {
  // Without CurrentDT the client has no tree yet, so the answer must carry it.
  const Answer all = Call("bdeaufdata", Json::object());
  ASSERT_EQ(all.body["Res"], 0) << all.text;
  ASSERT_EQ(all.body["HasChanged"], true);
  // Three levels: only orders with a parent and a grandparent below the root.
  EXPECT_EQ(RecNos(all.body["DS"]), (Ids{n_}));
  const Json& row = all.body["DS"][0];
  EXPECT_EQ(row["Nummer"], "N");
  EXPECT_EQ(row["Bezeichnung"], "Fräsen");
  EXPECT_EQ(row["OwnerID"], x_);
  EXPECT_EQ(row["ForeignKey"], "4711-10");
  EXPECT_EQ(row["own1Bez"], "X / Auftrag 4711");
  EXPECT_EQ(row["own2Bez"], "T / Kunde Nord");
  // Node() set neither number, so this also shows that the database numbered the tree.
  EXPECT_LT(row["Set_LFT"].get<int>(), row["Set_RGT"].get<int>());

  // The client sends back what it got: nothing travels.
  const std::string newDT = all.body["NewDT"];
  EXPECT_EQ(Call("bdeaufdata", {{"CurrentDT", newDT}}).text,
            R"({"Res":0,"HasChanged":false,"NewDT":")" + newDT + R"("})");
  // A client a second behind gets the tree again.
  const std::string before = http::FormatDateTimeText(*http::ParseDateTimeText(newDT) - kOneSecond);
  // NewDT is the stamp of the tree, not the time of the call: it is the same again for an older
  // client.
  EXPECT_EQ(Call("bdeaufdata", {{"CurrentDT", before}}).body["NewDT"], newDT);

  // Booking directly on any open order: everything but the root and the
  // closed order, in tree order, with empty parents as " / ".
  GlobalSettings_BDE.DirektBuchOK = true;
  // The older stamp is sent so that the list travels and can be compared.
  const Answer direct = Call("bdeaufdata", {{"CurrentDT", before}});
  EXPECT_EQ(RecNos(direct.body["DS"]), (Ids{t_, x_, n_, b_, b1_}));
  // The parent of t_ and the grandparent of x_ are both the root, whose own name is not shown.
  EXPECT_EQ(direct.body["DS"][0]["own1Bez"], " / ");
  EXPECT_EQ(direct.body["DS"][1]["own2Bez"], " / ");

  // Two levels: orders with a parent below the root. Dropping level 3 drops
  // its orders with it.
  GlobalSettings_BDE.DirektBuchOK = false;
  Data().ExecSQL("DELETE FROM tbl_stamm_ebene WHERE Nummer = 3");
  EXPECT_EQ(RecNos(Call("bdeaufdata", {{"CurrentDT", before}}).body["DS"]), (Ids{x_, b1_}));
}

TEST_P(EvalBdeModuleTest, OrderTreeThatCannotBeReadKeepsTheClientsTree) {
  // Only a column is renamed, so the table still exists and it is the read of the tree that fails.
  Data().ExecSQL("ALTER TABLE tbl_proj_level RENAME COLUMN ForeignKey TO ForeignKey2");
  // The client gets its own stamp back with HasChanged false. It keeps its tree, and because the
  // stamp is not moved on, its next call asks for the same change again.
  EXPECT_EQ(Call("bdeaufdata", {{"CurrentDT", "2020-01-01T10:00:00"}}).text,
            R"({"Res":0,"HasChanged":false,"NewDT":"2020-01-01T10:00:00"})");
}

TEST_P(EvalBdeModuleTest, LongTextsLevelNamesAndLists) {
  EXPECT_EQ(Call("bdeauflong", {{"AID", n_}}).text, R"({"Res":0,"ALong":"Kunde Nord // Auftrag 4711 // Fräsen"})");
  EXPECT_EQ(Call("bdeprojlong", {{"PID", b1_}}).text, R"({"Res":0,"PLong":"Kunde Süd // Auftrag 815"})");
  EXPECT_EQ(Call("bdeauflong", {{"AID", 9999}}).text, R"({"Res":5})");
  EXPECT_EQ(Call("bdeprojlong", {{"PID", 9999}}).text, R"({"Res":5})");

  // The settings count from 0, but the answer puts null in front, so that a client can use the
  // level number as index: "Auftrag" is level 2 and stands at index 2.
  GlobalSettings_BDE.EbeneBezeichnung = {"Projekt", "Auftrag", "Arbeitsgang"};
  GlobalSettings_BDE.EbeneBezPlural = {"Projekte", "Aufträge", "Arbeitsgänge"};
  GlobalSettings_BDE.EbeneKurz = {"P", "A", "AG"};
  const std::string levels = R"({"Res":0,"Einz":[null,"Projekt","Auftrag","Arbeitsgang"],)"
                             R"("Mehrz":[null,"Projekte","Aufträge","Arbeitsgänge"],"Kurz":[null,"P","A","AG"]})";
  EXPECT_EQ(Call("eblist", Json::object()).text, levels);

  // By name; a number that is not one counts 0.
  EXPECT_EQ(Call("bderessdata", Json::object()).text,
            R"({"Res":0,"DS":[{"RecNo":)" + std::to_string(bohrwerk_) + R"(,"Nummer":0,"Bezeichnung":"Bohrwerk"},)" +
                R"({"RecNo":)" + std::to_string(presse_) + R"(,"Nummer":17,"Bezeichnung":"Presse"}]})");
  EXPECT_EQ(Call("bdetempldata", Json::object()).text,
            R"({"Res":0,"DS":[{"RecNo":)" + std::to_string(vorlage_) + R"(,"Nummer":5,"Bezeichnung":"Vorlage"}]})");

  // Without a database the lists answer an empty record; the level names
  // need none.
  Get_dm_Common().mainSessionPool.SetActive(false);
  for (const char* list : {"bdeaufdata", "bderessdata", "bdetempldata"})
    EXPECT_EQ(Call(list, Json::object()).text, "{}") << list;
  EXPECT_EQ(Call("bdelastdata", {{"PNr", "1001"}}).text, "{}");
  EXPECT_EQ(Call("eblist", Json::object()).text, levels);
  // Calls that look up one record answer as if it did not exist: 5 for the order, 4 for the
  // employee. A client cannot tell these from a wrong number.
  EXPECT_EQ(Call("bdeauflong", {{"AID", n_}}).text, R"({"Res":5})");
  EXPECT_EQ(Call("bdestore", {{"PNr", "1001"}, {"AID", n_}, {"Kind", 65}}).text, R"({"Res":4})");
  EXPECT_EQ(Call("bdemitjour", {{"Von", "2026-03-01T00:00:00"}, {"Bis", "2026-03-31T00:00:00"}, {"PNr", "1001"}}).text,
            R"({"Res":4,"Rep":""})");
}

// Adds one evaluated period of Huber on order n_, so that the printed evaluation has a line to
// show.
class EvalBdeReportTest : public EvalBdeModuleTest {
 protected:
  void SetUp() override {
    EvalBdeModuleTest::SetUp();
    if (IsSkipped()) return;
    const double day = tObDate(2, 3, 2026).GetDateTime();
    // Times are fractions of a day, so 8 / 24.0 is 08:00. The divisor must be a double, as 8 / 24
    // would be 0. Dauer gives the same two hours in hours.
    Insert("tbl_erg_bde", {{"ProjID", n_}, {"MitID", huber_}, {"Von", Value::DateTime(day + 8 / 24.0)},
                           {"Bis", Value::DateTime(day + 10 / 24.0)}, {"Dauer", 2.0}, {"VonArt", 75}});
  }
  // The default range is March 2026, which contains the period inserted for 2 March.
  Answer Journal(const std::string& pnr, const std::string& von = "2026-03-01T00:00:00",
                 const std::string& bis = "2026-03-31T00:00:00") {
    return Call("bdemitjour", {{"Von", von}, {"Bis", bis}, {"PNr", pnr}});
  }
};

TEST_P(EvalBdeReportTest, ProductionEvaluationAsPdf) {
  const Answer a = Journal("1001");
  // Only the start of the answer is printed on failure, since "Rep" holds a whole PDF as base64.
  ASSERT_EQ(a.body["Res"], 0) << a.text.substr(0, 200);
  EXPECT_EQ(a.body["PNr"], "1001");
  const std::string pdf = PdfFromBase64(a.body["Rep"]);
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  const std::string text = PdfPageTexts(pdf).front();
  EXPECT_TRUE(Contains(text, "Auswertung Mitarbeiter / Ressourcen")) << text;
  EXPECT_TRUE(Contains(text, "Huber, Anna")) << text;
  EXPECT_TRUE(Contains(text, "Fräsen")) << text;  // the employee's orders were selected

  EXPECT_EQ(Journal("9999").text, R"({"Res":4,"Rep":""})");
  // 401 days are refused, 400 are not.
  EXPECT_EQ(Journal("1001", "2025-01-01T00:00:00", "2026-02-05T00:00:00").text, R"({"Res":7,"Rep":""})");
  // Both end days count: 2025 has 365 days, and 4 February is the 35th day of 2026, which makes
  // 400. The range ends before the only period, so an evaluation without data also answers 0.
  EXPECT_EQ(Journal("1001", "2025-01-01T00:00:00", "2026-02-04T00:00:00").body["Res"], 0);
}

TEST_P(EvalBdeReportTest, TwoEvaluationsAtOnceBothArrive) {
  Answer a, b;
  // Each thread writes only its own answer, and the checks wait until both have joined.
  std::thread ta([&] { a = Journal("1001"); });
  std::thread tb([&] { b = Journal("1001"); });
  ta.join();
  tb.join();
  for (const Answer* answer : {&a, &b}) {
    ASSERT_EQ(answer->body["Res"], 0);
    const std::string text = PdfPageTexts(PdfFromBase64(answer->body["Rep"])).front();
    EXPECT_TRUE(Contains(text, "Fräsen")) << text;
  }
}

// Each module paints under its own lock, so the attendance journal and the
// production evaluation are painted at the same time.
TEST_P(EvalBdeReportTest, AttendanceJournalAndProductionEvaluationAtOnce) {
  Answer journal, production;
  std::thread other([&] {
    journal = Call("journal", {{"Von", "2026-03-01T00:00:00"}, {"Bis", "2026-03-31T00:00:00"}, {"PNr", "1001"}},
                   "/evalpze");
  });
  production = Journal("1001");
  // Joined before the first ASSERT: a failing ASSERT leaves the function, and destroying a thread
  // not yet joined ends the whole program.
  other.join();
  ASSERT_EQ(journal.body["Res"], 0) << journal.text.substr(0, 200);
  ASSERT_EQ(production.body["Res"], 0) << production.text.substr(0, 200);
  EXPECT_EQ(PdfFromBase64(journal.body["Rep"]).substr(0, 5), "%PDF-");
  const std::string text = PdfPageTexts(PdfFromBase64(production.body["Rep"])).front();
  EXPECT_TRUE(Contains(text, "Fräsen")) << text;
}

TEST_P(EvalBdeReportTest, JournalBlockedAfterStartAnswersThirteen) {
  // A first call succeeds before the flag is set, so the 13 below shows that the flag is read
  // while the server runs and not only at its start.
  EXPECT_EQ(Journal("1001").body["Res"], 0);
  SetFlag("BlockESSJournal", true);
  EXPECT_EQ(Journal("1001").text, R"({"Res":13,"Rep":""})");
  // Without the block this number would answer 4.
  EXPECT_EQ(Journal("9999").text, R"({"Res":13,"Rep":""})");  // before the employee is looked at
  // Only the journal is blocked.
  EXPECT_EQ(Call("bdeauflong", {{"AID", n_}}).body["Res"], 0);
}

// Each suite needs its own line. EvalBdeReportTest inherits the fixture, not the tests written for
// EvalBdeModuleTest, so those do not run twice.
KALVEX_INSTANTIATE_DB_TEST(EvalBdeModuleTest);
KALVEX_INSTANTIATE_DB_TEST(EvalBdeReportTest);

}  // namespace
}  // namespace kalvex::selfdesk
