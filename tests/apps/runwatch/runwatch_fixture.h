// Runwatch's window tests on a fresh installation, embedded (SQLite) and
// remote (PostgreSQL): the plant of plant_fixture.h, Runwatch's own INI file
// in a settings folder of the test, the message boxes answered and written
// down, and the fake evaluation bound.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/desktop/gui_styles.h"
#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/main_window.h"
#include "tests/apps/qt_waits.h"
#include "tests/apps/runwatch/fake_evaluation.h"
#include "tests/apps/runwatch/plant_fixture.h"
#include "tests/connection/connection_fixture.h"

namespace kalvex::testing {

// Runs work inside an event handler, as a click or a timer would: what it
// throws reaches the application's exception handler. (An exception out of
// a queued functor would skip Qt's own clean-up after the call.)
void RunInEventHandler(std::function<void()> work);

class RunwatchTest : public ConnectionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runwatch_V4.INI with the [Settings] lines given.
  void WriteJMIni(const std::string& settingsLines);
  // Logs the user in as the log-in window would (CurrentBenutzer, AppRechte).
  void LogIn(const std::string& userName);
  // Creates and shows the main window and waits until its start timer has
  // run (connect, preparation, first evaluation).
  runwatch::MainWindow& Show(const std::string& firstParameter = "");
  bool Started();
  bool HasMessage(const std::string& text) const;

  tObDate today_;
  plant::Plant plant_;
  FakeEvaluation evaluation_;
  std::string iniDir_;
  std::unique_ptr<desktop::GuiEssentials> styles_;
  std::unique_ptr<runwatch::MainWindow> window_;
  std::vector<std::string> messages_;
  std::vector<int> timeouts_;
  desktop::MessageAnswer answer_ = desktop::MessageAnswer::Yes;
};

}  // namespace kalvex::testing
