// The database client's log-in prompt on the desktop: the dialog "Kalvex
// Dienst Login" with user name and password, asked when PostgreSQL wants a
// password that libpq's password file lacks (platform/db/password_prompt.h).
// The password stays in memory.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QWidget;

namespace kalvex::selfdesk {

class TfrmkalvexLogin : public QDialog {
 public:
  explicit TfrmkalvexLogin(QWidget* parent = nullptr);

  std::string UserName() const;
  void SetUserName(const std::string& name);
  std::string Password() const;
  void SetPassword(const std::string& password);

  QLineEdit& UserNameEdit() { return *edUserName_; }
  QLineEdit& PasswordEdit() { return *edPassword_; }

  // OK with an empty field puts the focus there and beeps; else accepts.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* paTop_;
  QLabel* laDescription_;
  QLineEdit* edUserName_;
  QLineEdit* edPassword_;
};

// Shows the dialog with the values; on OK true and the edited values, on
// cancel false and the values untouched. Off the GUI thread (a server
// worker's connect) it asks nobody and answers false.
bool LoginPrompt(std::string& userName, std::string& password);

// Installs LoginPrompt as the database client's prompt for the scope.
class LoginPromptScope {
 public:
  LoginPromptScope();
  ~LoginPromptScope();
  LoginPromptScope(const LoginPromptScope&) = delete;
  LoginPromptScope& operator=(const LoginPromptScope&) = delete;
};

}  // namespace kalvex::selfdesk
