#include "platform/db/password_prompt.h"

#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/held_locks.h"

namespace kalvex::db {
namespace {

std::mutex& PromptMutex() {
  static std::mutex mutex;
  return mutex;
}
PasswordPrompt& Prompt() {
  static PasswordPrompt prompt;
  return prompt;
}
// The thread that installed the prompt: the one whose event loop a prompt
// runs (others are refused by it).
std::thread::id& PromptThread() {
  static std::thread::id thread;
  return thread;
}
// (server, configured user) -> (user, password)
using Logins = std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>>;
Logins& Remembered() {
  static Logins logins;
  return logins;
}

}  // namespace

PasswordPrompt SetPasswordPrompt(PasswordPrompt prompt) {
  std::lock_guard<std::mutex> lock(PromptMutex());
  PasswordPrompt previous = std::move(Prompt());
  Prompt() = std::move(prompt);
  PromptThread() = std::this_thread::get_id();
  return previous;
}

void ForgetPromptedPasswords() {
  std::lock_guard<std::mutex> lock(PromptMutex());
  Remembered().clear();
}

namespace detail {

bool RememberedLogin(const std::string& server, const std::string& configuredUser, std::string& user,
                     std::string& password) {
  std::lock_guard<std::mutex> lock(PromptMutex());
  const auto it = Remembered().find({server, configuredUser});
  if (it == Remembered().end()) return false;
  user = it->second.first;
  password = it->second.second;
  return true;
}

void RememberLogin(const std::string& server, const std::string& configuredUser, const std::string& user,
                   const std::string& password) {
  std::lock_guard<std::mutex> lock(PromptMutex());
  Remembered()[{server, configuredUser}] = {user, password};
}

void ForgetLogin(const std::string& server, const std::string& configuredUser) {
  std::lock_guard<std::mutex> lock(PromptMutex());
  Remembered().erase({server, configuredUser});
}

bool AskPassword(std::string& user, std::string& password) {
  PasswordPrompt prompt;
  bool mayShow = false;
  {
    std::lock_guard<std::mutex> lock(PromptMutex());
    prompt = Prompt();
    mayShow = PromptThread() == std::this_thread::get_id();
  }
  // On the prompt's own thread its loop may run: whatever prompt is
  // installed (a test's one too), the road to it must not hold a lock that
  // a worker may wait for. A worker's connect is refused by the prompt.
  if (prompt && mayShow) CheckNoLockHeld("password prompt");
  // Asked outside the lock: a dialog may take its time.
  return prompt && prompt(user, password);
}

}  // namespace detail
}  // namespace kalvex::db
