// Stand-ins for what the service host drives: systemctl and the user tools
// over a small model of systemd and of the user database, and a terminal
// with scripted answers.
#pragma once

#include <deque>
#include <map>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/service/command_runner.h"
#include "apps/service/terminal.h"

namespace kalvex::testing {

// "systemctl" and "getent", "useradd", "chown" as systemd and the system
// would answer them; units are loaded when their file lies in the unit folder.
class FakeSystem : public CommandRunner {
 public:
  explicit FakeSystem(std::filesystem::path unitFolder) : unitFolder_(std::move(unitFolder)) {}

  CommandResult Run(const std::vector<std::string>& argv) override;

  // Every command run, joined by blanks.
  std::vector<std::string> Calls;
  std::set<std::string> ActiveUnits;
  std::set<std::string> EnabledUnits;
  bool UserExists = false;
  bool GroupExists = false;
  // Commands (joined by blanks) that fail with this text on stderr.
  std::map<std::string, std::string> Failing;

  bool Ran(const std::string& command) const;
  bool RanStartingWith(const std::string& prefix) const;

 private:
  CommandResult Systemctl(const std::vector<std::string>& argv);
  std::filesystem::path unitFolder_;
};

class ScriptedTerminal : public Terminal {
 public:
  void Show(MessageKind kind, const std::string& text) override;
  bool CanAsk() const override { return Interactive; }
  std::optional<std::string> Ask(const std::string& prompt) override;

  bool Interactive = true;
  std::deque<std::string> Answers;  // the lines typed; when empty, the input ends
  std::vector<std::string> Messages;  // "I: text" or "E: text"
  std::vector<std::string> Prompts;
};

}  // namespace kalvex::testing
