// The first data of docs/first-data.md, as a newcomer pastes it: every SQL
// block marked for the engine ("<!-- first-data: sqlite -->",
// "<!-- first-data: postgresql -->" or "<!-- first-data: both -->" before a
// ```sql block) is taken from the page itself, in order, and run twice by
// the sqlite3 shell with the extension or by psql on a fresh installation
// that a first start of the programs has prepared. Each program then reads
// with its own profile, as it would: the example employee stands on
// Wallboard's board (present) and on Runwatch's employee page and passes
// Selfdesk's "login"; Selfdesk answers the absence reasons, the supervisor's
// flags, the terminal, the level names, the resource and the balances; and
// Runwatch's order page, after its recalculation, shows the booked order
// and its result row with a duration above 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/desktop/gui_styles.h"
#include "apps/kalvex-db/plant_copy.h"
#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/engine_binding.h"
#include "apps/runwatch/job_data.h"
#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/login_check.h"
#include "apps/runwatch/main_window.h"
#include "apps/runwatch/production_evaluation.h"
#include "apps/runwatch/runwatch_state.h"
#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/evalbde_module.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "apps/selfdesk/server/swt_module.h"
#include "apps/wallboard/board_read.h"
#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "model/settings/benutzer.h"
#include "model/settings/mandant.h"
#include "model/settings/system_flags.h"
#include "platform/db/query.h"
#include "platform/http/remote_values.h"
#include "tests/apps/qt_waits.h"
#include "tests/apps/runwatch/runwatch_globals.h"
#include "tests/connection/connection_fixture.h"
#include "tests/support/pg_test_cluster.h"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The SQL of the page's blocks with one of the marks, in the page's order:
// the engine's own and "both" for the data database, "system" for the
// system database.
std::string FirstDataSql(const std::vector<std::string>& marks) {
  std::istringstream page(ReadText(fs::path(KALVEX_SOURCE_DIR) / "docs" / "first-data.md"));
  std::string line, sql;
  bool marked = false, inside = false;
  const auto isMark = [&marks](const std::string& text) {
    for (const std::string& m : marks) {
      if (text == "<!-- first-data: " + m + " -->") return true;
    }
    return false;
  };
  while (std::getline(page, line)) {
    if (isMark(line)) {
      marked = true;
    } else if (marked && !inside && line == "```sql") {
      inside = true;
    } else if (inside && line == "```") {
      inside = marked = false;
    } else if (inside) {
      sql += line + "\n";
    }
  }
  return sql;
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The exit code of a shell command line.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FirstDataTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    if (IsSkipped()) return;
    work_ = fs::temp_directory_path() / ("kalvex_first_" + Prefix());
    fs::create_directories(work_);
    StartValues.IniDir = work_.string();
    ShowErrorDialogs = false;
    ResetRunwatchGlobals();
    desktop::InstallConnectMessageBoxes();
    desktop::SetMessageBoxHook([this](const desktop::MessageRequest& r) {
      messages_ += r.text + "\n";
      return desktop::MessageAnswer::Ok;
    });
    runwatch::BindEvaluation(&evaluation_);
  }

  void TearDown() override {
    window_.reset();
    styles_.reset();
    if (DBConnected) DisconnectDatabases();
    runwatch::BindEvaluation(nullptr);
    desktop::SetMessageBoxHook(nullptr);
    std::error_code ec;
    if (!work_.empty()) fs::remove_all(work_, ec);
    ConnectionTest::TearDown();
  }

  // The page's blocks through the engine's own shell: the data blocks into
  // the data database, the system blocks into the system database.
  void PasteFirstData() {
    PasteInto("kalvex_data", FirstDataSql({IsPg() ? "postgresql" : "sqlite", "both"}));
    PasteInto("kalvex_sys", FirstDataSql({"system"}));
  }

  void PasteInto(const std::string& alias, const std::string& sql) {
    ASSERT_FALSE(sql.empty()) << "docs/first-data.md has no first-data block for " << alias;
    const fs::path in = work_ / "first-data.sql", out = work_ / "shell.txt";
    std::ofstream(in, std::ios::binary) << sql;
    std::string command;
    if (IsPg()) {
      command = "PGPASSFILE=" + Quoted(Cluster()->passFile) + " psql -X -q -h " + Quoted(Cluster()->host) +
                " -p " + std::to_string(Cluster()->port) + " -U " + Quoted(Cluster()->user) + " -d " +
                Quoted(DbName(alias)) + " -v ON_ERROR_STOP=1";
    } else {
      // A sanitised extension needs the sanitiser's run-time loaded first.
      if (std::string(KALVEX_SHELL_PRELOAD).size() > 0)
        command = "ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD=" + Quoted(KALVEX_SHELL_PRELOAD) + " ";
      const fs::path file = fs::path(StartValues.LocalDataDir) / Prefix() / (DbName(alias) + ".sqlite3");
      command += Quoted(KALVEX_SQLITE3_SHELL) + " -bail -cmd " +
                 Quoted(".load " + std::string(KALVEX_SQLITE_EXTENSION_DIR) + "/kalvex_sqlite") + " " +
                 Quoted(file.string());
    }
    command += " <" + Quoted(in.string()) + " >" + Quoted(out.string()) + " 2>&1";
    ASSERT_EQ(Shell(command), 0) << command << "\n" << ReadText(out);
  }

  void Connect(const ProgramProfile& profile) {
    if (DBConnected) DisconnectDatabases();
    Profile = profile;
    ASSERT_TRUE(ConnectAllDatabases(false, false, false)) << messages_;
    InitSystemData();
  }

  fs::path work_;
  std::string messages_;
  runwatch::EngineEvaluation evaluation_;
  std::unique_ptr<desktop::GuiEssentials> styles_;
  std::unique_ptr<runwatch::MainWindow> window_;
};

