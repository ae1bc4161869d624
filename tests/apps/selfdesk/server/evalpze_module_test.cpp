// "/evalpze" through a real server on a free port and the cpp-httplib
// client, on both engines:
//
//   1001 Huber, Anna   supervisor of Maier; a stored journal day with a break
//                      error, two clock bookings, time accounts 1 and 3,
//                      vacation accounts 1 and 2
//   1002 Maier, Bernd  Huber's employee, who files the requests
//   absence reason 1 "Urlaub" (vacation)
#include "apps/selfdesk/server/evalpze_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "apps/selfdesk/server/db_failure_log.h"
#include "apps/selfdesk/server/ess_server.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "model/settings/global_options.h"
#include "platform/db/query.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/apps/selfdesk/trace_capture.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_values.h"

namespace kalvex::selfdesk {
namespace {

using http::Json;
using report::testing::PdfFromBase64;
using testing::Answer;
using testing::DateTimeValue;
using testing::DateValue;
using testing::TimeValue;

// Each test posts JSON to "/evalpze/<function>" on a live server and compares the answer's status,
// text and "Res" code with the rows in the database. SetUp builds the tables, the two employees
// and one worked day before the server starts, and TearDown stops the server before it puts back
// the options the tests share. Refusal tests take the Written() count as their proof that nothing
// was stored; report tests decode the PDF and search its page texts. Later calls in a test often
// depend on rows that earlier ones stored, so their order matters.
class EvalPzeModuleTest : public testing::ServerDbTest {
 protected:
  static void CreateStartTables(testing::TestDatabases& dbs) {
    CreateServerTables(dbs);
    testing::CreateSchemaTables(
        dbs.data, {"tbl_abt", "tbl_stamm_abrkr", "tbl_erg_tage", "tbl_erg_tage_zeiten", "tbl_erg_tage_zkto",
                   "tbl_erg_tage_werte", "tbl_stamm_zkto", "tbl_lohnart", "tbl_einsatz", "tbl_stamm_location",
                   "tbl_bkal_entry", "tbl_stamm_jobdescr", "tbl_zeit_pze", "tbl_zeit_pze_ess", "tbl_abw_ess",
                   "tbl_ausn_ess", "tbl_ausnahme", "tbl_mit_ukto", "tbl_stamm_ukto"});
  }

