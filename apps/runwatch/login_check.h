// What Runwatch's log-in window decides, without the window: the users it
// offers, the set-up user of an empty installation, and the checks of "OK".
// Everything works on the system database.
#pragma once

#include <string>
#include <vector>

namespace kalvex::runwatch {

// The application number whose right lets a user in.
inline constexpr int kRunwatchApplicationID = 10;

inline constexpr const char* kSetupUserName = "default";
inline constexpr const char* kSetupUserFullName = "Einrichtungsbenutzer (BALDMÖGLICHST LÖSCHEN)";

inline constexpr const char* kLoginWrongMessage = "Benutzername oder Passwort falsch, bitte noch einmal!";
inline constexpr const char* kLoginBlockedMessage =
    "Der Systemadministrator hat die Anmeldung zur Zeit pauschal gesperrt!\r\r"
    "(Bei Fragen bitte an Ihren Systemadministrator wenden)";
inline constexpr const char* kLoginNoRightMessage =
    "Für diese Anwendung haben Sie leider keine Zugriffsrechte!\r\r"
    "(Bei Fragen bitte an Ihren Systemadministrator wenden)";
inline constexpr const char* kLoginNoServerMessage =
    "Datenbankserver nicht gefunden!\rBitte Server zuerst starten bzw. Einstellungen ändern und neu starten!";
inline constexpr int kLoginMessageSeconds = 10;
// Longest user name and password the window takes.
inline constexpr std::size_t kLoginInputLength = 255;

// An empty user table gets the set-up user "default" (administrator, every
// right, empty password); otherwise, without an administrator, one is made
// (EnsureAdminUser). Answers whether the set-up user was inserted.
bool PrepareLoginUsers();

// The log-in names of tbl_sys_user, by name.
std::vector<std::string> LoginUserNames();

enum class LoginOutcome {
  LoggedIn,
  Wrong,    // unknown user or wrong password: the window stays
  Blocked,  // log-in blocked for non-administrators: end
  NoRight,  // no right for Runwatch: end
};

// The checks of "OK", in this order: both inputs cut to 255 characters, the
// user by name (none: CurrentBenutzer is cleared), the exact password, the
// system flag BlockMainAppLogin for non-administrators, then admission by
// IsAdmin, AlleProd or a right row for application 10. The user found is
// read into CurrentBenutzer. Reads the system flags as last refreshed.
LoginOutcome CheckLogin(const std::string& userName, const std::string& password);

}  // namespace kalvex::runwatch
