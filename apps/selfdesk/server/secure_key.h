// The installation's key for Selfdesk.INI. A server without SecureKey
// answers every peer on the network, so "/INSTALL" gives a new installation
// a key: when the file has no SecureKey entry at all, one is written (256
// bits from the system's random source, as 64 hexadecimal digits) into the
// section [Settings], and the file is made readable by its owner only before
// the key goes in. An entry that exists is never touched, also an empty one:
// that is an administrator's choice of an open server.
#pragma once

#include <optional>
#include <string>

namespace kalvex::selfdesk {

// 64 hexadecimal digits from getrandom(); throws std::system_error when the
// system gives no random bytes.
std::string NewSecureKey();

// Writes a new key into the settings file at path (created when missing)
// unless it has a SecureKey entry. Answers whether a key was written; throws
// std::system_error (or IniFileError for an unreadable file) on failure.
bool ProvideSecureKey(const std::string& path);

}  // namespace kalvex::selfdesk
