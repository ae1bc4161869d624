// Runwatch's program entry up to its main window: the application name
// "Runwatch4" (a second instance ends silently), the shared INI file and its
// test, a connection of its own for the log-in window, and after a log-in
// the shared styles and the main window.
//
// A failed log-in connect shows the connection's error, then "Lokalen
// Datenbankserver nicht gefunden!" (local mode), nothing more (embedded) or
// "Datenbankserver (<ConnectStr>) nicht gefunden!" (remote), and ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/desktop/gui_styles.h"
#include "apps/runwatch/main_window.h"

namespace kalvex::runwatch {

class LoginWindow;

inline constexpr const char* kApplicationName = "Runwatch4";

struct RunwatchStart {
  bool run = false;  // the main window is up: run the event loop
  int exitCode = 0;  // else the program ends with this code
  std::unique_ptr<desktop::GuiEssentials> styles;
  std::unique_ptr<MainWindow> window;
};

// How the log-in window is run: exec() in the program; tests answer it.
using LoginRunner = std::function<void(LoginWindow& window)>;

RunwatchStart StartRunwatch(const std::string& firstParameter, const LoginRunner& runLogin = {},
                            bool maximized = true);

}  // namespace kalvex::runwatch
