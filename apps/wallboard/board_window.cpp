/*
 * Runs the board's window from its first show to its exit code. The first show event prepares the
 * databases and starts a refresh; from then on the cycle timer or the button starts a read on
 * reader_, whose result comes back through OnReadDone into model_, which view_ displays. busy_
 * lets one read run at a time, and terminated_ blocks new work once Terminate has run. Each end
 * goes through Terminate, which keeps the exit code. Where the databases are disconnected, the
 * reader is closed first.
 */
#include "apps/wallboard/board_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "common/base/event_log.h"
#include "apps/desktop/about_box.h"
#include "apps/desktop/desktop_application.h"
#include "apps/desktop/message_boxes.h"
#include "apps/wallboard/card_view.h"
#include "common/base/program_profile.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "platform/db/db_error.h"
#include "platform/trace.h"
#include "platform/held_locks.h"

namespace kalvex::wallboard {

namespace {

constexpr const char* kNoRightMessage = "Der aktuelle Benutzer hat keine Admin-Rechte!\rBitte korrigieren und neu starten.";
constexpr const char* kLostConnectionMessage = "Verbindung zum Datenbankserver verloren, bitte neu starten!";
constexpr const char* kNoServerMessage = "Datenbankserver nicht gefunden!";
// The preparation's own trace text, shown as the message of a failed start.
constexpr const char* kPreparationFailed = "Die Vorbereitung der Datenbank ist fehlgeschlagen: ";

// The tray's picture: the board's blue with a white card.
QIcon TrayPicture() {
  QPixmap picture(32, 32);
  picture.fill(QColor("#316AC5"));
  QPainter painter(&picture);
  painter.fillRect(6, 9, 20, 14, QColor("#B7FFB7"));
  return QIcon(picture);
}

}  // namespace

BoardWindow::BoardWindow(QWidget* parent)
    : QMainWindow(parent), handlerScope_([this](std::exception_ptr error) { OnException(error); }) {
  setWindowTitle(QStringLiteral("Kalvex Dororazanzeige"));
  resize(892, 607);

  // The display panel ("Anzeige") with the cards.
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Anzeige"));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  view_ = new CardView(panel);
  view_->setModel(&model_);
  panelLayout->addWidget(view_, 1);

  // The bottom panel: cycle time and the refresh button.
  auto* bottom = new QWidget(panel);
  auto* bottomLayout = new QHBoxLayout(bottom);
  auto* cycleLabel = new QLabel(QStringLiteral("Zykluszeit"), bottom);
  cycleEdit_ = new QSpinBox(bottom);
  cycleEdit_->setObjectName(QStringLiteral("CycleEdit"));
  // The range comes before the value, since a spin box clamps values to its range. The minimum
  // keeps the cycle timer at 2 * 1000 = 2000 ms or more.
  cycleEdit_->setRange(2, 300);
  cycleEdit_->setSuffix(QStringLiteral(" sec"));
  cycleEdit_->setValue(5);
  cycleLabel->setBuddy(cycleEdit_);
  refreshButton_ = new QPushButton(QStringLiteral("Jetzt aktualisieren"), bottom);
  refreshButton_->setObjectName(QStringLiteral("actBtn"));
  bottomLayout->addWidget(cycleLabel);
  bottomLayout->addWidget(cycleEdit_);
  bottomLayout->addWidget(refreshButton_);
  bottomLayout->addStretch(1);
  panelLayout->addWidget(bottom);
  setCentralWidget(panel);
  statusBar();

  actClose_ = new QAction(QStringLiteral("Dororazanwendung beenden"), this);
  actClose_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  actAbout_ = new QAction(QStringLiteral("Info über Kalvex Dororaz..."), this);
  addAction(actClose_);
  addAction(actAbout_);
  connect(actClose_, &QAction::triggered, this, &QWidget::close);
  connect(actAbout_, &QAction::triggered, this, &BoardWindow::ShowAbout);
  connect(refreshButton_, &QPushButton::clicked, this, &BoardWindow::RefreshDororaz);
  connect(cycleEdit_, &QSpinBox::valueChanged, this, &BoardWindow::OnCycleEditChanged);

  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(TrayPicture(), this);
    auto* menu = new QMenu(this);
    QAction* showBoard = menu->addAction(QStringLiteral("Dororaz anzeigen"));
    connect(showBoard, &QAction::triggered, this, &BoardWindow::ShowFromTray);
    menu->addSeparator();
    menu->addAction(actClose_);
    menu->addAction(actAbout_);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick) ToggleFromTray();
    });
    tray_->show();
  }

  startTimer_.setSingleShot(true);
  startTimer_.setInterval(kStartTimerMs);
  connect(&startTimer_, &QTimer::timeout, this, [this] { cycleTimer_.start(); });
  cycleTimer_.setInterval(5000);
  connect(&cycleTimer_, &QTimer::timeout, this, &BoardWindow::OnCycleTimer);
}

