// Checks of the two names the command line may set. The service name
// becomes a file name in the unit folder and an argument of systemctl, the
// display name a line of the unit file; either could otherwise write outside
// the folder or add lines of its own to the unit.
#pragma once

#include <string>

namespace kalvex {

// Letters A-Z and a-z, digits and ":", "_", ".", "-"; not starting with "."
// or "-" (systemctl would read it as an option); at most 247 characters, so
// that the unit name with ".service" stays within systemd's 255.
bool IsValidServiceName(const std::string& name);

// Valid UTF-8 without control characters (C0, DEL, C1), not empty and not
// ending in a backslash, which would join the next line of the unit to it.
bool IsValidDisplayName(const std::string& name);

inline constexpr char kInvalidServiceName[] =
    "Ungültiger Dienstname: erlaubt sind Buchstaben (A-Z, a-z), Ziffern und die Zeichen "
    "\":\", \"_\", \".\" und \"-\" (\".\" und \"-\" nicht am Anfang), höchstens 247 Zeichen.";
inline constexpr char kInvalidDisplayName[] =
    "Ungültiger Anzeigename: Steuerzeichen, ungültiges UTF-8 und ein Backslash am Ende sind nicht erlaubt.";

}  // namespace kalvex
