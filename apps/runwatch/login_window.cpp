/*
 * Runs the log-in dialog: it loads the users on the first show and turns the outcome of CheckLogin
 * into a closed dialog, a timed message or the end of the program. Exceptions arrive at
 * OnException through handlerScope_, which either reconnects the system database or writes a trace
 * and leaves the dialog open. The caller reads the result from LoggedIn and EndsProgram once the
 * dialog has closed.
 */
#include "apps/runwatch/login_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/base/event_log.h"
#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/login_check.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "connection/db_connect.h"
#include "model/settings/benutzer.h"
#include "model/settings/system_flags.h"
#include "platform/db/db_error.h"
#include "platform/trace.h"

namespace kalvex::runwatch {

// The widgets get the dialog or its layouts as parents, so Qt deletes them and the member pointers
// own nothing.
LoginWindow::LoginWindow(QWidget* parent)
    : QDialog(parent), handlerScope_([this](std::exception_ptr error) { OnException(error); }) {
  setWindowTitle(QStringLiteral("Benutzeranmeldung"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* product = new QLabel(QString::fromStdString(RunwatchProfile().ApplicationTitle), this);
  QFont productFont = product->font();
  // The shared font may be set in pixels or in points.
  if (productFont.pixelSize() > 0) {
    // Both branches enlarge the font to 1.6 times its size; in whole pixels 8 / 5 turns 13 into
    // 104 / 5 = 20.
    productFont.setPixelSize(productFont.pixelSize() * 8 / 5);
  } else {
    productFont.setPointSizeF(productFont.pointSizeF() * 1.6);
  }
  productFont.setBold(true);
  product->setFont(productFont);
  layout->addWidget(product);
  version_ = new QLabel(this);
  layout->addWidget(version_);

  auto* form = new QFormLayout();
  userName_ = new QComboBox(this);
  userName_->setEditable(true);
  userName_->setObjectName(QStringLiteral("edtUserName"));
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  password_->setObjectName(QStringLiteral("edtPasswort"));
  form->addRow(QStringLiteral("Benutzername"), userName_);
  form->addRow(QStringLiteral("Paßwort"), password_);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  layout->addWidget(buttons);
  connect(ok_, &QPushButton::clicked, this, &LoginWindow::OnOk);
  connect(cancel_, &QPushButton::clicked, this, &LoginWindow::OnCancel);
}

void LoginWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the dialog reappears, but users and flags are prepared once.
  if (prepared_) return;
  prepared_ = true;
  Trace(Profile.ApplicationTitle + ": Benutzeranmeldung");
  // CheckLogin reads the flags as last refreshed, so they are fetched before a try is possible.
  RefreshSystemFlags();
  version_->setText(QStringLiteral("Version ") + QString::fromStdString(ExeVersion));
  PrepareLoginUsers();
  ReloadUserNames();
  raise();
  activateWindow();
}

void LoginWindow::ReloadUserNames() {
  // Clearing the box wipes the edit text, and the first item added to an empty box becomes
  // current. Saving and restoring the text keeps what was typed, or leaves the field empty instead
  // of preselecting the first user.
  const QString typed = userName_->currentText();
  userName_->clear();
  for (const std::string& name : LoginUserNames()) userName_->addItem(QString::fromStdString(name));
  userName_->setCurrentText(typed);
}

void LoginWindow::OnOk() {
  LoginOutcome outcome = LoginOutcome::Wrong;
  try {
    outcome = CheckLogin(userName_->currentText().toStdString(), password_->text().toStdString());
  } catch (...) {
    // Handed on here, not thrown back through the button's code.
    desktop::HandleException(std::current_exception());
    return;
  }
  switch (outcome) {
    case LoginOutcome::LoggedIn:
      loggedIn_ = true;
      accept();
      return;
    case LoginOutcome::Wrong:
      desktop::ShowTimedErrorMessage(kLoginWrongMessage, kLoginMessageSeconds);
      return;
    case LoginOutcome::Blocked:
      // Disconnects before the message, so that no connection is held open while it is on screen.
      DisconnectDatabases();
      desktop::ShowTimedErrorMessage(kLoginBlockedMessage, kLoginMessageSeconds);
      Trace(Profile.ApplicationTitle + " wird beendet aufgrund aktiver Anmeldesperre");
      EndProgram();
      return;
    case LoginOutcome::NoRight:
      DisconnectDatabases();
      desktop::ShowTimedErrorMessage(kLoginNoRightMessage, kLoginMessageSeconds);
      EndProgram();
      return;
  }
}

void LoginWindow::OnCancel() {
  loggedIn_ = false;
  EndProgram();
}

void LoginWindow::EndProgram() {
  // Set before reject, so that the flag is already right when the dialog reports its result.
  endsProgram_ = true;
  reject();
}

void LoginWindow::OnException(std::exception_ptr error) {
  try {
    // Only a catch clause can tell the type behind an exception_ptr, hence the rethrow.
    std::rethrow_exception(error);
  } catch (const db::DbError& e) {
    if (e.Kind() == db::ErrorKind::ConnectionLost || e.Kind() == db::ErrorKind::ServerNotFound) {
      ReconnectLogin();
      return;
    }
    // Any other error while the log-in window is open is dropped: the window stays for the next try.
    Trace(Profile.ApplicationTitle + ": " + e.what());
  } catch (const std::exception& e) {
    Trace(Profile.ApplicationTitle + ": " + e.what());
  } catch (...) {
  }
}

void LoginWindow::ReconnectLogin() {
  WriteEventLog("reconnect after a lost connection (log-in)");
  DisconnectDatabases();
  // A false answer and a DbError both count as no server. After a successful reconnect nothing is
  // repeated: the user presses OK again.
  bool connected = false;
  try {
    connected = ConnectSysDatabase(false);
  } catch (const db::DbError&) {
    connected = false;
  }
  if (!connected) {
    desktop::ShowTimedErrorMessage(kLoginNoServerMessage, kLoginMessageSeconds);
    EndProgram();
  }
}

}  // namespace kalvex::runwatch
