#include "apps/selfdesk/server/server_gates.h"

#include <mutex>

#include "apps/selfdesk/server/request_database.h"
#include "common/data/server_tools.h"
#include "model/settings/system_flags.h"

namespace kalvex::selfdesk {

namespace {

bool Gate(bool tSystemFlags::*flag) {
  std::lock_guard lock(SysFlagsLock());
  // While the reconnect runs the flags are those read last: a read on the
  // lost server would only wait for its own time-out.
  if (!ConnectionKnownLost()) RefreshSystemFlags();
  return SystemFlags.*flag;
}

}  // namespace

bool GetBlockESSLogin() { return Gate(&tSystemFlags::BlockESSLogin); }
bool GetBlockWebLogin() { return Gate(&tSystemFlags::BlockWebLogin); }
bool GetBlockESSJournal() { return Gate(&tSystemFlags::BlockESSJournal); }
bool GetBlockESSRoster() { return Gate(&tSystemFlags::BlockESSRoster); }

}  // namespace kalvex::selfdesk
