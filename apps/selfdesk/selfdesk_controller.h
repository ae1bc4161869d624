// Selfdesk's control centre in both modes: it owns the HTTP server and the
// remote modules, and its one-shot start timer (1 s on the desktop, 10 s as
// a service) tests the settings, connects, prepares and starts serving. It
// also reconnects after a lost connection and ends the program. Free of
// widgets: a service runs it under a QGuiApplication without a display, the
// desktop window (main_window.h) shows what it reports.
//
// Start timer: as a service the shared INI file is read first (traced); an
// implausible one ends the program (on the desktop with the message), so
// does a failed connect (the connect error on the desktop), after the server
// is stopped. Connected: the start-up preparation, then the server; a failed
// preparation ends the program like a failed connect (code 1, the message
// on the desktop), so no server answers from settings it never loaded.
//
// Reconnect: a handler's lost connection (reported on a worker) at once
// gives up the connections open (platform/db/server_connections.h), so the
// calls that wait on the server end now, and marks the connection lost, so
// calls answer "no database" and the gates use the flags they have. The
// reconnect is queued to this object's thread, one at a time; reports that
// arrive meanwhile are dropped. It switches the session pool off,
// opens the main and the system database's connections with no lock held
// (the password prompt may open meanwhile, and calls keep answering), then
// under SysFlagsLock (the flags the gates read live in the system
// database, and their reader holds the lock while it reads, so the swap
// waits for a read under way) swaps the old connections for the new ones
// and reads the flags again. A failure shows the connect's own message and then "Verbindung zum
// Datenbankserver verloren, bitte neu starten!" (desktop only), both after
// the lock is released, and ends the program with 1.
//
// Nothing on this thread waits for a lock that a worker may hold while it
// waits for this thread: a message box runs a nested event loop, so no
// dialog is shown under SysFlagsLock or a module's lock (a Debug build
// stops at one, platform/held_locks.h), and the status figures never wait for
// a module's lock (the last terminal count is shown while "/swt" is busy).
// Otherwise a worker holding "/swt" and waiting in a gate for the flags
// would hang every call, the dialog and the stop for good.
//
// The end comes once: after Terminate (SIGTERM, the menu) a later request
// to end, such as the failed reconnect's after its message, changes
// neither the exit code nor anything else.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/ess_server.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "apps/selfdesk/server/evalbde_module.h"
#include "apps/selfdesk/server/swt_module.h"

namespace kalvex::selfdesk {

inline constexpr std::chrono::milliseconds kDesktopStartDelay{1000};
inline constexpr std::chrono::milliseconds kServiceStartDelay{10000};
inline constexpr const char* kLostConnectionMessage = "Verbindung zum Datenbankserver verloren, bitte neu starten!";
inline constexpr const char* kTerminateQuestion = "Alle Verbindungen trennen und Server beenden?";
// Followed by the error's text.
inline constexpr const char* kPreparationFailed = "Die Vorbereitung der Datenbank ist fehlgeschlagen: ";

// What the status page shows.
struct ServerInfo {
  std::size_t connections = 0;  // open HTTP connections minus terminals, not below 0
  std::size_t sessions = 0;
  std::size_t terminals = 0;
  int port = 0;
  bool running = false;
  std::string memory;  // "12,5 MB"
};

// The process's virtual size (VmSize of /proc/self/status) as "0.### MB"
// with a decimal comma; "<keine>" when it cannot be read.
std::string ProcessMemoryText();
// kilobytes as "0.### MB" with a decimal comma: 1536 -> "1,5 MB".
std::string FormatMegabytes(long long kilobytes);

class SelfdeskController : public QObject {
 public:
  explicit SelfdeskController(bool service, QObject* parent = nullptr);
  ~SelfdeskController() override;

  // Starts the one-shot start timer.
  void Start();
  // Stops the server and disconnects; the program ends with exitCode. On
  // the desktop with ask, only after Ja to the question.
  bool Terminate(bool ask, int exitCode = 0);
  // The service's stop: the server and the databases, without ending the loop.
  void StopAndDisconnect();

  ServerInfo Info();
  // Runs on this object's thread when the server was started.
  void SetServingHook(std::function<void()> hook) { servingHook_ = std::move(hook); }

  bool Service() const { return service_; }
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }
  int Reconnects() const { return reconnects_; }
  QTimer& StartTimer() { return startTimer_; }
  Tdm_ESS_Server& Server() { return server_; }
  Tdm_ESS_S_Func_SWT& Swt() { return swt_; }

  // The lost connection's entry (any thread).
  void ReportConnectionLost();
  // SIGTERM's entry (any thread): queues the terminate action and ends
  // what the main thread may wait for on the database server (a call's
  // wait, a reconnect's connect), so that its loop gets to the action.
  void RequestStop();

 private:
  void OnStartTimer();
  void ReadSettingsAsService();
  void Reconnect();
  void End(int exitCode);
  // Stops the server on a thread of its own; false when it has not ended
  // within bound (the thread is left running).
  bool StopServerWithin(std::chrono::seconds bound);
  void Say(const std::string& text);

  bool service_;
  QTimer startTimer_;
  Tdm_ESS_S_Func_Common common_;
  Tdm_ESS_S_Func_SWT swt_;
  Tdm_ESS_S_Func_PZE pze_;
  Tdm_ESS_S_Func_BDE bde_;
  Tdm_ESS_Server server_;
  std::function<void()> servingHook_;
  std::atomic<bool> reconnectQueued_{false};
  // RequestStop came: a reconnect that fails meanwhile leaves the end to
  // the terminate action queued (exit code 0, no message).
  std::atomic<bool> stopRequested_{false};
  int reconnects_ = 0;
  std::size_t lastTerminals_ = 0;  // the status page's count while "/swt" is busy
  bool terminated_ = false;
  int exitCode_ = 0;
};

}  // namespace kalvex::selfdesk
