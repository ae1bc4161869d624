// The server's sessions: an ID of 32 hex digits that the client sends back in
// the header "X-Kalvex-Session", and a keep-alive time after the last call.
// The server keeps no log-in state in a session; a module (the software
// terminals) may register its own data by the ID and drops it in the close
// hook, which runs once for each session that expires or is closed at the
// end.
//
// A call without a session gets a new ID but costs no stored entry: most
// callers never come back with it. The ID is one AES block over its issue
// time, its keep-alive time and a counter, under a key of this registry, so
// it is unique, cannot be guessed, and tells by itself whether it would
// still be alive. The session is stored when a handler keeps something in
// it (Keep) or when the client comes back with it in time; from then on
// it expires and runs the close hook as any other.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kalvex::http {

inline constexpr const char* kSessionHeader = "X-Kalvex-Session";

class SessionRegistry {
 public:
  using Clock = std::chrono::steady_clock;
  using CloseHook = std::function<void(const std::string& sessionId)>;

  SessionRegistry();  // throws when the system has no random bytes

  void SetCloseHook(CloseHook hook);

  // The live session of that ID, its keep-alive restarted. An ID that this
  // registry issued and that is still within its keep-alive time is stored
  // now. Any other ID (or none) gets a new ID that lives keepAlive, not
  // stored until it comes back or is kept. Answers the session's ID.
  std::string Touch(const std::string& requestedId, std::chrono::seconds keepAlive);
  // Stores the session of an ID that Touch answered, if it is not stored
  // yet: a handler has registered something under it.
  void Keep(const std::string& id, std::chrono::seconds keepAlive);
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
  struct Issued {
    Clock::time_point at;
    std::chrono::seconds keepAlive;
  };
  std::string Issue(std::chrono::seconds keepAlive, Clock::time_point now);
  // The issue time and keep-alive of an ID this registry made; nullopt for
  // any other text.
  std::optional<Issued> Open(const std::string& id) const;
  void RunHook(const std::vector<std::string>& closed);

  std::array<unsigned char, 16> key_{};
  const Clock::time_point epoch_ = Clock::now();
  std::atomic<std::uint64_t> counter_{0};

  mutable std::mutex mutex_;
  std::map<std::string, Entry> sessions_;
  CloseHook hook_;
};

// 32 hex digits from the operating system's random source.
std::string NewSessionId();

}  // namespace kalvex::http
