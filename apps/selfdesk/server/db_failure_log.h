// The log of the database failures that remote functions meet: a call that
// gets no request database (answered 4, "request database not available")
// and a call that a database error ends (the HTTP server's error answer, a
// store that waited out the busy time-out on a write lock, say). Each writes
// one English trace line naming the function and the database's error, at
// most one line per minute and kind, so that an outage of the database
// server shows in the log without a line for each of a thousand calls; the
// next line says how many were left out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http/remote_module.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

enum class DbFailureKind { NoRequestDatabase, CallFailed };

class DbFailureLog {
 public:
  using Clock = LogThrottle::Clock;
  static constexpr std::chrono::seconds kInterval{60};

  // Traces the failure unless a line of its kind was traced less than a
  // minute ago; answers whether it traced. peer, when known, is named too.
  bool Report(DbFailureKind kind, const std::string& function, const std::string& error,
              std::string_view peer = {});

  // Tests move the clock instead of waiting.
  void SetClock(std::function<Clock::time_point()> now) { throttle_.SetClock(std::move(now)); }
  void Reset() { throttle_.Reset(); }

 private:
  LogThrottle throttle_{kInterval};
};

// The one log of the process.
DbFailureLog& DatabaseFailureLog();

// The remote function the calling thread runs ("" outside a call).
const std::string& CurrentRemoteFunction();

// Adds the function to the module so that, while it runs, its name is the
// thread's CurrentRemoteFunction and a database error that leaves it is
// logged here (with the caller) before it goes on to the HTTP server, which
// then answers 500 without a second line. A failure that a site inside it
// keeps (LogFailureByResult) is traced as
//   Selfdesk: "swtstore": InsertZeitbuchungPZE failed: <error> (called from <peer>) The function holds its
// module's lock (RequestScope): its calls run in the module's lane.
void AddLoggedFunction(http::RemoteModule& module, http::RemoteFunction function);

}  // namespace kalvex::selfdesk
