/*
 * Finds switches by scanning the stored arguments from the front at each call; nothing is parsed
 * ahead. Both lookups strip the prefix with SwitchBody and compare names with SameIgnoringCase.
 * HasSwitch needs the whole body to match, so "/DEBUG:1" does not count as DEBUG.
 */
#include "apps/service/command_line.h"

#include <cctype>

namespace kalvex {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The argument without its leading "/" or "-", or nothing when it is no switch.
std::optional<std::string_view> SwitchBody(const std::string& argument) {
  // Only one sign is stripped, so "--help" leaves "-help", and a lone "-" is no switch.
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return std::nullopt;
  return std::string_view(argument).substr(1);
}

}  // namespace

CommandLine::CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

CommandLine CommandLine::FromMain(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return CommandLine(std::move(arguments));
}

bool CommandLine::HasSwitch(const std::string& name) const {
  for (const auto& argument : arguments_) {
    const auto body = SwitchBody(argument);
    if (body && SameIgnoringCase(*body, name)) return true;
  }
  return false;
}

std::optional<std::string> CommandLine::SwitchValue(const std::string& name) const {
  for (const auto& argument : arguments_) {
    const auto body = SwitchBody(argument);
    // For LOGFILE (7 characters) the body needs at least 9: name, colon and one character of
    // value. This also keeps the index of the colon in range.
    if (!body || body->size() <= name.size() + 1) continue;
    if (!SameIgnoringCase(body->substr(0, name.size()), name) || (*body)[name.size()] != ':') continue;
    return std::string(body->substr(name.size() + 1));
  }
  return std::nullopt;
}

}  // namespace kalvex
