// Selfdesk's two small windows offscreen: the command-line help and the
// database log-in prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>
#include <string>
#include <thread>
#include <mutex>
#include <vector>

#include "apps/selfdesk/command_line_help_window.h"
#include "apps/selfdesk/login_prompt.h"
#include "apps/desktop/message_boxes.h"
#include "apps/service/help_text.h"
#include "common/data/server_tools.h"
#include "platform/db/password_prompt.h"
#include "platform/debug_check.h"
#include "platform/held_locks.h"
#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {
namespace {

TEST(CommandLineHelpWindow, ShowsTheHelpReadOnly) {
  Tfrm_CommandlineHelp window(ProgramHelpText());
  EXPECT_EQ(window.windowTitle(), "Kommandozeilen-Optionen");
  EXPECT_EQ(window.minimumSize(), QSize(500, 400));
  EXPECT_TRUE(window.Memo1().isReadOnly());
  const QString text = window.Memo1().toPlainText();
  EXPECT_TRUE(text.startsWith("/HELP, /?\n  Zeigt diese Hilfe an\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("/NOICON\n  Kein Icon oder Benutzeroberfläche")) << text.toStdString();
}

// Runs act on the prompt's dialog once it is on screen.
void WhenShown(std::function<void(TfrmkalvexLogin&)> act) {
  auto* poll = new QTimer();
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TfrmkalvexLogin*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      poll->stop();
      poll->deleteLater();
      act(*dialog);
      return;
    }
  });
  poll->start();
}

TEST(LoginPrompt, OkNeedsBothFieldsAndCancelKeepsTheValues) {
  TfrmkalvexLogin dialog;
  EXPECT_EQ(dialog.windowTitle(), "Kalvex Dienst Login");
  EXPECT_EQ(dialog.PasswordEdit().echoMode(), QLineEdit::Password);
  dialog.SetUserName("kalvex_internal");
  dialog.accept();  // no password yet: stays open
  EXPECT_EQ(dialog.result(), 0);
  dialog.SetPassword("geheim");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.UserName(), "kalvex_internal");
  EXPECT_EQ(dialog.Password(), "geheim");

  // Through the prompt: OK hands the edited values back, cancel none.
  std::string user = "kalvex_internal", password;
  WhenShown([](TfrmkalvexLogin& shown) {
    shown.SetPassword("pw");
    shown.accept();
  });
  EXPECT_TRUE(LoginPrompt(user, password));
  EXPECT_EQ(password, "pw");
  WhenShown([](TfrmkalvexLogin& shown) { shown.reject(); });
  std::string other = "x";
  EXPECT_FALSE(LoginPrompt(user, other));
  EXPECT_EQ(other, "x");

  // A server worker's connect asks nobody.
  bool answered = true;
  std::thread worker([&] { answered = LoginPrompt(user, password); });
  worker.join();
  EXPECT_FALSE(answered);
}

// No dialog runs its event loop while this thread holds a lock that a
// worker may wait for: in a Debug build the entries stop at one, and the
// text names the lock. Each entry is checked before anything is shown, so
// the boxes' hook and a test's prompt do not hide it.
TEST(NoDialogUnderLock, EveryDialogEntryRefusesUnderTheFlagsOrAModuleLock) {
  if (!kDebugChecks) GTEST_SKIP() << "the check is on in Debug builds only";
  RuleThrowScope throws;
  const desktop::MessageBoxHook previousHook =
      desktop::SetMessageBoxHook([](const desktop::MessageRequest&) { return desktop::MessageAnswer::Ok; });
  const db::PasswordPrompt previousPrompt = db::SetPasswordPrompt([](std::string&, std::string&) { return false; });
  http::RemoteModule swt("/swt");
  std::string user = "kalvex_internal", password;
  const std::function<void()> dialogs[] = {
      [] { desktop::ShowErrorMessage("Fehler"); },
      [] { desktop::AskYesNo("Wirklich?"); },
      [&] { db::detail::AskPassword(user, password); },
      [&] { LoginPrompt(user, password); },
  };
  for (const std::function<void()>& open : dialogs) {
    {
      std::lock_guard flags(SysFlagsLock());
      try {
        open();
        ADD_FAILURE() << "opened under SysFlagsLock";
      } catch (const RuleBroken& broken) {
        EXPECT_NE(std::string(broken.what()).find("NoDialogUnderLock"), std::string::npos) << broken.what();
        EXPECT_NE(std::string(broken.what()).find("SysFlagsLock"), std::string::npos) << broken.what();
      }
    }
    {
      std::unique_lock module(swt.Lock());
      EXPECT_THROW(open(), RuleBroken);
      module.unlock();
    }
    EXPECT_TRUE(HeldLocks().empty());
  }
  // Taken and released, recursively too: nothing held, the entries open.
  {
    std::lock_guard outer(SysFlagsLock());
    std::lock_guard inner(SysFlagsLock());
    EXPECT_EQ(HeldLocks(), (std::vector<std::string>{"SysFlagsLock", "SysFlagsLock"}));
  }
  EXPECT_NO_THROW(desktop::ShowErrorMessage("Fehler"));
  EXPECT_NO_THROW(db::detail::AskPassword(user, password));
  db::SetPasswordPrompt(previousPrompt);
  desktop::SetMessageBoxHook(previousHook);
}

}  // namespace
}  // namespace kalvex::selfdesk
