// What the about box lists: the program's version line and the versions of
// the engines it runs on, one "Element;Version;" text per row.
//
// Rows, in this order:
//   "Datenbank-Engine;" + the engine and version in use + ";"
//       ("SQLite 3.40.1", "PostgreSQL 15.4": the server when connected, else
//       the client library of the INI file's mode)
//   Selfdesk only: "HTTP-Server;" + the HTTP library's version + ";" and
//       "Report-Engine;" + the program's version + ";" (the report layer is
//       the program's own)
//   "UI-Engine;" + Qt's version + ";"
//   per device-communication library: its file name + ";" + its version + ";"
//       (empty when the file is missing beside the executable or carries no
//       version)
// The device libraries, the maker's line and web address and the trademark
// text are build settings (apps/desktop/CMakeLists.txt).
#pragma once

#include <string>
#include <vector>

namespace kalvex::desktop {

enum class AboutVariant { Runwatch, Wallboard, Selfdesk };

std::string AboutCaption(AboutVariant variant);
// ApplicationTitle + "   Version " + the executable's file version (empty
// when the executable carries none).
std::string AboutMainVersion();
std::vector<std::string> AboutVersionRows(AboutVariant variant);

// "SQLite 3.40.1" / "PostgreSQL 15.4".
std::string DatabaseEngineText();
// Version numbers as the engines report them: 3040001 -> "3.40.1", 150004 -> "15.4".
std::string SqliteVersionText(int number);
std::string PostgresVersionText(int number);

// The file version of a file, empty when it is missing or has none.
std::string FileVersionOrEmpty(const std::string& path);

// The build settings.
std::vector<std::string> DeviceLibraryNames();
std::string MakerLine();
std::string MakerAddress();
std::string TrademarkText();

}  // namespace kalvex::desktop
