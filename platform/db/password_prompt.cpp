#include "platform/db/password_prompt.h"

#include <map>
#include <mutex>
#include <utility>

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
  {
    std::lock_guard<std::mutex> lock(PromptMutex());
    prompt = Prompt();
  }
  // Asked outside the lock: a dialog may take its time.
  return prompt && prompt(user, password);
}

}  // namespace detail
}  // namespace kalvex::db
