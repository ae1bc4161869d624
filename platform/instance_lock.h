// Single-instance guard. A program takes an exclusive lock on a file named
// after its application name in the runtime folder ($XDG_RUNTIME_DIR, else
// /tmp). The kernel drops the lock when the process ends, however it ends, so
// a crashed instance never blocks the next start.
#pragma once

#include <string>

namespace kalvex {

// The lock file used for an application name.
std::string InstanceLockPath(const std::string& applicationName);

// True when another process holds the lock. Otherwise this process takes it
// and keeps it until it ends. A lock file that cannot be opened answers false:
// the program then runs.
bool AcquireInstanceLockFailed(const std::string& applicationName);

}  // namespace kalvex
