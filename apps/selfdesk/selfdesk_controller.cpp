#include "apps/selfdesk/selfdesk_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "apps/desktop/message_boxes.h"
#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "common/data/datamodules.h"
#include "common/data/server_tools.h"
#include "apps/selfdesk/server/request_database.h"
#include "apps/service/unit_file.h"
#include "model/settings/system_flags.h"
#include "platform/db/server_connections.h"
#include "platform/http/remote_server.h"
#include "platform/trace.h"

namespace kalvex::selfdesk {

std::string FormatMegabytes(long long kilobytes) {
  // "0.###": up to three decimals, trailing zeros dropped, German comma.
  const long long thousandths = std::llround(static_cast<double>(kilobytes) * 1000.0 / 1024.0);
  std::string text = std::to_string(thousandths / 1000);
  std::string fraction = std::to_string(1000 + thousandths % 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "," + fraction;
  return text + " MB";
}

std::string ProcessMemoryText() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) != 0) continue;
    std::istringstream value(line.substr(7));
    long long kilobytes = 0;
    if (value >> kilobytes) return FormatMegabytes(kilobytes);
  }
  return "<keine>";
}

SelfdeskController::SelfdeskController(bool service, QObject* parent) : QObject(parent), service_(service) {
  server_.AddModule(common_.Module());
  server_.AddModule(swt_.Module());
  server_.AddModule(pze_.Module());
  server_.AddModule(bde_.Module());
  server_.SetSessionCloseHook([this](const std::string& id) { swt_.CleanupSessionGUID(id); });
  server_.SetReconnectHook([this] { ReportConnectionLost(); });
  startTimer_.setSingleShot(true);
  startTimer_.setInterval(service_ ? kServiceStartDelay : kDesktopStartDelay);
  connect(&startTimer_, &QTimer::timeout, this, [this] { OnStartTimer(); });
}

SelfdeskController::~SelfdeskController() {
  if (service_) Trace("ESS Server terminating...");
  server_.StopServer();
  // The loss was this controller's: a next one starts with its own connect.
  NoteConnectionRestored();
}

void SelfdeskController::Start() { startTimer_.start(); }

void SelfdeskController::Say(const std::string& text) {
  if (!service_) desktop::ShowErrorMessage(text);
}

void SelfdeskController::ReadSettingsAsService() {
  const std::string& title = Profile.ApplicationTitle;
  ShowErrorDialogs = false;
  Trace(title + " (Dienst) liest allgemeine Voreinstellungen...");
  try {
    ReadBaseIni();
  } catch (const std::exception&) {
    // Only traced: the plausibility test that follows ends a start without settings.
    Trace("Voreinstellungen NICHT gelesen!!");
  }
  Trace(title + " (Dienst) erzeugt Datenmodule...");
  try {
    Get_dm_Common();
    Get_dm_Sys();
  } catch (const std::exception&) {
    // Only traced, and the start goes on: the connect that follows reports what is missing.
    Trace("Datenmodule NICHT vollständig erzeugt!!");
  }
}

void SelfdeskController::OnStartTimer() {
  startTimer_.stop();
  const std::string& title = Profile.ApplicationTitle;
  if (service_) ReadSettingsAsService();
  if (!IsBaseIniPlausible()) {
    Trace("Ungültige INI-Einstellungen, wird beendet");
    Say(ImplausibleIniMessage());
    End(2);
    return;
  }
  Trace(title + " verbindet mit Datenbank, Modus = " +
        (BaseIni.Local ? std::string("lokal")
                       : "C/S, Server = " + BaseIni.ConnectStr + ":" + std::to_string(BaseIni.ServerPort)));
  bool connected = false;
  try {
    connected = ConnectAllDatabases(false, false, false);
  } catch (const std::exception& e) {
    // A connect that raises is a failed connect: the branch below ends the program.
    Trace(title + ": " + e.what());
  }
  if (connected) {
    NoteConnectionRestored();
    Trace(title + " initialisiert...");
    try {
      InitSystemData();
    } catch (const std::exception& e) {
      // Not served: the steps after the failure (the client's settings, the
      // leave-reason names ...) were skipped, and a server would answer from
      // their defaults until a restart. Ended as a failed connect is; the
      // service unit starts the program again, so a passing lock heals.
      const std::string text = std::string(kPreparationFailed) + e.what();
      Trace(title + ": " + text);
      Say(text);
      server_.StopServer();
      End(1);
      return;
    }
    Trace(title + ": Datenbank verbunden und vorbereitet");
    Trace(title + " startet...");
    server_.StartServer();
    if (servingHook_) servingHook_();
    return;
  }
  Trace(title + " ist NICHT verbunden...");
  if (service_) {
    Trace(title + " wird gestoppt, Verbindung zur Datenbank fehlgeschlagen!");
  } else {
    ShowConnectError();
  }
  server_.StopServer();
  End(1);
}

bool SelfdeskController::Terminate(bool ask, int exitCode) {
  if (terminated_) return true;
  if (ask && !service_ && !desktop::AskYesNo(kTerminateQuestion)) return false;
  // The question's own loop may have run a SIGTERM's end meanwhile.
  if (terminated_) return true;
  Trace("ESS Server is stopping...");
  // The calls still waiting for the database server end at once, also
  // when the server stopped answering (a cancel would wait on it too), and
  // nothing of the stop waits on it.
  const db::ServerConnectionsStop serverStop;
  if (!StopServerWithin(std::chrono::seconds(kStopWaitSeconds))) {
    // A worker is stuck beyond the database: the end may not wait for it,
    // nor tear down what it still uses.
    Trace("ESS Server: request workers still busy after " + std::to_string(kStopWaitSeconds) +
          " s, ending without them");
    Trace("ESS Server is terminating...");
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
  }
  Trace("ESS Server is disconnecting from database...");
  {
    // A read of the flags or the clock may still be under way on its own
    // thread (the stop has cut its wait): it ends before its connection is
    // closed.
    std::lock_guard lock(SysFlagsLock());
    DisconnectDatabases();
  }
  Trace("ESS Server is terminating...");
  End(exitCode);
  return true;
}

