// How the program tells a service start from a desktop start.
//
// The unit the installation writes sets the variable kServiceMarker; a
// program started from a shell or a desktop session has none. systemd's own
// INVOCATION_ID does not tell: shells of a terminal that runs as a user
// service inherit it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kalvex {

// Reads one variable of the environment; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// The environment of this process.
EnvironmentLookup ProcessEnvironment();

// The variable the service's unit sets for the program.
inline constexpr char kServiceMarker[] = "KALVEX_SERVICE";
// The folder of settings, log and data that replaces the start values'.
inline constexpr char kHomeVariable[] = "KALVEX_HOME";

// True when the service's unit started this process (kServiceMarker is set
// and not empty).
bool IsRunningAsService(const EnvironmentLookup& environment);

// True when a display is named to show a window on (X11 or Wayland).
bool HasDisplay(const EnvironmentLookup& environment);

// True when a named display also answers: DISPLAY's X server takes a
// connection on its socket (":n" the local one, "host:n" TCP port 6000 + n),
// or WAYLAND_DISPLAY's compositor on its socket (below XDG_RUNTIME_DIR
// unless absolute). Qt's platform plug-in aborts the process on a display
// that does not answer. A DISPLAY of a form not known here counts as
// answering: Qt is left to judge it.
bool DisplayReachable(const EnvironmentLookup& environment);
// The named displays, for a message: "DISPLAY=:99, WAYLAND_DISPLAY=wayland-0".
std::string NamedDisplays(const EnvironmentLookup& environment);

}  // namespace kalvex
