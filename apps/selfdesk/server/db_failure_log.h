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
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {

enum class DbFailureKind { NoRequestDatabase, CallFailed };

class DbFailureLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kInterval{60};

  // Traces the failure unless a line of its kind was traced less than a
  // minute ago; answers whether it traced.
  bool Report(DbFailureKind kind, const std::string& function, const std::string& error);

  // Tests move the clock instead of waiting.
  void SetClock(std::function<Clock::time_point()> now);
  void Reset();

 private:
  struct Kind {
    bool traced = false;
    Clock::time_point last{};
    std::size_t leftOut = 0;
  };
  Clock::time_point Now() const { return now_ ? now_() : Clock::now(); }

  std::mutex mutex_;
  std::function<Clock::time_point()> now_;
  Kind kinds_[2];
};

// The one log of the process.
DbFailureLog& DatabaseFailureLog();

// The remote function the calling thread runs ("" outside a call).
const std::string& CurrentRemoteFunction();

// Adds the function to the module so that, while it runs, its name is the
// thread's CurrentRemoteFunction and a database error that leaves it is
// logged before it goes on to the HTTP server. The function holds its
// module's lock (RequestScope): its calls run in the module's lane.
void AddLoggedFunction(http::RemoteModule& module, http::RemoteFunction function);

}  // namespace kalvex::selfdesk
