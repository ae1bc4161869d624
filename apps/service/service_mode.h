// How the program tells a service start from a desktop start.
//
// systemd gives every process it starts for a unit the variable INVOCATION_ID;
// a program started from a shell or a desktop session has none, so its
// presence is what makes this process the service.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kalvex {

// Reads one variable of the environment; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// The environment of this process.
EnvironmentLookup ProcessEnvironment();

// True when systemd started this process (INVOCATION_ID is set and not empty).
bool IsRunningAsService(const EnvironmentLookup& environment);

// True when a display is there to show a window on (X11 or Wayland).
bool HasDisplay(const EnvironmentLookup& environment);

}  // namespace kalvex
