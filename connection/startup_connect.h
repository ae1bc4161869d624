// The part of every program's start-up that connects and prepares the
// databases, and the lines that say where the databases are.
#pragma once

#include <functional>
#include <string>

namespace kalvex {

// Runs the program's connect; when it succeeds, the start-up preparation.
// A failed connect shows ShowConnectError and answers false; an error of the
// preparation is written as a trace line and answers false as well.
bool ConnectAndPrepare(const std::function<bool()>& connect);

// Where the three databases of the INI file's mode are (files or server
// addresses), one line each.
std::string DescribeDatabases();

}  // namespace kalvex
