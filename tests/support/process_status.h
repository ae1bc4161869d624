// This process's memory as the kernel counts it (/proc/self/status), for
// the tests and benchmarks that check what a load leaves behind.
#pragma once

#include <fstream>
#include <string>

namespace kalvex::testing {

// The line key ("VmRSS", "VmHWM") in kB; 0 when the line is missing.
inline double ProcessStatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}

inline double ResidentMb() { return ProcessStatusKb("VmRSS") / 1024.0; }

}  // namespace kalvex::testing
