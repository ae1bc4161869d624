// Selfdesk's data modules pointed at a benchmark's databases, as the
// program points them at its own when it connects.
#pragma once

#include <string>

#include "platform/db/connection_params.h"

namespace kalvex::bench {

// The requests' session pool and the main session on the database `data`
// (bench_db.h), and with `sys` the system database opened, whose flags
// every gate reads as the program's do.
void ConnectDataModules(db::Engine engine, const std::string& data, const std::string& sys = {});
// Lets go of them and of every connection they hold.
void DisconnectDataModules();

}  // namespace kalvex::bench
