/*
 * Holds the connection flags and leave-reason names the whole process shares, with one test of a
 * server's version and one guard that keeps an index inside a 30-entry table.
 */
#include "common/base/global_state.h"

#include <cstdio>

#include "common/base/base_ini.h"
#include "platform/trace.h"

namespace kalvex {

bool DBConnected = false;
bool DBConnectFailed = false;
int DBErrorCode = 0;
bool TriggersChecked = false;
bool CacheActive = false;
bool CachePZE = false;
bool CacheBDE = false;
bool SchemaUpdateRequested = false;
bool ShowErrorDialogs = true;
bool CalcAbortRequested = false;

namespace {
std::array<std::string, 30> PlaceholderNames() {
  std::array<std::string, 30> names;
  for (int i = 0; i < 30; ++i) {
    char buf[24];
    // The precision pads to two digits, so index 7 gives "07: unbelegt".
    std::snprintf(buf, sizeof buf, "%.2d: unbelegt", i);
    names[static_cast<std::size_t>(i)] = buf;
  }
  return names;
}
}  // namespace

std::array<std::string, 30> GehtgrundNamen = PlaceholderNames();

void ResetGehtgrundNamen() { GehtgrundNamen = PlaceholderNames(); }

bool CheckDBVersion(std::uint32_t version) {
  // Tested first, so a skipped check leaves no mismatch in the trace.
  if (BaseIni.SkipVersionCheck) return true;
  if (version >= kMinServerVersion) return true;
  Trace("Database Version mismatch! Actual = " + std::to_string(version) +
        ", Needed = " + std::to_string(kMinServerVersion));
  return false;
}

// Kind 29 stays 29, while 30 and above share entry 0.
std::uint8_t GetGehtgrundIndex(std::uint8_t kind) { return kind < 30 ? kind : 0; }

}  // namespace kalvex
