// The system user the service runs as: made by the installation when it is
// missing and given the data folder, so the server can write its databases
// and logs without root.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/service/command_runner.h"
#include "apps/service/install_journal.h"
#include "apps/service/service_host_setup.h"

namespace kalvex {

// Makes the system user kServiceUser (with its own group, or the existing
// group of that name) when getent does not know it, then makes dataFolder
// (when not empty; created when missing) and everything below it its own,
// and so each of the files that exists, with its mode. Each step done goes
// into the journal with its way back (the user removed, the folder's and
// the files' owners and modes as they were, a folder made removed).
// Answers nothing on success, else the text of the failed step.
std::optional<std::string> ProvideServiceUser(CommandRunner& runner, const std::string& dataFolder,
                                              const std::vector<ServiceFile>& files, InstallJournal& journal);

}  // namespace kalvex
