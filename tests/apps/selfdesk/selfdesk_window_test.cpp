// Selfdesk's controller and window in the process, offscreen: the status
// page and its figures, the window's behaviour, the end and its question,
// and the start's failures that end the program.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "apps/desktop/message_boxes.h"
#include "apps/selfdesk/main_window.h"
#include "apps/selfdesk/selfdesk_controller.h"
#include "apps/selfdesk/server/server_gates.h"
#include "connection/db_connect.h"
#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "platform/http/remote_values.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/apps/selfdesk/trace_capture.h"
#include "tests/connection/connection_fixture.h"
#include "tests/support/schema_tables.h"

namespace kalvex::selfdesk {
namespace {

using http::Json;

// Answers the message boxes and remembers what they said.
class AnsweredBoxes {
 public:
  explicit AnsweredBoxes(desktop::MessageAnswer confirmation) {
    previous_ = desktop::SetMessageBoxHook([this, confirmation](const desktop::MessageRequest& request) {
      texts.push_back(request.text);
      return request.kind == desktop::MessageKind::Confirmation ? confirmation : desktop::MessageAnswer::Ok;
    });
  }
  ~AnsweredBoxes() { desktop::SetMessageBoxHook(previous_); }
  std::vector<std::string> texts;

 private:
  desktop::MessageBoxHook previous_;
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs && !done(); waited += 10) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class SelfdeskWindowTest : public testing::ServerDbTest {
 protected:
  void SetUp() override {
    ServerDbTest::SetUp();
    if (IsSkipped()) return;
    Profile = SelfdeskProfile();
    testing::CreateSchemaTables(Data(), {"tbl_stamm_device"});
    for (int nummer = 1; nummer <= 5; ++nummer) {
      const std::int32_t device = Insert("tbl_stamm_device", {{"Nummer", nummer}, {"Bezeichnung", "T" + std::to_string(nummer)}});
      const std::string hex = "00112233445566778899aabbccddee0" + std::to_string(nummer);
      Data().ExecSQL("UPDATE tbl_stamm_device SET DevGUID = " +
                     (IsPg() ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'") +
                     " WHERE RecNo = " + std::to_string(device));
    }
    folder_ = std::filesystem::temp_directory_path() / ("kalvex_sdwin_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\n";
    controller_ = std::make_unique<SelfdeskController>(false);
    window_ = std::make_unique<TfrmMain_ESS_Server>(*controller_);
    controller_->Server().SetIniFolder(folder_.string());
    controller_->Server().SetPortOverride(0);
  }
  void TearDown() override {
    window_.reset();
    controller_.reset();
    std::filesystem::remove_all(folder_);
    ServerDbTest::TearDown();
  }
  void StartServing() {
    controller_->Server().StartServer();
    ASSERT_TRUE(WaitFor([this] { return controller_->Server().Listening(); }));
  }

  std::filesystem::path folder_;
  std::unique_ptr<SelfdeskController> controller_;
  std::unique_ptr<TfrmMain_ESS_Server> window_;
};

TEST_P(SelfdeskWindowTest, StatusPageBeforeAndWhileServing) {
  TfrmMain_ESS_Server& w = *window_;
  EXPECT_EQ(w.windowTitle(), "Kalvex ESS Server");
  EXPECT_EQ(w.size(), QSize(439, 297));
  EXPECT_FALSE(w.isVisible());
  for (QLabel* label : {&w.Connections(), &w.Sessions(), &w.Memory(), &w.SWTConn()}) EXPECT_EQ(label->text(), "<keine>");
  EXPECT_EQ(w.Port().text(), "<keiner>");
  const QList<QAction*> menu = w.TrayMenu().actions();
  ASSERT_EQ(menu.size(), 3);
  EXPECT_EQ(menu[0]->text(), "Info über Kalvex ESS Server...");
  EXPECT_TRUE(menu[1]->isSeparator());
  EXPECT_EQ(menu[2]->text(), "ESS Server beenden");
  EXPECT_EQ(menu[2]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));

  w.UpdateServerInfo();
  EXPECT_EQ(w.StatusText(), "Gestoppt");
  EXPECT_EQ(w.Warnings().text(), "Warnung: ohne TLS, ohne Schlüssel");
  std::ofstream(folder_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nSecureKey=k\n";
  StartServing();
  w.UpdateServerInfo();
  EXPECT_EQ(w.StatusText(), "Läuft");
  EXPECT_EQ(w.Warnings().text(), "Warnung: ohne TLS");
  EXPECT_EQ(w.Port().text(), QString::number(controller_->Server().Port()));
  EXPECT_TRUE(w.Memory().text().endsWith(" MB")) << w.Memory().text().toStdString();
  controller_->Server().StopServer();
  w.UpdateServerInfo();
  EXPECT_EQ(w.StatusText(), "Gestoppt");
}

TEST_P(SelfdeskWindowTest, TerminalsAreNotCountedAsConnections) {
  StartServing();
  const int port = controller_->Server().Port();
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    clients.back()->set_keep_alive(true);
  }
  // Five terminals of five sessions, all over the first connection.
  for (int nummer = 1; nummer <= 5; ++nummer) {
    const auto hello = clients[0]->Post("/swt/heartbeat_SWT", "{}", "application/json");
    ASSERT_TRUE(hello);
    const httplib::Headers session{{http::kSessionHeader, hello->get_header_value(http::kSessionHeader)}};
    const auto res = clients[0]->Post("/swt/connect_SWT", session, Json{{"TermNr", nummer}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Json::parse(res->body)["Res"], 0) << res->body;
  }
  for (int i = 1; i < 3; ++i) ASSERT_TRUE(clients[i]->Post("/common/gglist", "{}", "application/json"));
  ASSERT_TRUE(WaitFor([this] { return controller_->Server().Server()->OpenConnections() == 3; }));
  window_->UpdateServerInfo();
  EXPECT_EQ(window_->Connections().text(), "0");
  EXPECT_EQ(window_->SWTConn().text(), "5");
  // The two "gglist" callers never came back with their session and kept
  // nothing in it, so it costs no stored session.
  EXPECT_EQ(window_->Sessions().text(), "5");
}

// The status page runs on the main thread, which must never wait for a
// worker: with "/swt" busy it keeps the last count it got.
TEST_P(SelfdeskWindowTest, StatusRefreshNeverWaitsForTheTerminalModule) {
  StartServing();
  const int port = controller_->Server().Port();
  httplib::Client client("127.0.0.1", port);
  const auto hello = client.Post("/swt/heartbeat_SWT", "{}", "application/json");
  ASSERT_TRUE(hello);
  const httplib::Headers session{{http::kSessionHeader, hello->get_header_value(http::kSessionHeader)}};
  ASSERT_TRUE(client.Post("/swt/connect_SWT", session, Json{{"TermNr", 1}}.dump(), "application/json"));
  window_->UpdateServerInfo();
  EXPECT_EQ(window_->SWTConn().text(), "1");

  std::atomic<bool> released{false};
  std::promise<void> held;
  std::thread call([&] {
    std::lock_guard swt(controller_->Swt().Module().Lock());
    held.set_value();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    released = true;
  });
  held.get_future().wait();
  window_->UpdateServerInfo();
  EXPECT_FALSE(released) << "the refresh waited for the module's lock";
  EXPECT_EQ(window_->SWTConn().text(), "1");
  call.join();
}

TEST_P(SelfdeskWindowTest, CloseMinimisesAndCancelKeepsServing) {
  StartServing();
  window_->show();
  QCloseEvent close;
  QApplication::sendEvent(window_.get(), &close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_TRUE(window_->isMinimized());
  EXPECT_TRUE(WaitFor([this] { return !window_->isVisible(); }));  // minimising hides
  window_->ToggleFromTray();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->isMinimized());

  {
    AnsweredBoxes boxes(desktop::MessageAnswer::No);
    window_->TerminateAction().trigger();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Alle Verbindungen trennen und Server beenden?");
  }
  EXPECT_FALSE(controller_->Terminated());
  EXPECT_TRUE(controller_->Server().Listening());

  {
    AnsweredBoxes boxes(desktop::MessageAnswer::Yes);
    window_->TerminateAction().trigger();
  }
  EXPECT_TRUE(controller_->Terminated());
  EXPECT_EQ(controller_->ExitCode(), 0);
  EXPECT_FALSE(controller_->Server().Listening());
  EXPECT_FALSE(DBConnected);
}

KALVEX_INSTANTIATE_DB_TEST(SelfdeskWindowTest);

// A preparation that fails on a connected database: the server must not
// answer from the defaults of the steps it skipped (leave reason 0 as
// "unbelegt", say). Here the leave reasons' table is gone.
class SelfdeskPreparationTest : public testing::ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    if (IsSkipped()) return;
    Profile = SelfdeskProfile();
    folder_ = std::filesystem::temp_directory_path() / ("kalvex_sdprep_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    ConnectionTest::TearDown();
  }
  bool Traced(const std::string& part) const {
    for (const std::string& line : traces_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path folder_;
};

TEST_P(SelfdeskPreparationTest, FailedPreparationEndsTheProgramUnserved) {
  Exec("kalvex_data", "DROP TABLE tbl_stamm_gehtgr");
  CloseOwn();
  AnsweredBoxes boxes(desktop::MessageAnswer::Ok);
  SelfdeskController controller(false);
  controller.Server().SetIniFolder(folder_.string());
  controller.Server().SetPortOverride(0);
  controller.StartTimer().setInterval(0);
  controller.Start();
  EXPECT_TRUE(WaitFor([&] { return controller.Terminated() || controller.Server().Listening(); }, 30000));
  EXPECT_TRUE(controller.Terminated());
  EXPECT_EQ(controller.ExitCode(), 1);
  EXPECT_FALSE(controller.Server().Listening());
  EXPECT_TRUE(Traced("Kalvex ESS Server initialisiert..."));
  EXPECT_TRUE(Traced("Kalvex ESS Server: Die Vorbereitung der Datenbank ist fehlgeschlagen: "));
  EXPECT_FALSE(Traced("vorbereitet"));
  EXPECT_FALSE(Traced("startet..."));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Die Vorbereitung der Datenbank ist fehlgeschlagen: ", 0), 0u) << boxes.texts[0];
  controller.StopAndDisconnect();
  EXPECT_FALSE(DBConnected);
}

INSTANTIATE_TEST_SUITE_P(Modes, SelfdeskPreparationTest,
                         ::testing::Values(testing::Mode::Embedded, testing::Mode::Remote), testing::ModeName);

// The start timer's failures, without a database.
class SelfdeskStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("kalvex_sdstart_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("KALVEX_HOME", home_.c_str(), 1);
    InitProcessStartValues();
    Profile = SelfdeskProfile();
    traces_.emplace();
  }
  void TearDown() override {
    traces_.reset();
    ::unsetenv("KALVEX_HOME");
    BaseIni = BaseIniSettings();
    ShowErrorDialogs = true;  // a service's start clears it
    DestroyDataModules();
    std::filesystem::remove_all(home_);
  }
  bool Traced(const std::string& text) const { return traces_->Traced(text); }
  int RunStart(SelfdeskController& controller) {
    controller.StartTimer().setInterval(0);
    controller.Start();
    EXPECT_TRUE(WaitFor([&] { return controller.Terminated(); }));
    return controller.ExitCode();
  }

  std::filesystem::path home_;
  std::optional<testing::TraceCapture> traces_;
};

TEST_F(SelfdeskStartTest, ImplausibleSettingsEndTheProgram) {
  BaseIni.Local = true;
  BaseIni.Embedded = true;
  {
    AnsweredBoxes boxes(desktop::MessageAnswer::Ok);
    SelfdeskController desktop(false);
    EXPECT_EQ(RunStart(desktop), 2);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], ImplausibleIniMessage());
  }
  EXPECT_TRUE(Traced("Ungültige INI-Einstellungen, wird beendet"));

  // As a service the settings are read from the file (here: none, so not
  // plausible either) and nothing is shown.
  std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nLocal=1\nEmbedded=1\n";
  AnsweredBoxes boxes(desktop::MessageAnswer::Ok);
  SelfdeskController service(true);
  EXPECT_EQ(service.StartTimer().interval(), 10000);
  EXPECT_EQ(RunStart(service), 2);
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_TRUE(Traced("Kalvex ESS Server (Dienst) liest allgemeine Voreinstellungen..."));
}

// Ends every event loop that runs, as the end of the program does, and
// lets the next loop of the tests run again.
void ForgetTheEnd() {
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// The reconnect fails (no databases in the folder) while terminals log in.
// The message boxes run nested event loops (the user reads them), in which
// the status timer fires; a "/swt" call holds its module's lock and waits in
// its gate for the flags' lock. Before, the connect's message box was shown
// under that lock: the status refresh waited for "/swt", "/swt" for the
// flags, the flags for the box, for good.
class SelfdeskReconnectTest : public SelfdeskStartTest {
 protected:
  void SetUp() override {
    SelfdeskStartTest::SetUp();
    BaseIni.Embedded = true;
    previousHandler_ = SetConnectMessageHandler(nullptr);
    desktop::InstallConnectMessageBoxes();
    controller_ = std::make_unique<SelfdeskController>(false);
    window_ = std::make_unique<TfrmMain_ESS_Server>(*controller_);
    window_->InfoTimer().setInterval(50);
    window_->InfoTimer().start();
  }
  void TearDown() override {
    window_.reset();
    controller_.reset();
    SetConnectMessageHandler(previousHandler_);
    SelfdeskStartTest::TearDown();
  }
  // A "login_SWT" as the workers run it: the module's lock, then the gate.
  // Answers whether the gate got the flags' lock within five seconds; it
  // gives the module's lock up either way, so a hang ends.
  bool SwtCallGetsThroughTheGate() {
    std::unique_lock swt(controller_->Swt().Module().Lock());
    std::future<void> gate = std::async(std::launch::async, [] {
      try {
        GetBlockESSLogin();
      } catch (const std::exception&) {
      }
    });
    const bool through = gate.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    swt.unlock();
    gate.wait();
    return through;
  }
  // Runs a nested event loop for ms, or until the program ends.
  static void ReadTheMessage(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  ConnectMessageHandler previousHandler_;
  std::unique_ptr<SelfdeskController> controller_;
  std::unique_ptr<TfrmMain_ESS_Server> window_;
};

TEST_F(SelfdeskReconnectTest, FailedReconnectShowsItsMessagesWithoutHoldingTheFlagsLock) {
  std::vector<std::string> texts;
  std::future<bool> swtCall;
  const desktop::MessageBoxHook previous = desktop::SetMessageBoxHook([&](const desktop::MessageRequest& request) {
    texts.push_back(request.text);
    if (texts.size() == 1) swtCall = std::async(std::launch::async, [this] { return SwtCallGetsThroughTheGate(); });
    ReadTheMessage(600);
    return desktop::MessageAnswer::Ok;
  });
  controller_->ReportConnectionLost();
  EXPECT_TRUE(WaitFor([&] { return controller_->Terminated(); }, 30000));
  desktop::SetMessageBoxHook(previous);
  ASSERT_TRUE(swtCall.valid());
  EXPECT_TRUE(swtCall.get()) << "the gate waited for the flags' lock while a message was open";
  EXPECT_EQ(controller_->ExitCode(), 1);
  // The connect's own message, then the lost connection's, then the end.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1], kLostConnectionMessage);
  EXPECT_TRUE(Traced("ESS Server is terminating..."));
}

// SIGTERM's end is queued to the main thread (selfdesk_program.cpp); while
// a message box is open it runs in the box's loop, ends it and every other
// loop, and the program ends with 0, without the messages still to come.
TEST_F(SelfdeskReconnectTest, EndWhileAMessageIsOpenEndsWithZero) {
  std::vector<std::string> texts;
  const auto start = std::chrono::steady_clock::now();
  const desktop::MessageBoxHook previous = desktop::SetMessageBoxHook([&](const desktop::MessageRequest& request) {
    texts.push_back(request.text);
    if (texts.size() == 1)
      QMetaObject::invokeMethod(controller_.get(), [this] { controller_->Terminate(false); }, Qt::QueuedConnection);
    ReadTheMessage(20000);
    return desktop::MessageAnswer::Ok;
  });
  controller_->ReportConnectionLost();
  EXPECT_TRUE(WaitFor([&] { return controller_->Terminated(); }, 30000));
  desktop::SetMessageBoxHook(previous);
  ForgetTheEnd();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the box stayed open";
  EXPECT_EQ(controller_->ExitCode(), 0);
  EXPECT_EQ(texts.size(), 1u);
}

TEST_F(SelfdeskStartTest, FailedConnectEndsTheProgram) {
  std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";  // no databases in the folder
  SelfdeskController service(true);
  EXPECT_EQ(RunStart(service), 1);
  EXPECT_TRUE(Traced("Kalvex ESS Server verbindet mit Datenbank, Modus = C/S, Server = :16000"));
  EXPECT_TRUE(Traced("Kalvex ESS Server ist NICHT verbunden..."));
  EXPECT_TRUE(Traced("Kalvex ESS Server wird gestoppt, Verbindung zur Datenbank fehlgeschlagen!"));
  EXPECT_FALSE(service.Server().Listening());
}

}  // namespace
}  // namespace kalvex::selfdesk
