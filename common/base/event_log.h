// The database event log: with the shared INI file's UseLogging on, every
// program appends what happens to its database connection to one file,
// "eventlog.log" in LogDir (in the embedded mode in the "Temp" folder below
// the local data folder). Off, no file is made.
//
// What it holds is this system's reading of a database engine's event log:
// connects and disconnects with mode and server, reconnects after a lost
// connection, failed connects with their code and text, and the database
// errors that end a call or a step. One line each, with date and time, the
// program and its process:
//
//   2026-12-14 02:15:07 Selfdesk[4711] connected: mode remote, server db1:5432
//
// The three programs may share one LogDir: a line is one write() to a file
// opened for appending, so lines never mix. The component's RotationSize 32
// (without a unit) is read as 32 MB and NumRotations 0 as no numbered
// history: a file that reached 32 MB is renamed to "eventlog.log.old"
// (replacing the one before) and a new one begun. Renamed, not truncated, so
// a line another process writes to the file it opened just before still
// lands whole in the old file.
#pragma once

#include <cstdint>
#include <string>

namespace kalvex {

inline constexpr const char* kEventLogFileName = "eventlog.log";
inline constexpr std::uintmax_t kEventLogRotationBytes = 32ull * 1024 * 1024;

// Where the log goes and whether it is written; the connect sets both.
void SetEventLog(const std::string& path, bool enabled);
std::string EventLogPath();

// Appends one line with the date and time, ApplicationName and the process
// number, when the log is on. Never raises: a log that cannot be written
// costs its line, not the program's work.
void WriteEventLog(const std::string& text);

// The size from which the file is begun afresh (tests use a small one);
// answers the previous.
std::uintmax_t SetEventLogRotationBytes(std::uintmax_t bytes);

}  // namespace kalvex
