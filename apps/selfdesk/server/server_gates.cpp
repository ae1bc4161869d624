#include "apps/selfdesk/server/server_gates.h"

#include <exception>
#include <mutex>
#include <string>

#include "apps/selfdesk/server/request_database.h"
#include "common/data/bounded_read.h"
#include "common/data/server_tools.h"
#include "model/settings/system_flags.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

namespace {

// The gates' one reader. It refreshes under SysFlagsLock on a thread of its
// own, so the reconnect's swap of the connections (under the same lock)
// waits for a read under way, and no read uses a connection being closed.
BoundedRead& FlagsRead() {
  static BoundedRead read([] {
    std::lock_guard lock(SysFlagsLock());
    // While the reconnect runs the flags are those read last: a read on the
    // lost server would only wait for its own time-out.
    if (ConnectionKnownLost()) return;
    try {
      RefreshSystemFlags();
    } catch (const std::exception& e) {
      // The gates answer from the flags read last; a lost connection goes on
      // to the reconnect with this line (the kept-failure hook).
      LogFailureByResult("RefreshSystemFlags", e);
    }
  });
  return read;
}

// Refresh and read are not one step under the lock: a gate that waited
// under it for as long as the read takes let one stuck backend or one
// locked flags table hold every log-in, and each module's lane, without
// bound. It waits at most the bound and answers from the flags the last
// refresh that ended published, never from a half-read record.
bool Gate(bool tSystemFlags::*flag) {
  if (!ConnectionKnownLost() && !FlagsRead().Fresh(kSysReadBound)) {
    TraceLateRead("Selfdesk: the system flags were not read within " + std::to_string(kSysReadBound.count()) +
                  " ms, the gates answer with the flags read last");
  }
  return PublishedSystemFlags().*flag;
}

}  // namespace

bool GetBlockESSLogin() { return Gate(&tSystemFlags::BlockESSLogin); }
bool GetBlockWebLogin() { return Gate(&tSystemFlags::BlockWebLogin); }
bool GetBlockESSJournal() { return Gate(&tSystemFlags::BlockESSJournal); }
bool GetBlockESSRoster() { return Gate(&tSystemFlags::BlockESSRoster); }

bool FlagsReadBusy() { return FlagsRead().Busy(); }

}  // namespace kalvex::selfdesk
