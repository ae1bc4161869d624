// The switches of Selfdesk's command line.
//
// A switch starts with "/" or "-" and is compared without regard to case. A
// valued switch is the name, a colon and a non-empty value: everything after
// the first colon behind the name, so a value may hold colons itself. An
// argument with an empty value does not count, and the first argument that
// matches wins.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalvex {

class CommandLine {
 public:
  // The arguments without the program name.
  explicit CommandLine(std::vector<std::string> arguments);
  // From main's parameters; argv[0] is left out.
  static CommandLine FromMain(int argc, const char* const* argv);

  // True when "/name" or "-name" is given.
  bool HasSwitch(const std::string& name) const;
  // The value of the first "/name:value" or "-name:value" with a non-empty value.
  std::optional<std::string> SwitchValue(const std::string& name) const;

  const std::vector<std::string>& Arguments() const { return arguments_; }

 private:
  std::vector<std::string> arguments_;
};

}  // namespace kalvex
