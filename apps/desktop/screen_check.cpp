#include "apps/desktop/screen_check.h"

#include <cstdio>
#include <cstdlib>

namespace kalvex::desktop {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool ScreenAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

int EndWithoutScreen(const char* program) {
  std::fprintf(stderr, "%s: kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer), wird beendet\n", program);
  return 1;
}

}  // namespace kalvex::desktop
