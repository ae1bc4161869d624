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
std::map<std::pair<std::string, std::string>, std::string>& Remembered() {
  static std::map<std::pair<std::string, std::string>, std::string> passwords;
  return passwords;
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

bool RememberedPassword(const std::string& server, const std::string& user, std::string& password) {
  std::lock_guard<std::mutex> lock(PromptMutex());
  const auto it = Remembered().find({server, user});
  if (it == Remembered().end()) return false;
  password = it->second;
  return true;
}

void RememberPassword(const std::string& server, const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(PromptMutex());
  Remembered()[{server, user}] = password;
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
