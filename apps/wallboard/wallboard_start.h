// Wallboard's program entry up to its shown window: the application name
// "Wallboard_V4" (a second instance ends silently), the shared INI file and
// its test (implausible: the message, then the end), the connection's
// messages as dialogs, the shared styles and then the board window.
#pragma once

#include <memory>

#include "apps/desktop/gui_styles.h"
#include "apps/wallboard/board_window.h"

namespace kalvex::wallboard {

inline constexpr const char* kApplicationName = "Wallboard_V4";

struct WallboardStart {
  bool run = false;   // the window is up: run the event loop
  int exitCode = 0;   // else the program ends with this code
  std::unique_ptr<desktop::GuiEssentials> styles;
  std::unique_ptr<BoardWindow> window;
};

// maximized: the program shows its window maximised; tests show it normally.
WallboardStart StartWallboard(bool maximized = true);

}  // namespace kalvex::wallboard
