/*
 * Decides from the environment whether windows can be shown, and words the message for the case
 * that they cannot. A chosen Qt platform that needs no display settles the question before any
 * display is tried.
 */
#include "apps/desktop/screen_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/service/service_mode.h"

namespace kalvex::desktop {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The platform chosen by QT_QPA_PLATFORM needs a display only when it is
// X11's or Wayland's own.
bool PlatformNeedsDisplay() {
  // Relies on the caller having tested IsSet() first, since a std::string must not be built from
  // null.
  const std::string platform = std::getenv("QT_QPA_PLATFORM");
  // Compares prefixes, so "wayland-egl" counts as Wayland too.
  return platform.rfind("xcb", 0) == 0 || platform.rfind("wayland", 0) == 0;
}

}  // namespace

bool ScreenAvailable() {
  if (IsSet("QT_QPA_PLATFORM") && !PlatformNeedsDisplay()) return true;
  return DisplayReachable(ProcessEnvironment());
}

int EndWithoutScreen(const char* program) {
  const std::string named = NamedDisplays(ProcessEnvironment());
  if (named.empty()) {
    std::fprintf(stderr, "%s: kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer), wird beendet\n",
                 program);
  } else {
    std::fprintf(stderr, "%s: kein Bildschirm gefunden (%s antwortet nicht), wird beendet\n", program, named.c_str());
  }
  return 1;
}

}  // namespace kalvex::desktop