// One call of a remote function, its parameters checked as the server
// checks them; answers the answer's fields.
http::OrderedJson CallRemote(http::RemoteModule& module, const std::string& name, const http::Json& params) {
  http::CallResult result;
  const http::RemoteFunction* function = module.Find(name);
  EXPECT_NE(function, nullptr) << name;
  if (function == nullptr) return {};
  http::Json checked;
  EXPECT_FALSE(http::CheckParams(params, function->params, checked)) << name;
  const http::CallParams values(checked);
  const std::string session = "first-data";
  http::CallContext call(values, result, session, module);
  function->handler(call);
  return result.Fields();
}

TEST_P(FirstDataTest, EveryBlockRunsTwiceAndTheProgramsShowWhatItAdded) {
  // A first start prepares the installation (the client, its settings, the
  // order tree's first two levels and its root), as scripts/run.sh does
  // before anything is pasted.
  Connect(SelfdeskProfile());
  DisconnectDatabases();
  // Runwatch's first log-in window makes the set-up user of the empty
  // installation before any user is added.
  Profile = RunwatchProfile();
  ASSERT_TRUE(ConnectAllDatabases(false, false, false)) << messages_;
  ASSERT_TRUE(runwatch::PrepareLoginUsers());
  DisconnectDatabases();
  // Pasted twice: every block adds its rows once.
  PasteFirstData();
  PasteFirstData();
  struct Rows {
    const char* table;
    std::int64_t count;
  };
  for (const Rows& r : {Rows{"tbl_mit", 2}, Rows{"tbl_mit_bzeiten", 2}, Rows{"tbl_zeit_pze", 3},
                        Rows{"tbl_stamm_fehlgr", 3}, Rows{"tbl_stamm_gehtgr", 2}, Rows{"tbl_abwesenheit", 1}, Rows{"tbl_stamm_device", 1},
                        Rows{"tbl_stamm_ebene", 2}, Rows{"tbl_proj_level", 3}, Rows{"tbl_stamm_ress", 1},
                        Rows{"tbl_zmsimple", 1}, Rows{"tbl_zmsimple_entry", 7}, Rows{"tbl_mit_profile", 2},
                        Rows{"tbl_stamm_zkto", 1}, Rows{"tbl_stamm_ukto", 1}, Rows{"tbl_mit_zkto", 2},
                        Rows{"tbl_mit_ukto", 2}, Rows{"tbl_zeit_bde", 2}}) {
    EXPECT_EQ(Count("kalvex_data", r.table), r.count) << r.table;
  }
  db::Query ids(Own("kalvex_data"));
  ids.SetSQL(
      "SELECT m.RecNo AS erika, m.Vorgesetzter AS chef, s.RecNo AS hans,"
      " (SELECT RecNo FROM tbl_proj_level WHERE Nummer = 'A-1001') AS orderID,"
      " (SELECT RecNo FROM tbl_proj_level WHERE Nummer = 'A-1001-10') AS bookedID"
      " FROM tbl_mit m, tbl_mit s WHERE m.PersNr = '1001' AND s.PersNr = '1000'");
  ids.Open();
  ASSERT_FALSE(ids.Eof());
  const std::int32_t erika = ids.AsInt("erika"), orderID = ids.AsInt("orderID"), bookedID = ids.AsInt("bookedID");
  EXPECT_EQ(ids.AsInt("chef"), ids.AsInt("hans"));
  CloseOwn();

  tObDate today;
  today.SetToday();

  // Wallboard: both employees; Erika present since this morning's come.
  Connect(WallboardProfile());
  const std::vector<wallboard::BoardCard> cards = wallboard::ReadBoardCards(Get_dm_Common().mainDatabase, today);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].Name, "Berger, Hans");
  EXPECT_EQ(cards[1].PersNr, "1001");
  EXPECT_EQ(cards[1].Name, "Muster, Erika");
  EXPECT_EQ(cards[1].Status, 1);
  DisconnectDatabases();

  // Runwatch: the user of section 10 by its password, no administrator;
  // the set-up user, and with it the employee page (Erika alone takes part
  // in production data).
  Profile = RunwatchProfile();
  ASSERT_TRUE(ConnectAllDatabases(false, false, false)) << messages_;
  EXPECT_FALSE(runwatch::PrepareLoginUsers());
  EXPECT_EQ(runwatch::CheckLogin("meister", "fräse-2026"), runwatch::LoginOutcome::Wrong);
  EXPECT_EQ(runwatch::CheckLogin("meister", "Fräse-2026"), runwatch::LoginOutcome::LoggedIn);
  EXPECT_FALSE(CurrentBenutzer.IsAdmin);
  EXPECT_TRUE(AllBitsSet(CurrentBenutzer.AppRechte, 32));
  ASSERT_EQ(runwatch::CheckLogin(runwatch::kSetupUserName, ""), runwatch::LoginOutcome::LoggedIn);
  DisconnectDatabases();
  std::ofstream(work_ / "Runwatch_V4.INI") << "[Settings]\nRunShow=1\nStartPage=2\n";
  styles_ = std::make_unique<desktop::GuiEssentials>();
  window_ = std::make_unique<runwatch::MainWindow>("");
  window_->show();
  ASSERT_TRUE(WaitUntil([this] { return window_->Terminated() || window_->StartDone(); })) << messages_;
  ASSERT_FALSE(window_->Terminated()) << messages_;
  EXPECT_EQ(window_->Pages().currentIndex(), runwatch::kMitPage);
  const std::vector<runwatch::JMMitRow>& rows = window_->Data().Mit;
  ASSERT_EQ(rows.size(), 1u) << messages_;
  EXPECT_EQ(rows[0].PersNr, "1001");
  EXPECT_EQ(rows[0].Nachname, "Muster");
  EXPECT_EQ(rows[0].Status, 1);
  window_.reset();
  if (DBConnected) DisconnectDatabases();

  // Runwatch's order page, as the page's last block says: recalculated by
  // "Jetzt aktualisieren" (the cycle's work), the booked order with its
  // hours and the employee's result row on its booked operation.
  std::ofstream(work_ / "Runwatch_V4.INI") << "[Settings]\nRunShow=1\nStartPage=1\n";
  window_ = std::make_unique<runwatch::MainWindow>("");
  window_->show();
  ASSERT_TRUE(WaitUntil([this] { return window_->Terminated() || window_->StartDone(); })) << messages_;
  ASSERT_FALSE(window_->Terminated()) << messages_;
  ASSERT_EQ(window_->Pages().currentIndex(), runwatch::kProjPage);
  window_->ActualButton().click();
  ASSERT_TRUE(WaitUntil([this] { return !window_->Busy(); })) << messages_;
  const runwatch::JobMonData& page = window_->Data();
  ASSERT_EQ(page.Proj[0].size(), 1u) << messages_;
  const runwatch::JMProjRow& order = page.Proj[0][0];
  EXPECT_EQ(order.RecNo, orderID);
  EXPECT_EQ(order.Nummer, "A-1001");
  EXPECT_GT(order.IstZeit, 0);
  EXPECT_DOUBLE_EQ(order.Sollzeit, 6);
  EXPECT_NEAR(order.ZeitProzent, 400.0 / 6, 0.1);
  EXPECT_DOUBLE_EQ(order.IstQty, 40);
  EXPECT_GT(order.SollKosten, 0);
  EXPECT_GT(order.IstKosten, 0);
  tObDate yesterday = today;
  yesterday.PrevDay();
  bool resultRow = false;
  for (const runwatch::JMErgRow& r : page.Erg) {
    if (r.ProjID != bookedID || r.MitID != erika) continue;
    resultRow = true;
    EXPECT_GT(r.Dauer, 0);
    EXPECT_EQ(r.Bezeichnung, "Muster, Erika");
    // One second before the end booking at 11:30, as the page says.
    EXPECT_EQ(std::llround((r.Bis - yesterday.GetDateTime()) * 86400), 11 * 3600 + 29 * 60 + 59);
  }
  EXPECT_TRUE(resultRow) << messages_;
  // The employee page then names the order by its ForeignKey.
  window_->Pages().setCurrentIndex(runwatch::kMitPage);
  ASSERT_TRUE(WaitUntil([this] { return !window_->Busy(); })) << messages_;
  bool byForeignKey = false;
  for (const runwatch::JMErgRow& r : window_->Data().Erg) {
    if (r.ProjID == bookedID && r.MitID == erika) byForeignKey = r.Nummer == "20260002";
  }
  EXPECT_TRUE(byForeignKey) << messages_;
  window_.reset();
  if (DBConnected) DisconnectDatabases();

  // Selfdesk, with its own start's preparation.
  Connect(SelfdeskProfile());
  selfdesk::Tdm_ESS_S_Func_Common common;
  selfdesk::Tdm_ESS_S_Func_SWT swt;
  selfdesk::Tdm_ESS_S_Func_PZE pze;
  selfdesk::Tdm_ESS_S_Func_BDE bde;

  // "login" with the example's PIN; the supervisor relation both ways.
  http::OrderedJson erikaLogin = CallRemote(common.Module(), "login", {{"PNr", "1001"}, {"PIN", 4711}});
  EXPECT_EQ(erikaLogin["Res"], 0) << erikaLogin.dump();
  EXPECT_EQ(erikaLogin.value("NN", ""), "Muster");
  EXPECT_TRUE(erikaLogin.value("fGen", false));
  EXPECT_TRUE(erikaLogin.value("fVorgPsv", false));
  EXPECT_FALSE(erikaLogin.value("fVorgAct", true));
  http::OrderedJson hansLogin = CallRemote(common.Module(), "login", {{"PNr", "1000"}, {"PIN", 1000}});
  EXPECT_EQ(hansLogin["Res"], 0) << hansLogin.dump();
  EXPECT_TRUE(hansLogin.value("fVorgAct", false));
  EXPECT_TRUE(erikaLogin.value("fWebAntr", false));
  EXPECT_TRUE(erikaLogin.value("fWebAusw", false));

  http::OrderedJson leaveReasons = CallRemote(common.Module(), "gglist", http::Json::object());
  ASSERT_EQ(leaveReasons["List"].size(), 30u) << leaveReasons.dump();
  EXPECT_EQ(leaveReasons["List"][0], "00: unbelegt");
  EXPECT_EQ(leaveReasons["List"][1], "Dienstgang");
  EXPECT_EQ(leaveReasons["List"][2], "Arztbesuch");

  http::OrderedJson reasons = CallRemote(common.Module(), "agdata", http::Json::object());
  ASSERT_EQ(reasons["DS"].size(), 3u) << reasons.dump();
  EXPECT_EQ(reasons["DS"][0].value("Bezeichnung", ""), "Urlaub");
  EXPECT_EQ(reasons["DS"][1].value("Art", -1), 1);

  http::OrderedJson terminal = CallRemote(swt.Module(), "connect_SWT", {{"TermNr", 1}});
  EXPECT_EQ(terminal["Res"], 0) << terminal.dump();
  EXPECT_NE(terminal.value("DevGUID", ""), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(terminal.value("SWTForcePIN", false));

  http::OrderedJson levels = CallRemote(bde.Module(), "eblist", http::Json::object());
  EXPECT_EQ(levels["Einz"].dump(), R"([null,"Projekt","Arbeitsvorgang",""])");

  http::OrderedJson resources = CallRemote(bde.Module(), "bderessdata", http::Json::object());
  ASSERT_EQ(resources["DS"].size(), 1u) << resources.dump();
  EXPECT_EQ(resources["DS"][0].value("Nummer", 0), 101);
  EXPECT_EQ(resources["DS"][0].value("Bezeichnung", ""), "Fräsmaschine 1");

  // "calcdays" for the vacation reason: a week counts its five working days.
  http::OrderedJson days = CallRemote(
      pze.Module(), "calcdays",
      {{"PNr", "1001"}, {"DTV", "2027-01-04T00:00:00"}, {"DTB", "2027-01-10T00:00:00"}, {"Kind", 1}});
  EXPECT_EQ(days["Res"], 0) << days.dump();
  EXPECT_EQ(days.value("Tage", -1.0), 5.0) << days.dump();

  http::OrderedJson balances = CallRemote(pze.Module(), "qrysal", {{"PNr", "1001"}});
  EXPECT_EQ(balances["SL"].dump(), R"(["Gleitzeit:  0,00 h","Urlaub:  25,00 Tg"])") << balances.dump();
}

