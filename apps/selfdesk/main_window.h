// Selfdesk's window on the desktop: a small status page behind a tray icon.
// It is created hidden; the tray menu offers the about box and the end
// ("ESS Server beenden", Alt+X, after "Alle Verbindungen trennen und Server
// beenden?"). Closing only minimises, minimising hides, and a double-click
// on the tray icon toggles between the two. Once the controller serves, the
// info timer refreshes the page every second: connections (without the
// terminals), sessions, terminals, port, memory, the warnings about plain
// HTTP and a missing key, and "Läuft" or "Gestoppt" in the status bar.
#pragma once

#include <QMainWindow>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace kalvex::selfdesk {

class SelfdeskController;

inline constexpr int kInfoIntervalMs = 1000;

class TfrmMain_ESS_Server : public QMainWindow {
 public:
  explicit TfrmMain_ESS_Server(SelfdeskController& controller, QWidget* parent = nullptr);
  ~TfrmMain_ESS_Server() override;

  // The status page from the controller's figures.
  void UpdateServerInfo();
  void ToggleFromTray();

  QLabel& Connections() { return *lblConnections_; }
  QLabel& Sessions() { return *lblSessions_; }
  QLabel& Memory() { return *lblMemory_; }
  QLabel& Port() { return *lblPort1_; }
  QLabel& SWTConn() { return *lblSWTConn_; }
  QLabel& Warnings() { return *lblWarnings_; }
  QString StatusText() const;
  QMenu& TrayMenu() { return *trayMenu_; }
  QAction& TerminateAction() { return *actTerminate_; }
  QAction& AboutAction() { return *actAbout_; }
  QTimer& InfoTimer() { return infoTimer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowAbout();

  SelfdeskController& controller_;
  QLabel* lblConnections_;
  QLabel* lblSessions_;
  QLabel* lblMemory_;
  QLabel* lblPort1_;
  QLabel* lblSWTConn_;
  QLabel* lblWarnings_;
  QLabel* status_;
  QAction* actTerminate_;
  QAction* actAbout_;
  QMenu* trayMenu_;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer infoTimer_;
};

}  // namespace kalvex::selfdesk