bool SelfdeskController::StopServerWithin(std::chrono::seconds bound) {
  struct Done {
    std::mutex mutex;
    std::condition_variable ended;
    bool stopped = false;
  };
  auto done = std::make_shared<Done>();
  std::thread stopper([this, done] {
    server_.StopServer();
    const std::lock_guard<std::mutex> lock(done->mutex);
    done->stopped = true;
    done->ended.notify_all();
  });
  std::unique_lock<std::mutex> lock(done->mutex);
  if (done->ended.wait_for(lock, bound, [&] { return done->stopped; })) {
    lock.unlock();
    stopper.join();
    return true;
  }
  stopper.detach();
  return false;
}

void SelfdeskController::StopAndDisconnect() {
  startTimer_.stop();
  server_.StopServer();
  if (DBConnected) DisconnectDatabases();
}

void SelfdeskController::End(int exitCode) {
  // The first end stands (a SIGTERM's 0 while a failure's message was open).
  if (terminated_) return;
  terminated_ = true;
  exitCode_ = exitCode;
  // Only a running loop is told to end: Qt would otherwise remember the
  // exit and end the next loop at once (a message box's, say).
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode);
}

ServerInfo SelfdeskController::Info() {
  ServerInfo info;
  if (const std::optional<std::size_t> terminals = swt_.TryCountTerminals()) lastTerminals_ = *terminals;
  info.terminals = lastTerminals_;
  if (http::RemoteServer* server = server_.Server()) {
    const std::size_t open = server->OpenConnections();
    info.connections = open > info.terminals ? open - info.terminals : 0;
    info.sessions = server->SessionCount();
  }
  info.port = server_.Port();
  info.running = server_.Listening();
  info.memory = ProcessMemoryText();
  return info;
}

void SelfdeskController::ReportConnectionLost() {
  // The first report of a loss, at once on the reporting thread: the
  // other calls waiting on the server end now, and no call starts a new
  // wait on it, instead of each meeting the loss after its own deadline
  // while the reconnect waits its turn on the main thread.
  if (NoteConnectionLost()) {
    db::GiveUpServerConnections(Get_dm_Common().mainSession.Params());
    db::GiveUpServerConnections(Get_dm_Sys().sysSession.Params());
  }
  if (reconnectQueued_.exchange(true)) return;  // one runs or waits already
  QMetaObject::invokeMethod(
      this,
      [this] {
        Reconnect();
        reconnectQueued_ = false;
      },
      Qt::QueuedConnection);
}

void SelfdeskController::RequestStop() {
  stopRequested_ = true;
  QMetaObject::invokeMethod(this, [this] { Terminate(false); }, Qt::QueuedConnection);
  // After the action is queued: a call of the main thread that waits for
  // the server, or a connect under way, ends now and the loop gets to it
  // before any reconnect that the cut calls ask for.
  db::CutServerWaits();
}

void SelfdeskController::Reconnect() {
  if (terminated_) return;
  const std::string& title = Profile.ApplicationTitle;
  Trace(title + ": Verbindung verloren, neuer Verbindungsaufbau");
  WriteEventLog("reconnect after a lost connection");
  ++reconnects_;
  // Calls answer "no database" from here on; the sessions lent before come
  // back to a pool that closes them.
  Get_dm_Common().mainSessionPool.SetActive(false);
  bool connected = false;
  // The connect's closing message waits until the lock is released: its box
  // would run a nested event loop while the gates' workers wait for the lock.
  HeldConnectMessages connectMessages;
  try {
    // The profile's connect leaves the system database out, but the flags
    // the gates read live there: both sides again. Opening them may wait for
    // the server and ask for the password in a dialog, so they are opened
    // before the flags' lock; under it the old connections are only swapped
    // for the opened ones and the flags read again, so no call sees a
    // connection half made.
    ConnectionsAhead ahead;
    connected = ahead.Open(true, true, Profile.UseInternalLogin) && !terminated_;
    if (connected) {
      // The one reader of the flags and of the clock reads under this lock:
      // the swap waits for a read under way (the report's give-up has cut
      // its wait on the lost server), so no read uses a closed connection.
      std::lock_guard lock(SysFlagsLock());
      DisconnectDatabases();
      connected = ConnectAllDatabases(true, false, false);
      if (connected) RefreshSystemFlags();
      if (connected) NoteConnectionRestored();
    }
  } catch (const std::exception& e) {
    // A reconnect that fails, by its answer or by an error, ends the program below.
    Trace(title + ": " + e.what());
    connected = false;
  }
  // A SIGTERM answered inside the prompt's loop, or one whose action waits
  // in the queue (its cut ended the connect): the program ends, so no box.
  if (terminated_ || stopRequested_) connectMessages.Drop();
  connectMessages.Show();
  // The box's own loop may have run the end meanwhile.
  if (connected || terminated_ || stopRequested_) return;
  // Traced too: a service shows no box, and its journal must say why it ends.
  Trace(title + ": " + kLostConnectionMessage);
  Say(kLostConnectionMessage);
  Terminate(false, 1);
}

}  // namespace kalvex::selfdesk
