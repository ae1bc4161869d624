// The software terminals in use: one row per device identity with the
// server session that registered it and the server time of its last sign of
// life. It lives in memory as long as the program (empty at every start);
// nothing removes a row by its age, only "drop_SWT" and the end of the
// session. Not locked itself: the "/swt" module's lock guards every use.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/base/basefunc.h"
#include "platform/datetime.h"

namespace kalvex::selfdesk {

struct TerminalRegistration {
  Guid DevGUID{};
  std::string SessionID;  // the road's session, compared exactly
  TDateTime LastBeat = 0;
};

class TerminalRegistry {
 public:
  // 0 registered, or already registered by this session (one row kept);
  // 10 registered by another session; 16 the empty GUID.
  int RegisterTerminalSession(const Guid& guid, const std::string& sessionId);
  // 0 removed; 7 the empty GUID or no row with both values.
  int UnregisterTerminalSession(const Guid& guid, const std::string& sessionId);
  // 0 the session's first row got the server time; 7 empty ID or no row.
  int TouchSessionHeartbeat(const std::string& sessionId);
  // 0 the session's first row removed; 7 empty ID or no row.
  int RemoveSessionGUID(const std::string& sessionId);

  std::size_t Count() const { return rows_.size(); }
  const std::vector<TerminalRegistration>& Rows() const { return rows_; }

 private:
  std::vector<TerminalRegistration> rows_;
};

}  // namespace kalvex::selfdesk
