// The remote module "/swt" of the software terminals: PCs or tablets that
// act as clock terminals, each a device row with a number and an identity.
//
//   "connect_SWT"    TermNr             Res, DevGUID, SWTStayOpen, SWTSelect,
//                                       SWTForcePIN, SWTTagReader, SWTBCReader
//   "drop_SWT"       TermNr             Res, DevGUID
//   "heartbeat_SWT"  -                  Res 0
//   "login_SWT"      ForcePIN, PNr, PIN Res, then the log-in fields
//   "tagid_SWT"      TagID, ForcePIN    Res, TagID, then the log-in fields
//
// A terminal identity is registered by one session at a time; sessions this
// module opens live 30 s after their last call, and a closing session gives
// up its first registration (CleanupSessionGUID, the server's close hook).
// The handlers run on the server's workers; the module lock serialises them
// and the registry's readers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "apps/selfdesk/server/terminal_registry.h"
#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {

inline constexpr int kSwtSessionLiveSeconds = 30;

class Tdm_ESS_S_Func_SWT {
 public:
  Tdm_ESS_S_Func_SWT();

  http::RemoteModule& Module() { return module_; }
  // A session ended: its first registration goes.
  void CleanupSessionGUID(const std::string& sessionId);
  // The rows of the registry, counted under the module lock.
  std::size_t RegisteredTerminals();
  // The same without waiting: nothing when a call holds the module lock.
  // For the status page on the main thread, which must never wait for a
  // worker (a worker may wait for the main thread's system-flags lock, and
  // a busy lane hands the lock from call to call for as long as it lasts).
  std::optional<std::size_t> TryCountTerminals();

 private:
  http::RemoteModule module_{"/swt", kSwtSessionLiveSeconds};
  TerminalRegistry registry_;
};

}  // namespace kalvex::selfdesk