BoardWindow::~BoardWindow() {
  // The reader's result is posted to this window: wait for it while the
  // window still exists.
  reader_.Close();
}

void BoardWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window can get further show events, such as after being restored. The flag is set before
  // Prepare, whose message dialogs run event loops in which another one could arrive.
  if (prepared_ || terminated_) return;
  prepared_ = true;
  Prepare();
}

void BoardWindow::Prepare() {
  if (!ConnectAllDatabases(false, false, false)) {
    ShowConnectError();
    desktop::ShowErrorMessage(kNoServerMessage);
    Terminate(1);
    return;
  }
  try {
    InitSystemData();
  } catch (const std::exception& e) {
    // Without its system data the board would never refresh: say why and end.
    desktop::ShowErrorMessage(std::string(kPreparationFailed) + e.what());
    Terminate(1);
    return;
  }
  Trace(Profile.ApplicationTitle + ": Datenbank verbunden und vorbereitet");
  cycleSeconds_ = kDefaultCycleSeconds;
  cycleEdit_->setValue(kDefaultCycleSeconds);
  cycleTimer_.setInterval(cycleSeconds_ * 1000);
  // RefreshDororaz takes this flag over and clears it, so it must be set first: one read carries
  // it, and just for that one does a missing right end the program.
  firstReadPending_ = true;
  RefreshDororaz();
  // With the default cycle the first tick comes about 1 + 10 = 11 seconds after this point, as the
  // start timer's timeout is what starts the cycle timer.
  startTimer_.start();
}

void BoardWindow::RefreshDororaz() {
  // Tested before firstReadPending_ is taken, so a refused call does not use up the first read's
  // mark. OnReadDone clears busy_ and enables the button again.
  if (busy_ || terminated_) return;
  busy_ = true;
  refreshButton_->setEnabled(false);
  const bool first = std::exchange(firstReadPending_, false);
  reader_.Start(this, [this, first](BoardReadResult result) { OnReadDone(std::move(result), first); });
}

void BoardWindow::OnReadDone(BoardReadResult result, bool firstRead) {
  model_.SetCards(std::move(result.cards));
  busy_ = false;
  refreshButton_->setEnabled(true);
  // Only OnCycleTimer sets this flag, so a read begun with the button leaves the running timer
  // alone. The restart comes before the error is looked at, so a failed read does not end the
  // cycle; Terminate stops the timer again.
  if (std::exchange(restartCycleAfterRefresh_, false) && !terminated_) cycleTimer_.start();
  if (!result.error) return;
  if (firstRead && desktop::IsDbErrorKind(result.error, db::ErrorKind::NoRight)) {
    desktop::ShowErrorMessage(kNoRightMessage);
    Terminate(1);
    return;
  }
  desktop::HandleException(result.error);
}

