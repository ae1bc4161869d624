/*
 * Asks for a database user and password in a modal dialog and offers this to the database client
 * as a callback. LoginPromptScope registers LoginPrompt for its own lifetime; each call on the GUI
 * thread builds a new dialog, fills in the caller's values and copies the edited ones back only
 * after OK.
 */
#include "apps/selfdesk/login_prompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/db/password_prompt.h"
#include "platform/held_locks.h"
#include "platform/trace.h"

namespace kalvex::selfdesk {

namespace {
constexpr int kDialogHeight = 205;
}

TfrmkalvexLogin::TfrmkalvexLogin(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Kalvex Dienst Login"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  paTop_ = new QWidget(this);
  auto* top = new QVBoxLayout(paTop_);
  laDescription_ = new QLabel(paTop_);
  laDescription_->setAlignment(Qt::AlignCenter);
  laDescription_->setWordWrap(true);
  top->addWidget(laDescription_);
  layout->addWidget(paTop_);
  auto* form = new QFormLayout();
  edUserName_ = new QLineEdit(this);
  edPassword_ = new QLineEdit(this);
  edPassword_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("&Benutzername:"), edUserName_);
  form->addRow(QStringLiteral("&Passwort:"), edPassword_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
  // OK goes to this class's accept(), which tests the fields; the cancel button goes straight to
  // QDialog::reject.
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmkalvexLogin::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

std::string TfrmkalvexLogin::UserName() const { return edUserName_->text().toStdString(); }
void TfrmkalvexLogin::SetUserName(const std::string& name) { edUserName_->setText(QString::fromStdString(name)); }
std::string TfrmkalvexLogin::Password() const { return edPassword_->text().toStdString(); }
void TfrmkalvexLogin::SetPassword(const std::string& password) {
  edPassword_->setText(QString::fromStdString(password));
}
// Whether there is a description is decided at each showing. Without one the top panel is hidden
// and its height taken off the dialog's 205. A user name already filled in moves the focus on to
// the password.
void TfrmkalvexLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const bool described = !laDescription_->text().isEmpty();
  paTop_->setVisible(described);
  resize(width(), described ? kDialogHeight : kDialogHeight - paTop_->sizeHint().height());
  if (!edUserName_->text().isEmpty()) edPassword_->setFocus();
}

// The user name is tested first, so with both fields empty it gets the focus. Returning before
// QDialog::accept keeps the dialog open; an accepted dialog thus never yields an empty value.
void TfrmkalvexLogin::accept() {
  for (QLineEdit* edit : {edUserName_, edPassword_}) {
    if (edit->text().isEmpty()) {
      edit->setFocus();
      QApplication::beep();
      return;
    }
  }
  QDialog::accept();
}

bool LoginPrompt(std::string& userName, std::string& password) {
  // Qt widgets belong to the GUI thread. The null test must come first, as a process without an
  // application object has no thread to compare with.
  if (qApp == nullptr || QThread::currentThread() != qApp->thread()) return false;
  CheckNoLockHeld("\"Kalvex Dienst Login\"");
  Trace("Kalvex Dienst Login: Passwort für " + userName + " erfragt");
  TfrmkalvexLogin dialog;
  dialog.SetUserName(userName);
  dialog.SetPassword(password);
  if (dialog.exec() != QDialog::Accepted) return false;
  userName = dialog.UserName();
  password = dialog.Password();
  return true;
}

LoginPromptScope::LoginPromptScope() { db::SetPasswordPrompt(LoginPrompt); }

// The prompt is removed before the passwords are forgotten. It is reset to none, not to an earlier
// prompt, so scopes must not be nested.
LoginPromptScope::~LoginPromptScope() {
  db::SetPasswordPrompt(nullptr);
  db::ForgetPromptedPasswords();
}

}  // namespace kalvex::selfdesk