// The answers of Selfdesk's reading functions for the plant of the page
// and its requests, in one text per call.
std::vector<std::string> SelfdeskAnswers() {
  selfdesk::Tdm_ESS_S_Func_Common common;
  selfdesk::Tdm_ESS_S_Func_PZE pze;
  selfdesk::Tdm_ESS_S_Func_BDE bde;
  const struct {
    http::RemoteModule& module;
    const char* name;
    http::Json params;
  } calls[] = {
      {common.Module(), "login", {{"PNr", "1001"}, {"PIN", 4711}}},
      {common.Module(), "gglist", http::Json::object()},
      {common.Module(), "agdata", http::Json::object()},
      {common.Module(), "madata", http::Json::object()},
      {pze.Module(), "qrysal", {{"PNr", "1001"}}},
      {pze.Module(), "reqdata", {{"PNr", "1001"}}},
      {pze.Module(), "gendata", {{"PNr", "1000"}}},
      {pze.Module(), "calcdays",
       {{"PNr", "1001"}, {"DTV", "2027-01-04T00:00:00"}, {"DTB", "2027-01-10T00:00:00"}, {"Kind", 1}}},
      {bde.Module(), "eblist", http::Json::object()},
      {bde.Module(), "bderessdata", http::Json::object()},
  };
  std::vector<std::string> answers;
  for (const auto& c : calls) answers.push_back(std::string(c.name) + " " + CallRemote(c.module, c.name, c.params).dump());
  return answers;
}

