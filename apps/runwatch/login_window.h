// Runwatch's log-in window "Benutzeranmeldung": user name (a drop-down of
// the users, editable), masked password, "OK" and "Abbruch".
//
// The window runs on the short connection the program opens for it. On show
// it refreshes the system flags and makes sure a user can log in (the set-up
// user of an empty installation, an administrator). "OK" checks as
// login_check.h says: a wrong name or password gives the timed message and
// the window stays; a blocked log-in or a missing right disconnects, gives
// the timed message and ends the program; success closes the window with
// Accepted.
//
// While it exists the window is the application's exception handler: a lost
// connection (11276) or a server not found (11278) reconnects the system
// database alone; when that fails, the timed message "Datenbankserver nicht
// gefunden! ..." ends the program. Every other exception is dropped.
#pragma once

#include <QDialog>
#include <exception>

#include "apps/desktop/desktop_application.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kalvex::runwatch {

class LoginWindow : public QDialog {
 public:
  explicit LoginWindow(QWidget* parent = nullptr);

  bool LoggedIn() const { return loggedIn_; }
  // The window ended the program (blocked, no right, "Abbruch", no server).
  bool EndsProgram() const { return endsProgram_; }

  QComboBox& UserNameEdit() { return *userName_; }
  QLineEdit& PasswordEdit() { return *password_; }
  QPushButton& OkButton() { return *ok_; }
  QPushButton& CancelButton() { return *cancel_; }
  QLabel& VersionLabel() { return *version_; }

  // The system database after a lost connection; public for tests.
  void ReconnectLogin();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnOk();
  void OnCancel();
  void OnException(std::exception_ptr error);
  void ReloadUserNames();
  void EndProgram();

  desktop::ExceptionHandlerScope handlerScope_;
  QComboBox* userName_;
  QLineEdit* password_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QLabel* version_;
  bool prepared_ = false;
  bool loggedIn_ = false;
  bool endsProgram_ = false;
};

}  // namespace kalvex::runwatch
