// The part of every program's start-up that connects and prepares the
// databases, and the lines that say where the databases are.
#pragma once

#include <functional>
#include <string>

namespace kalvex {

// Runs the program's connect; when it succeeds, the start-up preparation.
// A failed connect shows ShowConnectError and answers false; a database
// error of the preparation reaches the caller.
bool ConnectAndPrepare(const std::function<bool()>& connect);

// Where the three databases of the INI file's mode are (files or server
// addresses), one line each.
std::string DescribeDatabases();

}  // namespace kalvex