  void SetUp() override {
    StartWithTables(&CreateStartTables);
    ServerDbTest::SetUp();
    // A skipped base SetUp leaves no database to fill. TearDown asks the same question, because
    // here no server was started and savedOptions_ was never filled, so restoring it would
    // overwrite GlobalOptions with defaults.
    if (IsSkipped()) return;
    testing::Insert(Sys(), "tbl_sys_flags", {});
    // GlobalOptions is shared by the whole process and one test changes Opt_54, so the old values
    // are kept and every test starts from defaults.
    savedOptions_ = GlobalOptions;
    GlobalOptions = tGlobalOptions{};

    huber_ = Insert("tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}, {"Vorname", "Anna"}, {"DefCalendar", 1}});
    maier_ = Insert("tbl_mit", {{"PersNr", "1002"}, {"Nachname", "Maier"}, {"Vorname", "Bernd"}, {"DefCalendar", 1},
                                {"Vorgesetzter", huber_}});
    Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Art", 0}, {"Bezeichnung", "Urlaub"}, {"Bez_Kurz", "U"}});

    // The day's figures agree with each other: 07:00 to 15:30 is 8.5 hours, less 0.5 of break is
    // 8.0, and against a target of 7.75 that leaves a difference of 0.25. The journal tests search
    // for the error text this day produces.
    const std::int32_t day =
        Insert("tbl_erg_tage", {{"MitID", huber_}, {"MandNr", 1}, {"Datum", DateValue(2, 3, 2026)}, {"h_Gesamt", 8.5},
                                {"h_Pausen_Ist", 0.5}, {"h_Ist_Eff", 8.0}, {"h_Soll_Eff", 7.75}, {"h_Diff", 0.25},
                                {"Nr_Fehlercode", 30}});
    // Start_Kind and Stop_Kind are character codes: 75 is 'K' and 71 is 'G', the same letters the
    // bookings below store and the same numbers the requests send as "Kind".
    Insert("tbl_erg_tage_zeiten",
           {{"DayID", day}, {"Start_Kind", 75}, {"Start_Eff", TimeValue(7, 0)}, {"Start_Org", TimeValue(7, 0)},
            {"Start_Eff_Valid", true}, {"Start_Eff_Dist", 0}, {"Stop_Kind", 71}, {"Stop_Eff", TimeValue(15, 30)},
            {"Stop_Org", TimeValue(15, 30)}, {"Stop_Eff_Valid", true}, {"Stop_Eff_Dist", 0}, {"Stunden", 8.5}});
    // These two rows are the whole of tbl_zeit_pze at the start. Tests that expect Written() to be
    // 2 count them, so another booking here changes those numbers too.
    for (const auto& [hour, art] : {std::pair{7, 'K'}, {15, 'G'}})
      Insert("tbl_zeit_pze", {{"MitID", huber_}, {"Datum", DateValue(2, 3, 2026)}, {"Zeit", TimeValue(hour, 0)},
                              {"Art", static_cast<int>(art)}, {"Herkunft", 1}, {"Org_Datum", DateValue(2, 3, 2026)},
                              {"Org_Zeit", TimeValue(hour, 0)}, {"Org_Art", static_cast<int>(art)}});

    server_.AddModule(pze_.Module());
    folder_ = testing::StartOnFreePort(server_, "evalpze");
    ASSERT_TRUE(server_.Listening());
  }

  void TearDown() override {
    if (!IsSkipped()) {
      // The server stops first, so no call is still running when its folder is deleted, the
      // options change back and the base class takes down the database.
      server_.StopServer();
      std::filesystem::remove_all(folder_);
      GlobalOptions = savedOptions_;
    }
    ServerDbTest::TearDown();
  }

  Answer Call(const std::string& function, const Json& params) {
    return testing::Post(server_, "/evalpze/" + function, params.dump());
  }

  // The PDF of a report answer; empty when the answer carries none.
  static std::string Pdf(const Answer& answer) {
    if (!answer.body.contains("Rep")) return {};
    return PdfFromBase64(answer.body["Rep"].get<std::string>());
  }
  static std::string PdfText(const std::string& pdf) {
    std::string text;
    for (const std::string& page : report::testing::PdfPageTexts(pdf)) text += page;
    return text;
  }

  // Gives the lowest RecNo, or 0 for an empty table. It identifies a row only where the test has
  // put a single one into the table.
  std::int32_t RecNoOf(const std::string& table) {
    db::Query q(Data());
    q.SetSQL("SELECT RecNo FROM " + table + " ORDER BY RecNo");
    q.Open();
    return q.Eof() ? 0 : q.AsInt("RecNo");
  }

  // The dates are passed on as ISO text without a check, so a test can also build a reversed range
  // or one that is too long. Without a third argument the report is Huber's.
  static Json Range(const char* von, const char* bis, const char* pnr = "1001") {
    return {{"Von", von}, {"Bis", bis}, {"PNr", pnr}};
  }

  std::int32_t huber_ = 0, maier_ = 0;
  // Declared before server_ on purpose: members are destroyed in reverse order, so the server goes
  // before the module that was added to it.
  Tdm_ESS_S_Func_PZE pze_;
  Tdm_ESS_Server server_;
  std::filesystem::path folder_;
  tGlobalOptions savedOptions_;
};

// ---- reports ----

TEST_P(EvalPzeModuleTest, ReportsAnswerAPdfAndThePersonnelNumber) {
  struct Case {
    const char* function;
    const char* text;  // a text the employee's report shows
  };
  // Each text proves that the report holds content and not just a heading: the day's error in the
  // journal, a booking in the time list. No roster rows are inserted, so for EinsatzSolo only the
  // employee's name can be looked for.
  for (const Case& c : {Case{"journal", "Pausenlänge nicht plausibel"}, Case{"EinsatzSolo", "Huber, Anna"},
                        Case{"ZeitSolo", "Kommen"}}) {
    SCOPED_TRACE(c.function);
    const Answer a = Call(c.function, Range("2026-03-01T00:00:00", "2026-03-31T00:00:00"));
    ASSERT_EQ(a.status, 200);
    ASSERT_EQ(a.body["Res"], 0);
    // Res, then Rep, then PNr (the wire's order; the parsed body sorts its keys).
    EXPECT_EQ(a.text.rfind(R"({"Res":0,"Rep":")", 0), 0u);
    EXPECT_TRUE(a.text.ends_with(R"(","PNr":"1001"})"));
    const std::string pdf = Pdf(a);
    // rfind from position 0 can match only at the very start, so this checks the PDF signature as
    // a prefix.
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_GE(report::testing::PdfPageCount(pdf), 1);
    // The pages are joined, so a text may stand on whichever page the layout puts it. The range is
    // searched from "om" on, which matches both "Vom" and "vom".
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find(c.text), std::string::npos);
    // The range as German dates and the program's version in the footer.
    EXPECT_NE(text.find("om 01.03.2026 bis 31.03.2026"), std::string::npos);
    EXPECT_NE(text.find(ExeVersion), std::string::npos);
  }
}

TEST_P(EvalPzeModuleTest, ReportRangesAndFlags) {
  struct Case {
    const char* what;
    const char* function;
    Json params;
    int res;
  };
  // Both ends of a range count. From 1 January 2026 to 4 February 2027 is a difference of 399
  // days, so 400 days, the longest range still accepted; the next test goes one day further and
  // gets 7.
  const Case cases[] = {
      // An empty range prints the empty report; the time list has nothing to list.
      {"journal Von after Bis", "journal", Range("2026-03-31T00:00:00", "2026-03-01T00:00:00"), 0},
      {"EinsatzSolo Von after Bis", "EinsatzSolo", Range("2026-03-31T00:00:00", "2026-03-01T00:00:00"), 0},
      {"ZeitSolo Von after Bis", "ZeitSolo", Range("2026-03-31T00:00:00", "2026-03-01T00:00:00"), 5},
      {"ZeitSolo without bookings", "ZeitSolo", Range("2026-04-01T00:00:00", "2026-04-30T00:00:00"), 5},
      {"journal of 400 days", "journal", Range("2026-01-01T00:00:00", "2027-02-04T00:00:00"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = Call(c.function, c.params);
    EXPECT_EQ(a.body["Res"], c.res);
    // "Rep" is present exactly when "Res" is 0, so a client can rely on the code alone.
    EXPECT_EQ(a.body.contains("Rep"), c.res == 0);
  }

  // One flag blocks both the roster and the time list, while the journal has a flag of its own.
  // Each flag is therefore also tried against a report it must leave alone, and after clearing it
  // the journal must print again without a restart.
  SetFlag("BlockESSRoster", true);
  const Json march = Range("2026-03-01T00:00:00", "2026-03-31T00:00:00");
  EXPECT_EQ(Call("EinsatzSolo", march).text, R"({"Res":13})");
  EXPECT_EQ(Call("ZeitSolo", march).text, R"({"Res":13})");
  EXPECT_EQ(Call("journal", march).body["Res"], 0);
  SetFlag("BlockESSRoster", false);
  SetFlag("BlockESSJournal", true);
  EXPECT_EQ(Call("journal", march).text, R"({"Res":13})");
  EXPECT_EQ(Call("ZeitSolo", march).body["Res"], 0);
  SetFlag("BlockESSJournal", false);
  EXPECT_EQ(Call("journal", march).body["Res"], 0);
}

TEST_P(EvalPzeModuleTest, RangesOverFourHundredDaysAreRefusedBeforeAnythingIsRead) {
  // Without a database every worker that reads would answer 4.
  Get_dm_Common().mainSessionPool.SetActive(false);
  // The two calls belong together. The short range answers 4, which proves the database is really
  // away; the range of 401 days still answers 7, so its length is judged before any read.
  for (const char* function : {"journal", "EinsatzSolo", "ZeitSolo"}) {
    SCOPED_TRACE(function);
    EXPECT_EQ(Call(function, Range("2026-01-01T00:00:00", "2027-02-05T00:00:00")).text, R"({"Res":7})");
    EXPECT_EQ(Call(function, Range("2026-01-01T00:00:00", "2026-01-31T00:00:00")).text, R"({"Res":4})");
  }
  for (const char* function : {"qrysal", "reqdata", "gendata", "histdata"})
    EXPECT_EQ(Call(function, {{"PNr", "1001"}}).text, R"({"Res":4})") << function;
}

TEST_P(EvalPzeModuleTest, TwoJournalsAtOnceEachGetTheirReport) {
  const Json march = Range("2026-03-01T00:00:00", "2026-03-31T00:00:00");
  Answer first, second;
  // The second journal runs on the test's own thread while the first may still be printing. first
  // is written by the other thread and may be read only after the join.
  std::thread other([&] { first = Call("journal", march); });
  second = Call("journal", march);
  other.join();
  ASSERT_EQ(first.body["Res"], 0);
  ASSERT_EQ(second.body["Res"], 0);
  // The two may be printed a second apart.
  const auto withoutPrintTime = [](std::string text) {
    // Only the digits, dots, colons and blanks after "Druckzeit" are dropped, up to the line's
    // end. Everything else in the two reports must be equal, so text mixed in from the other print
    // would show.
    return std::regex_replace(text, std::regex("Druckzeit [0-9.: ]+\n"), "Druckzeit\n");
  };
  const std::string a = withoutPrintTime(PdfText(Pdf(first))), b = withoutPrintTime(PdfText(Pdf(second)));
  EXPECT_NE(a.find("Pausenlänge nicht plausibel"), std::string::npos);
  EXPECT_EQ(a, b);
}

// ---- bad inputs: HTTP 200, only Res, nothing written ----

TEST_P(EvalPzeModuleTest, UnknownPersonnelNumberAnswersFourEverywhere) {
  const Json march = Range("2026-03-01T00:00:00", "2026-03-31T00:00:00", "9999");
  const Json dt = "2026-03-10T08:00:00";
  // Every call is complete and well formed apart from the number, so the 4 can only come from the
  // unknown employee and not from a missing parameter, a wrong kind or a bad date.
  const std::pair<const char*, Json> calls[] = {
      {"journal", march},
      {"EinsatzSolo", march},
      {"ZeitSolo", march},
      {"swtstore", {{"PNr", "9999"}, {"Kind", 75}}},
      {"zreqstore", {{"DT", dt}, {"PNr", "9999"}, {"Kind", 75}}},
      {"greqstore", {{"DT", dt}, {"PNr", "9999"}, {"Kind", 71}}},
      {"areqstore",
       {{"DTV", "2026-03-16T00:00:00"}, {"DTB", "2026-03-17T00:00:00"}, {"Days", 2}, {"PNr", "9999"}, {"Kind", 1}}},
      {"pareqstore", {{"DT", dt}, {"PMenge", 0.5}, {"PNr", "9999"}}},
      {"qrysal", {{"PNr", "9999"}}},
      {"reqdata", {{"PNr", "9999"}}},
      {"gendata", {{"PNr", "9999"}}},
      {"histdata", {{"PNr", "9999"}}},
      {"dogendata", {{"PNr", "9999"}, {"DS", Json::array({{{"Kind", 1}, {"RecNo", 1}, {"Auth_State", 1}}})}}},
      {"calcdays", {{"DTV", "2026-03-16T00:00:00"}, {"DTB", "2026-03-17T00:00:00"}, {"PNr", "9999"}, {"Kind", 1}}},
  };
  for (const auto& [function, params] : calls) {
    const Answer a = Call(function, params);
    EXPECT_EQ(a.status, 200) << function;
    // The whole text is compared, so a refusal must not echo the personnel number or carry an
    // empty list.
    EXPECT_EQ(a.text, R"({"Res":4})") << function;
  }
  EXPECT_EQ(Written(), 2);  // Huber's two bookings of the fixture
}

TEST_P(EvalPzeModuleTest, StoresRefuseBadInputsAndWriteNothing) {
  Insert("tbl_abwesenheit", {{"MitID", maier_}, {"Von", DateValue(16, 3, 2026)}, {"Bis", DateValue(20, 3, 2026)},
                             {"Art", RecNoOf("tbl_stamm_fehlgr")}});
  // This request must succeed, since the case that sends it again needs a stored one to collide
  // with. The count in before is taken afterwards and so already allows for it.
  ASSERT_EQ(Call("zreqstore", {{"DT", "2026-03-10T08:00:00"}, {"PNr", "1002"}, {"Kind", 75}}).body["Res"], 0);
  const std::int64_t before = Written();
  struct Case {
    const char* what;
    const char* function;
    Json params;
    int res;
  };
  // The codes tell the causes apart: 6 for a kind the function does not take or a repeated
  // request, 7 for a date out of range or a missing DS, 11 for an overlap. The absence asked for,
  // 19 to 23 March, shares the 19th and 20th with the live one of 16 to 20 March.
  const Case cases[] = {
      {"swtstore kind 30", "swtstore", {{"PNr", "1002"}, {"Kind", 30}}, 6},
      {"zreqstore the same request again", "zreqstore", {{"DT", "2026-03-10T08:00:00"}, {"PNr", "1002"}, {"Kind", 75}},
       6},
      {"greqstore kind 65", "greqstore", {{"DT", "2026-03-10T08:00:00"}, {"PNr", "1002"}, {"Kind", 65}}, 6},
      {"zreqstore year 1900", "zreqstore", {{"DT", "1900-01-01T08:00:00"}, {"PNr", "1002"}, {"Kind", 75}}, 7},
      {"pareqstore year 2500", "pareqstore", {{"DT", "2500-01-01T00:00:00"}, {"PMenge", 0.5}, {"PNr", "1002"}}, 7},
      {"areqstore overlapping", "areqstore",
       {{"DTV", "2026-03-19T00:00:00"}, {"DTB", "2026-03-23T00:00:00"}, {"Days", 3}, {"PNr", "1002"}, {"Kind", 1}},
       11},
      {"dogendata without DS", "dogendata", {{"PNr", "1001"}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = Call(c.function, c.params);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.text, R"({"Res":)" + std::to_string(c.res) + "}");
    EXPECT_EQ(Written(), before);
  }
  // A missing parameter is the codec's refusal, before any handler.
  EXPECT_EQ(Call("swtstore", {{"PNr", "1002"}}).status, 400);
}

// An absence's days and an exception day's break length that no request
// can mean are refused as unsafe input, answered 400 as a parameter of the
// wrong type is, and nothing is stored; 0 and amounts within the range are
// stored as before. 16 to 18 March are three calendar days.
TEST_P(EvalPzeModuleTest, AmountsNoRequestCanMeanAreRefusedAndNotStored) {
  // The amount is kept as text and pasted into the body, because a value such as 1e400 could not
  // pass through a Json object unchanged.
  struct Case {
    const char* function;
    const char* amount;  // the JSON text of Days or PMenge
    int status;
  };
  // The limit for Days is the number of calendar days touched, whatever the clock times: 16 March
  // 12:00 to 18 March 08:00 allows 3 but not 3.5. PMenge may be 0 to 24. The accepted cases all
  // use the same dates and still answer 0, so a pending request does not block another; the
  // refusal with 11 above comes from a live absence.
  const Case cases[] = {
      {"areqstore", "-1", 400},
      {"areqstore", "-2147483649", 400},
      {"areqstore", "1.2e29", 400},
      {"areqstore", "1e400", 400},  // no JSON number: the body is refused as such
      {"areqstore", "3.5", 400},
      {"areqstore", "4.9e-324", 200},
      {"areqstore", "0", 200},
      {"areqstore", "0.5", 200},
      {"areqstore", "3", 200},
      {"pareqstore", "-0.25", 400},
      {"pareqstore", "24.01", 400},
      {"pareqstore", "0", 200},
      {"pareqstore", "24", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.amount);
    const std::string body =
        std::string(c.function) == "areqstore"
            ? std::string(R"({"DTV":"2026-03-16T12:00:00","DTB":"2026-03-18T08:00:00","PNr":"1002","Kind":1,"Days":)") +
                  c.amount + "}"
            : std::string(R"({"DT":"2026-03-11T00:00:00","PNr":"1002","PMenge":)") + c.amount + "}";
    // Counted anew for each case, because the accepted cases before it may have added rows.
    const std::int64_t before = Written();
    const Answer a = testing::Post(server_, std::string("/evalpze/") + c.function, body);
    EXPECT_EQ(a.status, c.status) << a.text;
    if (c.status == 400) {
      // A 400 carries "Error" in its body, unlike the refusals with status 200, which carry only
      // "Res".
      EXPECT_TRUE(a.body.contains("Error")) << a.text;
      EXPECT_EQ(Written(), before);
    } else {
      EXPECT_EQ(a.body["Res"], 0) << a.text;
    }
  }
}

// ---- stores, lists and decisions ----

TEST_P(EvalPzeModuleTest, SoftTerminalBookingEchoesWhatWasStored) {
  // The call sends no time, so the server chooses the moment of the booking and reports it in
  // TRex.
  const Answer a = Call("swtstore", {{"PNr", "1002"}, {"Kind", 75}});
  ASSERT_EQ(a.body["Res"], 0);
  EXPECT_EQ(a.text.rfind(R"({"Res":0,"PNr":"1002","TRex":{"DT":")", 0), 0u);
  EXPECT_EQ(a.body["TRex"]["Kind"], 75);
  const std::optional<TDateTime> dt = http::ParseDateTimeText(a.body["TRex"]["DT"].get<std::string>());
  ASSERT_TRUE(dt.has_value());
  tObDate stored;
  stored.SetDateTime(*dt);
  db::Query q(Data());
  q.SetSQL("SELECT Datum, Art, Herkunft FROM tbl_zeit_pze WHERE MitID = :id");
  q.ParamByName("id") = maier_;
  q.Open();
  ASSERT_FALSE(q.Eof());
  tObDate datum;
  datum.SetDateTime(q.AsDateTime("Datum"));
  // The echoed day is compared with the stored row and not with the test's own clock, so a run
  // across midnight still passes.
  EXPECT_EQ(stored, datum);
  EXPECT_EQ(q.AsInt("Art"), 'K');
  EXPECT_EQ(q.AsInt("Herkunft"), 14);
}

TEST_P(EvalPzeModuleTest, RequestsFromStoreToDecisionAndHistory) {
  auto ok = [](const Answer& a) { return a.text == R"({"Res":0,"PNr":"1002"})"; };
  EXPECT_TRUE(
      ok(Call("zreqstore", {{"DT", "2026-03-10T08:00:00"}, {"CMT", "vergessen"}, {"PNr", "1002"}, {"Kind", 75}})));
  EXPECT_TRUE(ok(Call("areqstore", {{"DTV", "2026-03-16T00:00:00"}, {"DTB", "2026-03-17T00:00:00"}, {"Days", 2},
                                    {"CMT", "Ferien"}, {"PNr", "1002"}, {"Kind", 1}})));
  EXPECT_TRUE(ok(Call("pareqstore", {{"DT", "2026-03-11T00:00:00"}, {"PMenge", 0.75}, {"PNr", "1002"}})));

  // The requester's own list: bookings, absences, exception days, with the decider's name.
  const Answer own = Call("reqdata", {{"PNr", "1002"}});
  ASSERT_EQ(own.body["Res"], 0);
  ASSERT_EQ(own.body["DS"].size(), 3u);
  // Every field of a booking request, in the answer's order.
  const http::OrderedJson booking = http::OrderedJson::parse(own.text)["DS"][0];
  // The date 1899-12-30 is the zero of TDateTime. In Date2 and Auth_Time it means "not set", and
  // in Time it is only the carrier of 08:00. Auth_Name is a single blank until someone decides.
  // Issued depends on the moment of the call, so it is copied from the answer itself.
  EXPECT_EQ(booking.dump(), R"({"RecNo":)" + std::to_string(RecNoOf("tbl_zeit_pze_ess")) +
                                R"(,"Kind":1,"Date1":"2026-03-10T00:00:00","Date2":"1899-12-30T00:00:00",)"
                                R"("Time":"1899-12-30T08:00:00","Days":0.0,"alt_Pause":0.0,"ArtText":"Kommen",)"
                                R"("Issued":)" + booking["Issued"].dump() +
                                R"(,"Comment":"vergessen","Auth_State":0,"Auth_Name":" ","Auth_Comment":"",)"
                                R"("Auth_Time":"1899-12-30T00:00:00"})");
  EXPECT_EQ(own.body["DS"][1]["Kind"], 2);
  EXPECT_EQ(own.body["DS"][1]["ArtText"], "Urlaub");
  EXPECT_EQ(own.body["DS"][1]["Date2"], "2026-03-17T00:00:00");
  EXPECT_EQ(own.body["DS"][1]["Days"], 2.0);
  EXPECT_EQ(own.body["DS"][2]["Kind"], 4);
  EXPECT_EQ(own.body["DS"][2]["alt_Pause"], 0.75);
  EXPECT_FALSE(own.body["DS"][2].contains("MitID"));

  // The supervisor's list names the requester and has no decider fields yet.
  const Answer open = Call("gendata", {{"PNr", "1001"}});
  ASSERT_EQ(open.body["Res"], 0);
  ASSERT_EQ(open.body["DS"].size(), 3u);
  const Json& first = open.body["DS"][0];
  EXPECT_EQ(first["MitID"], maier_);
  EXPECT_EQ(first["PersNr"], "1002");
  EXPECT_EQ(first["MitName"], "Bernd Maier");
  EXPECT_FALSE(first.contains("Auth_Name"));
  EXPECT_FALSE(first.contains("Auth_Time"));
  // Maier has no employees under him, which gives an empty list with Res 0 and not a refusal.
  EXPECT_EQ(Call("gendata", {{"PNr", "1002"}}).text, R"({"Res":0,"DS":[]})");

  // The record numbers come from the list just fetched, as a client would take them, and Kind says
  // which sort of request each one belongs to. Auth_State 1 approves and 2 rejects.
  Json decisions = Json::array();
  decisions.push_back({{"Kind", 1}, {"RecNo", open.body["DS"][0]["RecNo"]}, {"Auth_State", 1}, {"Auth_Comment", "ok"}});
  decisions.push_back({{"Kind", 2}, {"RecNo", open.body["DS"][1]["RecNo"]}, {"Auth_State", 1}, {"Days", 2}});
  decisions.push_back({{"Kind", 4}, {"RecNo", open.body["DS"][2]["RecNo"]}, {"Auth_State", 2}});
  EXPECT_EQ(Call("dogendata", {{"PNr", "1001"}, {"DS", decisions}}).text, R"({"Res":0,"PNr":"1001"})");

  // The live rows of the two approvals; the rejected exception day writes none.
  EXPECT_EQ(Count("tbl_zeit_pze", "MitID = " + std::to_string(maier_) + " AND Herkunft = 22"), 1);
  EXPECT_EQ(Count("tbl_abwesenheit", "MitID = " + std::to_string(maier_)), 1);
  EXPECT_EQ(Count("tbl_ausnahme"), 0);

  // A decided request leaves the open list and appears in the history, the rejected one as well,
  // in the same order as before.
  EXPECT_EQ(Call("gendata", {{"PNr", "1001"}}).text, R"({"Res":0,"DS":[]})");
  const Answer history = Call("histdata", {{"PNr", "1001"}});
  ASSERT_EQ(history.body["Res"], 0);
  ASSERT_EQ(history.body["DS"].size(), 3u);
  EXPECT_EQ(history.body["DS"][0]["Auth_State"], 1);
  EXPECT_EQ(history.body["DS"][0]["Auth_Comment"], "ok");
  EXPECT_EQ(history.body["DS"][2]["Auth_State"], 2);
  EXPECT_NE(history.body["DS"][0]["Auth_Time"], "1899-12-30T00:00:00");
  EXPECT_FALSE(history.body["DS"][0].contains("Auth_Name"));
  // The requester now sees the decider.
  EXPECT_EQ(Call("reqdata", {{"PNr", "1002"}}).body["DS"][0]["Auth_Name"], "Anna Huber");
}

// A database that fails under the calls leaves a trace: one line per minute
// and kind, with the function and the database's error.
TEST_P(EvalPzeModuleTest, DatabaseFailuresAreLoggedOncePerMinuteAndKind) {
  DbFailureLog& log = DatabaseFailureLog();
  log.Reset();
  // The log reads its time from this variable through the lambda. Time stands still until the test
  // adds to now, so the once-a-minute rule is checked without waiting.
  auto now = std::chrono::steady_clock::now();
  log.SetClock([&now] { return now; });
  testing::TraceCapture traces;

  // A store whose insert meets a database error (here a trigger's refusal;
  // in the plant a write lock held past the busy time-out) ends with the
  // server's error answer, as before, and now with a line.
  if (IsPg()) {
    // PostgreSQL needs a function behind the trigger, while SQLite can raise the error in the
    // trigger's body. Both use the same message, so one check of the logged line serves both
    // engines.
    Data().ExecRaw(
        "CREATE FUNCTION kx_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'refused by the test'; END $$");
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE INSERT ON tbl_zeit_pze_ess FOR EACH ROW EXECUTE FUNCTION "
        "kx_test_refuse()");
  } else {
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE INSERT ON tbl_zeit_pze_ess "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  }
  const Json booking = {{"DT", "2026-03-10T08:00:00"}, {"PNr", "1002"}, {"Kind", 75}};
  EXPECT_NE(Call("zreqstore", booking).status, 200);
  // The clock has not moved since the first failure, so this one is only counted and the trace
  // keeps a single line.
  EXPECT_NE(Call("zreqstore", booking).status, 200);
  const std::vector<std::string> lines = traces.Lines(R"(Selfdesk: "zreqstore" ended by a database error: )");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("refused by the test"), std::string::npos) << lines[0];

  // The database server away: every call answers 4, one line says why.
  Get_dm_Common().mainSessionPool.SetActive(false);
  const Json absence = {
      {"DTV", "2026-03-16T00:00:00"}, {"DTB", "2026-03-17T00:00:00"}, {"Days", 2}, {"PNr", "1002"}, {"Kind", 1}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("areqstore", absence).body["Res"], 4);
  EXPECT_EQ(traces.Count("got no request database"), 1u);
  EXPECT_TRUE(traces.Traced(R"(Selfdesk: "areqstore" got no request database: not connected to the database)"));
  // Of the three calls above one was logged and two were held back. The next line reports those 2
  // although it names zreqstore and they were areqstore calls: the count goes by the kind of
  // failure, not by the function.
  now += DbFailureLog::kInterval;
  EXPECT_EQ(Call("zreqstore", booking).body["Res"], 4);
  EXPECT_TRUE(traces.Traced(R"(Selfdesk: "zreqstore" got no request database: not connected to the database )"
                            "(2 more of this kind since the last line)"));
  EXPECT_EQ(traces.Count("got no request database"), 2u);
  log.SetClock({});
  log.Reset();
}

TEST_P(EvalPzeModuleTest, AbsenceDaysCounted) {
  // Monday to Sunday: five work days.
  EXPECT_EQ(Call("calcdays", {{"DTV", "2026-03-16T00:00:00"}, {"DTB", "2026-03-22T00:00:00"}, {"PNr", "1002"},
                              {"Kind", 1}})
                .text,
            R"({"Res":0,"PNr":"1002","Tage":5.0})");
  // Still only the fixture's two bookings: working out the days stores nothing.
  EXPECT_EQ(Written(), 2);
}

// ---- balances ----

TEST_P(EvalPzeModuleTest, BalanceLinesTimeAccountsFirst) {
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}, {"Kurz", "GZ"}});
  Insert("tbl_stamm_ukto", {{"Nummer", 1}, {"Bezeichnung", "Urlaub 2026"}});
  // Account 2 is inserted before 1, and below time account 3 before 1, so the expected order can
  // only come from sorting by number.
  Insert("tbl_mit_ukto", {{"MitID", huber_}, {"Nummer", 2}, {"Saldo", 3.0}});
  Insert("tbl_mit_ukto", {{"MitID", huber_}, {"Nummer", 1}, {"Saldo", 14.5}});
  // An account with InUse false is still listed. It also has no name in tbl_stamm_zkto, so its
  // line falls back to "Zeitkonto 3"; the unnamed vacation account 2 gets no such substitute and
  // its line starts with the colon.
  Insert("tbl_mit_zkto", {{"MitID", huber_}, {"Nummer", 3}, {"Saldo", 12.25}, {"InUse", false}});
  Insert("tbl_mit_zkto", {{"MitID", huber_}, {"Nummer", 1}, {"Saldo", -0.5}});
  // Maier's account is not Huber's.
  Insert("tbl_mit_zkto", {{"MitID", maier_}, {"Nummer", 2}, {"Saldo", 1.0}});

  EXPECT_EQ(Call("qrysal", {{"PNr", "1001"}}).text,
            R"({"Res":0,"PNr":"1001","SL":["Gleitzeit:  -0,50 h","Zeitkonto 3:  12,25 h",)"
            R"("Urlaub 2026:  14,50 Tg",":  3,00 Tg"]})");
  // The running server takes up the option with the next call. Time balances change from decimal
  // hours to hours and minutes: -0.5 was "-0,50 h" and becomes "-0:30".
  GlobalOptions.Opt_54 = true;
  EXPECT_EQ(Call("qrysal", {{"PNr", "1001"}}).body["SL"][0], "Gleitzeit:  -0:30");
  EXPECT_EQ(Call("qrysal", {{"PNr", "1002"}}).body["SL"], Json::array({"Zeitkonto 2:  1:00"}));
}

// TEST_P bodies run only through an instantiation; this one supplies the engines as the parameter
// that IsPg() tells apart.
KALVEX_INSTANTIATE_DB_TEST(EvalPzeModuleTest);

}  // namespace
}  // namespace kalvex::selfdesk
