// The log-in prompt of the database client: asked when a PostgreSQL server
// wants a password that libpq's password file does not hold. A program with
// a user at the screen installs one (a dialog); without one such a connect
// fails as before. The log-in the prompt gave (the user may have changed the
// name) is kept in this process's memory only, for further connections of
// the same configured user to the same server, until the server refuses it;
// it is never written anywhere.
#pragma once

#include <functional>
#include <string>

namespace kalvex::db {

// user may be changed by the prompt; true when the user gave a password.
using PasswordPrompt = std::function<bool(std::string& user, std::string& password)>;

// Replaces the prompt; answers the previous one. An empty prompt asks nobody.
PasswordPrompt SetPasswordPrompt(PasswordPrompt prompt);

// Forgets the passwords the prompt gave (tests; a program's end).
void ForgetPromptedPasswords();

namespace detail {
// The log-in the prompt gave for the configured user at server
// ("host:port"), if any: the user it names and its password.
bool RememberedLogin(const std::string& server, const std::string& configuredUser, std::string& user,
                     std::string& password);
void RememberLogin(const std::string& server, const std::string& configuredUser, const std::string& user,
                   const std::string& password);
void ForgetLogin(const std::string& server, const std::string& configuredUser);
// Asks the installed prompt; false without one or on cancel.
bool AskPassword(std::string& user, std::string& password);
}  // namespace detail

}  // namespace kalvex::db
