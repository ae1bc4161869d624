/*
 * Keeps the table of identities and sessions as a plain vector searched from the front.
 * Registering refuses a second row for an identity, but one session may own several rows. The
 * calls that take only a session therefore act on its oldest remaining row. A refused call leaves
 * the table unchanged.
 */
#include "apps/selfdesk/server/terminal_registry.h"

#include <algorithm>

#include "apps/selfdesk/server/result_codes.h"
#include "common/data/server_tools.h"

namespace kalvex::selfdesk {

int TerminalRegistry::RegisterTerminalSession(const Guid& guid, const std::string& sessionId) {
  if (guid == NullGUID) return kResNoTerminalId;
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.DevGUID == guid; });
  // Repeating the call from the same session succeeds but does not renew LastBeat.
  if (it != rows_.end()) return it->SessionID == sessionId ? kResOk : kResTerminalTaken;
  rows_.push_back({guid, sessionId, GetServerDateTime()});
  return kResOk;
}

int TerminalRegistry::UnregisterTerminalSession(const Guid& guid, const std::string& sessionId) {
  if (guid == NullGUID) return kResInvalid;
  // Both values must match, so a session cannot remove a row that another one holds.
  const auto it = std::find_if(rows_.begin(), rows_.end(),
                               [&](const auto& row) { return row.DevGUID == guid && row.SessionID == sessionId; });
  if (it == rows_.end()) return kResInvalid;
  rows_.erase(it);
  return kResOk;
}

int TerminalRegistry::TouchSessionHeartbeat(const std::string& sessionId) {
  if (sessionId.empty()) return kResInvalid;
  const auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.SessionID == sessionId; });
  if (it == rows_.end()) return kResInvalid;
  it->LastBeat = GetServerDateTime();
  return kResOk;
}

int TerminalRegistry::RemoveSessionGUID(const std::string& sessionId) {
  if (sessionId.empty()) return kResInvalid;
  const auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.SessionID == sessionId; });
  if (it == rows_.end()) return kResInvalid;
  rows_.erase(it);
  return kResOk;
}

}  // namespace kalvex::selfdesk
