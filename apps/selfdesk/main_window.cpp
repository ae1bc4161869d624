/*
 * Shows the controller's figures and passes the user's wish to end the program back to it. The
 * constructor builds the page, the actions and, where possible, the tray icon, but the timer rests
 * until the controller calls the serving hook. Closing runs through a chain: closeEvent minimises,
 * changeEvent sees the new state and hides the window a moment later, and ToggleFromTray brings it
 * back. The controller is held by reference and must outlive the window, whose destructor still
 * calls it.
 */
#include "apps/selfdesk/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include "apps/desktop/about_box.h"
#include "apps/selfdesk/selfdesk_controller.h"
#include "platform/held_locks.h"

namespace kalvex::selfdesk {
namespace {

// The tray's picture: a blue square with a white server slot.
QIcon TrayPicture() {
  QPixmap picture(32, 32);
  picture.fill(QColor("#316AC5"));
  QPainter painter(&picture);
  painter.fillRect(6, 12, 20, 8, Qt::white);
  return QIcon(picture);
}

}  // namespace

TfrmMain_ESS_Server::TfrmMain_ESS_Server(SelfdeskController& controller, QWidget* parent)
    : QMainWindow(parent), controller_(controller) {
  setWindowTitle(QStringLiteral("Kalvex ESS Server"));
  resize(439, 297);

  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  setCentralWidget(page);
  // The initial text stands until the first UpdateServerInfo replaces it.
  auto addRow = [&](const char* caption, const char* initial) {
    auto* value = new QLabel(QString::fromUtf8(initial), page);
    form->addRow(QString::fromUtf8(caption), value);
    return value;
  };
  lblConnections_ = addRow("Aktuelle Anzahl Verbindungen ESS:", "<keine>");
  lblSessions_ = addRow("Aktuelle Anzahl Sessions:", "<keine>");
  lblMemory_ = addRow("Aktueller Speicherbedarf:", "<keine>");
  lblPort1_ = addRow("Kommunikationsport #1:", "<keiner>");
  lblSWTConn_ = addRow("Aktuelle Anzahl Verbindungen SWT:", "<keine>");
  lblWarnings_ = new QLabel(page);
  lblWarnings_->setStyleSheet(QStringLiteral("color: #B00000"));
  layout->addWidget(lblWarnings_);
  layout->addStretch();
  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);

  actTerminate_ = new QAction(QStringLiteral("ESS Server beenden"), this);
  actTerminate_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  // The end goes through the controller, since close() would only minimise the window.
  connect(actTerminate_, &QAction::triggered, this, [this] { controller_.Terminate(true); });
  actAbout_ = new QAction(QStringLiteral("Info über Kalvex ESS Server..."), this);
  connect(actAbout_, &QAction::triggered, this, &TfrmMain_ESS_Server::ShowAbout);
  // A shortcut works through the widgets its action is added to; this gives the window itself
  // Alt+X, besides the tray menu.
  addAction(actTerminate_);
  trayMenu_ = new QMenu(this);
  trayMenu_->addAction(actAbout_);
  trayMenu_->addSeparator();
  trayMenu_->addAction(actTerminate_);
  // Without a system tray tray_ stays null, which the destructor allows for.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(TrayPicture(), this);
    tray_->setToolTip(windowTitle());
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick) ToggleFromTray();
    });
    tray_->show();
  }

  infoTimer_.setInterval(kInfoIntervalMs);
  connect(&infoTimer_, &QTimer::timeout, this, [this] {
    // A minimised window skips the refresh, so after restoring the old figures can stand until the
    // next tick, about a second.
    if (!isMinimized()) UpdateServerInfo();
  });
  // The first update is made directly because the timer's first tick comes only after a full
  // interval.
  controller_.SetServingHook([this] {
    UpdateServerInfo();
    infoTimer_.start();
  });
}

TfrmMain_ESS_Server::~TfrmMain_ESS_Server() {
  // The hook captures this window, so it must be gone before the window is.
  controller_.SetServingHook(nullptr);
  if (tray_ != nullptr) tray_->hide();
}

QString TfrmMain_ESS_Server::StatusText() const { return status_->text(); }

void TfrmMain_ESS_Server::UpdateServerInfo() {
  // One snapshot feeds all the figures, so they belong to the same moment.
  const ServerInfo info = controller_.Info();
  lblConnections_->setText(QString::number(info.connections));
  lblSessions_->setText(QString::number(info.sessions));
  lblSWTConn_->setText(QString::number(info.terminals));
  lblMemory_->setText(QString::fromStdString(info.memory));
  lblPort1_->setText(QString::number(info.port));
  status_->setText(info.running ? QStringLiteral("Läuft") : QStringLiteral("Gestoppt"));
  const SelfdeskSettings& settings = controller_.Server().Settings();
  QStringList warnings;
  // TLS needs both files, so one missing name is enough for the warning. With the secure key empty
  // too, the line reads "Warnung: ohne TLS, ohne Schlüssel".
  if (settings.tlsCertFile.empty() || settings.tlsKeyFile.empty()) warnings << QStringLiteral("ohne TLS");
  if (settings.secureKey.empty()) warnings << QStringLiteral("ohne Schlüssel");
  lblWarnings_->setText(warnings.isEmpty() ? QString() : QStringLiteral("Warnung: ") + warnings.join(", "));
}

void TfrmMain_ESS_Server::closeEvent(QCloseEvent* event) {
  // Only after the controller has terminated does a close request really close the window.
  if (controller_.Terminated()) {
    event->accept();
    return;
  }
  // The server keeps serving: closing only minimises.
  event->ignore();
  showMinimized();
}

void TfrmMain_ESS_Server::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // After the state change has finished (showMinimized shows the window
  // again after setting the state): a minimised window leaves the screen.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // The state is tested again because the window may have been restored before the queued call
    // runs. With this as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) hide();
    });
  }
}

void TfrmMain_ESS_Server::ToggleFromTray() {
  // Hiding does not clear the minimised state, so this also recognises a hidden window. Only the
  // minimised bit is removed, which lets a maximised window come back maximised.
  if (isMinimized()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
  } else {
    showMinimized();
  }
}

void TfrmMain_ESS_Server::ShowAbout() {
  desktop::AboutBox box(desktop::AboutVariant::Selfdesk, this);
  CheckNoLockHeld("about box");
  box.exec();
}

}  // namespace kalvex::selfdesk