void BoardWindow::OnCycleTimer() {
  cycleTimer_.stop();
  if (busy_) {
    // Another refresh runs: the cycle goes on at once.
    cycleTimer_.start();
    return;
  }
  // The timer stays off until OnReadDone, so the cycle counts from the end of a read: with 10
  // seconds and a read of 3, ticks are 13 seconds apart.
  restartCycleAfterRefresh_ = true;
  RefreshDororaz();
}

// A new interval restarts the count of a running timer; a stopped one stays stopped and uses it at
// its next start.
void BoardWindow::OnCycleEditChanged(int seconds) {
  cycleSeconds_ = seconds;
  cycleTimer_.setInterval(cycleSeconds_ * 1000);
}

void BoardWindow::OnException(std::exception_ptr error) {
  desktop::LogDatabaseError(error);
  if (desktop::IsDbErrorKind(error, db::ErrorKind::ConnectionLost)) {
    ReconnectAfterLostConnection();
    return;
  }
  // Every other error is dropped; the trace keeps it for whoever looks.
  Trace(Profile.ApplicationTitle + ": " + desktop::DescribeException(error));
}

void BoardWindow::ReconnectAfterLostConnection() {
  if (terminated_) return;
  Trace(Profile.ApplicationTitle + ": Verbindung verloren, neuer Verbindungsaufbau");
  WriteEventLog("reconnect after a lost connection");
  // The reader works on its own thread, so it is closed before the databases are disconnected.
  reader_.Close();
  DisconnectDatabases();
  bool connected = false;
  try {
    connected = ConnectByProfile(true, false, false);
  } catch (const db::DbError&) {
    connected = false;
  }
  if (!connected) {
    desktop::ShowErrorMessage(kLostConnectionMessage);
    Terminate(1);
    return;
  }
  try {
    reader_.Open();
  } catch (const std::exception& e) {
    // Errors of a refresh end it silently; the next read tries again and reports what it finds.
    Trace(Profile.ApplicationTitle + ": " + e.what());
  }
}

void BoardWindow::closeEvent(QCloseEvent* event) {
  if (terminated_) {
    event->accept();
    return;
  }
  if (!desktop::AskYesNo("Wollen Sie " + Profile.ApplicationTitle + " wirklich beenden?")) {
    event->ignore();
    return;
  }
  EndAsClosed();
  event->accept();
}

void BoardWindow::EndOnSignal() {
  // Without the test, a signal after a failed start would replace exit code 1 with 0.
  if (!terminated_) EndAsClosed();
}

void BoardWindow::EndAsClosed() {
  // The timers stop first, so that no tick starts a read once the reader is closed.
  startTimer_.stop();
  cycleTimer_.stop();
  reader_.Close();
  DisconnectDatabases();
  Terminate(0);
}

// The outcome is kept in members because QCoreApplication::exit has no effect before the event
// loop has been entered, and Prepare can fail during the first show. StartWallboard then reads it
// through Terminated and ExitCode.
void BoardWindow::Terminate(int exitCode) {
  terminated_ = true;
  exitCode_ = exitCode;
  startTimer_.stop();
  cycleTimer_.stop();
  if (tray_ != nullptr) tray_->hide();
  hide();
  QCoreApplication::exit(exitCode);
}

void BoardWindow::ShowAbout() {
  desktop::AboutBox box(desktop::AboutVariant::Wallboard, this);
  // exec runs a nested event loop, so a lock held here would stay held until the dialog is closed,
  // while the timers go on firing.
  CheckNoLockHeld("about box");
  box.exec();
}

void BoardWindow::ToggleFromTray() {
  if (isMinimized()) {
    showMaximized();
    raise();
    activateWindow();
  } else {
    showMinimized();
  }
}

void BoardWindow::ShowFromTray() {
  // Clears the minimised bit alone, so a maximised board comes back maximised and a normal one
  // normal; ToggleFromTray restores to maximised in either case.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

}  // namespace kalvex::wallboard
