// Whether a desktop program has a screen to show its windows on. Without
// one, Qt's platform plug-in aborts the process (exit 134, "Reinstalling the
// application may fix this problem"), which tells an administrator nothing;
// the program checks first and ends with one German line and exit code 1.
#pragma once

namespace kalvex::desktop {

// A display of X11 or Wayland that answers, or a platform chosen by
// QT_QPA_PLATFORM (offscreen, vnc ...), which needs none.
bool ScreenAvailable();

// Writes "<program>: kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY
// sind leer), wird beendet" (for a named display that does not answer:
// "(DISPLAY=:99 antwortet nicht)") to standard error and answers the exit
// code 1.
int EndWithoutScreen(const char* program);

}  // namespace kalvex::desktop
