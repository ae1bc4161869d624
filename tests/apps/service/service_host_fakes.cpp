/*
 * Answers commands from in-memory state and a unit folder instead of running them. Each command is
 * logged first, then checked against the planned failures, and only then dispatched by program
 * name. The terminal half replays queued answers and records what was shown and asked.
 */
#include "tests/apps/service/service_host_fakes.h"

#include <algorithm>

namespace kalvex::testing {

namespace {

std::string Joined(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& a : argv) text += (text.empty() ? "" : " ") + a;
  return text;
}

CommandResult Ok(std::string output = {}) { return {0, std::move(output), {}}; }

}  // namespace

CommandResult FakeSystem::Run(const std::vector<std::string>& argv) {
  const std::string command = Joined(argv);
  Calls.push_back(command);
  // Matches the whole joined command, before any state changes: a planned "useradd" failure leaves
  // both exist flags as they were.
  if (auto it = Failing.find(command); it != Failing.end()) return {1, {}, it->second + "\n"};
  const std::string& program = argv.at(0);
  if (program == "systemctl") return Systemctl(argv);
  if (program == "getent") {
    const bool known = argv.at(1) == "passwd" ? UserExists : GroupExists;
    return known ? Ok("kalvex:x:999:999::/nonexistent:/usr/sbin/nologin\n") : CommandResult{2, {}, {}};
  }
  if (program == "useradd") {
    UserExists = GroupExists = true;
    return Ok();
  }
  if (program == "userdel") {
    UserExists = GroupExists = false;
    return Ok();
  }
  if (program == "chown") return Ok();
  return {127, {}, program + ": not found"};
}

CommandResult FakeSystem::Systemctl(const std::vector<std::string>& argv) {
  const std::string& verb = argv.at(1);
  const std::string& unit = argv.back();
  // Looked up on disk at each call, so adding or deleting a unit file counts at once, without a
  // daemon-reload.
  const bool loaded = std::filesystem::exists(unitFolder_ / unit);
  if (verb == "daemon-reload") return Ok();
  if (verb == "show") return Ok(loaded ? "loaded\n" : "not-found\n");
  if (verb == "is-active") return ActiveUnits.count(unit) ? Ok() : CommandResult{3, {}, {}};
  // The verbs above also answer for absent units; those below need the file. Stopping a unit after
  // its file is deleted therefore gives 5 and leaves it in ActiveUnits.
  if (!loaded) return {5, {}, "Unit " + unit + " not loaded."};
  if (verb == "start") ActiveUnits.insert(unit);
  if (verb == "stop") ActiveUnits.erase(unit);
  if (verb == "enable") EnabledUnits.insert(unit);
  if (verb == "disable") EnabledUnits.erase(unit);
  return Ok();
}

bool FakeSystem::Ran(const std::string& command) const {
  return std::find(Calls.begin(), Calls.end(), command) != Calls.end();
}

bool FakeSystem::RanStartingWith(const std::string& prefix) const {
  return std::any_of(Calls.begin(), Calls.end(), [&](const std::string& c) { return c.starts_with(prefix); });
}

void ScriptedTerminal::Show(MessageKind kind, const std::string& text) {
  Messages.push_back((kind == MessageKind::Error ? "E: " : "I: ") + text);
}

std::optional<std::string> ScriptedTerminal::Ask(const std::string& prompt) {
  Prompts.push_back(prompt);
  // The prompt is already recorded here, so one left unanswered still shows up in Prompts.
  if (Answers.empty()) return std::nullopt;
  std::string answer = Answers.front();
  Answers.pop_front();
  return answer;
}

}  // namespace kalvex::testing
