// The server's sessions: a random 128-bit ID (32 hex digits) that the client
// sends back in the header "X-Kalvex-Session", and a keep-alive time after
// the last call. The server keeps no log-in state in a session; a module
// (the software terminals) may register its own data by the ID and drops it
// in the close hook, which runs once for each session that expires or is
// closed at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kalvex::http {

inline constexpr const char* kSessionHeader = "X-Kalvex-Session";

class SessionRegistry {
 public:
  using Clock = std::chrono::steady_clock;
  using CloseHook = std::function<void(const std::string& sessionId)>;

  void SetCloseHook(CloseHook hook);

  // The live session of that ID, its keep-alive restarted; an unknown or
  // expired ID (or none) opens a new session that lives keepAlive after
  // each call. Answers the session's ID.
  std::string Touch(const std::string& requestedId, std::chrono::seconds keepAlive);
  // Closes the sessions whose keep-alive ran out and runs the close hook for
  // each (outside the registry's lock). Answers how many were closed.
  std::size_t SweepExpired(Clock::time_point now = Clock::now());
  // Closes every session (server stop), running the hook for each.
  void CloseAll();
  std::size_t Count() const;

 private:
  struct Entry {
    std::chrono::seconds keepAlive;
    Clock::time_point expires;
  };
  void RunHook(const std::vector<std::string>& closed);

  mutable std::mutex mutex_;
  std::map<std::string, Entry> sessions_;
  CloseHook hook_;
};

// 32 hex digits from the operating system's random source.
std::string NewSessionId();

}  // namespace kalvex::http
