// The system user the service runs as: made by the installation when it is
// missing and given the data folder, so the server can write its databases
// and logs without root.
#pragma once

#include <optional>
#include <string>

#include "apps/service/command_runner.h"

namespace kalvex {

// Makes the system user kServiceUser (with its own group, or the existing
// group of that name) when getent does not know it, then makes dataFolder
// (when not empty; created when missing) and everything below it its own.
// Answers nothing on success, else the text of the failed step.
std::optional<std::string> ProvideServiceUser(CommandRunner& runner, const std::string& dataFolder);

}  // namespace kalvex
