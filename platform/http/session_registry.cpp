#include "platform/http/session_registry.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "platform/trace.h"

namespace kalvex::http {

std::string NewSessionId() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("no random bytes for a session ID");
  static const char hex[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (unsigned char b : bytes) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

void SessionRegistry::SetCloseHook(CloseHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

std::string SessionRegistry::Touch(const std::string& requestedId, std::chrono::seconds keepAlive) {
  const Clock::time_point now = Clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!requestedId.empty()) {
    const auto it = sessions_.find(requestedId);
    if (it != sessions_.end() && it->second.expires > now) {
      it->second.expires = now + it->second.keepAlive;
      return requestedId;
    }
  }
  std::string id = NewSessionId();
  sessions_[id] = Entry{keepAlive, now + keepAlive};
  return id;
}

std::size_t SessionRegistry::SweepExpired(Clock::time_point now) {
  std::vector<std::string> closed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (it->second.expires <= now) {
        closed.push_back(it->first);
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  RunHook(closed);
  return closed.size();
}

void SessionRegistry::CloseAll() {
  std::vector<std::string> closed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, entry] : sessions_) closed.push_back(id);
    sessions_.clear();
  }
  RunHook(closed);
}

std::size_t SessionRegistry::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_.size();
}

void SessionRegistry::RunHook(const std::vector<std::string>& closed) {
  CloseHook hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook = hook_;
  }
  if (!hook) return;
  for (const std::string& id : closed) {
    try {
      hook(id);
    } catch (const std::exception& e) {
      Trace(std::string("Session close hook failed: ") + e.what());
    }
  }
}

}  // namespace kalvex::http