// An embedded plant made by the page's blocks and a week of Selfdesk calls,
// moved to the test cluster by "kalvex-db copy": the programs there answer
// as they did on the embedded files.
TEST_P(FirstDataTest, APlantMovedToPostgresAnswersAsBefore) {
  if (IsPg()) GTEST_SKIP() << "the plant moves from the embedded files";
  const std::optional<PgTestCluster> cluster = FindPgTestCluster();
  if (!cluster) GTEST_SKIP() << "no PostgreSQL test cluster";
  Connect(SelfdeskProfile());
  DisconnectDatabases();
  PasteFirstData();
  Connect(SelfdeskProfile());
  {
    selfdesk::Tdm_ESS_S_Func_PZE pze;
    // A week of forgotten comes and goes, and a vacation asked for.
    for (int day = 4; day <= 8; ++day) {
      const std::string date = "2027-01-0" + std::to_string(day);
      for (const auto& [time, kind] : {std::pair{"T07:58:00", 75}, std::pair{"T16:31:00", 71}}) {
        const http::OrderedJson stored = CallRemote(
            pze.Module(), "zreqstore", {{"PNr", "1001"}, {"DT", date + time}, {"Kind", kind}, {"CMT", "Gerät aus"}});
        EXPECT_EQ(stored["Res"], 0) << stored.dump();
      }
    }
    const http::OrderedJson absence =
        CallRemote(pze.Module(), "areqstore", {{"PNr", "1001"}, {"DTV", "2027-02-01T00:00:00"},
                                               {"DTB", "2027-02-05T00:00:00"}, {"Days", 5.0}, {"Kind", 1}});
    EXPECT_EQ(absence["Res"], 0) << absence.dump();
  }
  const std::vector<std::string> embedded = SelfdeskAnswers();
  DisconnectDatabases();
  // The answers hold the plant: the balance the page's blocks brought up to
  // date, the requests.
  EXPECT_NE(embedded[4].find("Urlaub:  25,00 Tg"), std::string::npos) << embedded[4];
  EXPECT_NE(embedded[5].find("Gerät aus"), std::string::npos) << embedded[5];

  const std::string target = Prefix() + "pg";
  const fs::path ini = work_ / "KALVEXBASE.INI.pg";
  std::ofstream(ini) << "[Database]\nConnectStr=" << cluster->host << "\nServerPort=" << cluster->port
                     << "\nSecurePort=" << cluster->port << "\nUseAliasPrefix=1\nAliasPrefix=" << target << "\n";
  ::setenv("PGPASSFILE", cluster->passFile.c_str(), 1);
  schema::PlantCopyOptions options;
  options.targetIni = ini.string();
  std::ostringstream out, err;
  const int copied = schema::RunPlantCopy(options, out, err);
  const auto dropTarget = [&] {
    db::Session admin(PgClusterParams(*cluster, cluster->adminUser));
    for (const char* base : {"kalvex_sys", "kalvex_data", "kalvex_addon"})
      admin.OpenDatabase("postgres").ExecRaw("DROP DATABASE IF EXISTS " + target + base + " WITH (FORCE)");
  };
  if (copied != 0) dropTarget();
  ASSERT_EQ(copied, 0) << err.str() << out.str();

  BaseIni.Embedded = false;
  BaseIni.ConnectStr = cluster->host;
  BaseIni.ServerPort = static_cast<std::uint16_t>(cluster->port);
  BaseIni.SecurePort = static_cast<std::uint16_t>(cluster->port);
  BaseIni.AliasPrefix = target;
  Connect(SelfdeskProfile());
  const std::vector<std::string> moved = SelfdeskAnswers();
  DisconnectDatabases();
  dropTarget();
  ASSERT_EQ(moved.size(), embedded.size());
  for (std::size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(moved[i], embedded[i]);
}

INSTANTIATE_TEST_SUITE_P(Engines, FirstDataTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
