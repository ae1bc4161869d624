// Selfdesk's own settings file "Selfdesk.INI" in the settings folder,
// section [Settings]: ServerAddress (empty: all interfaces), ServerPort (80;
// a value that is not a whole number also gives 80), SecureKey (the key the
// clients send as "Authorization: Bearer <key>"), TlsCertFile and TlsKeyFile
// (both set: HTTPS), MaxConnectionsPerAddress (how many connections one
// peer address may hold at once; 1024 when missing or not a whole number
// above 0: raise it where more terminals come through one gateway),
// MaxWaitingCallsPerAddress (how many calls of one peer address may wait
// for a handler; 1024 when missing or not a whole number above 0; the next
// is answered 503). The file is only read.
#pragma once

#include <cstddef>
#include <string>

#include "platform/http/remote_server.h"

namespace kalvex::selfdesk {

inline constexpr const char* kSelfdeskIniName = "Selfdesk.INI";
inline constexpr int kDefaultServerPort = 80;

struct SelfdeskSettings {
  std::string serverAddress;
  int serverPort = kDefaultServerPort;
  std::string secureKey;
  std::string tlsCertFile;
  std::string tlsKeyFile;
  std::size_t maxConnectionsPerAddress = http::kDefaultMaxConnectionsPerAddress;
  std::size_t maxWaitingCallsPerAddress = http::kDefaultMaxWaitingCallsPerAddress;
};

// The settings file's path in a folder.
std::string SelfdeskIniPath(const std::string& folder);
// Reads the file; a missing file gives the defaults. IniFileError when it
// exists but cannot be read.
SelfdeskSettings ReadSelfdeskIni(const std::string& path);

}  // namespace kalvex::selfdesk
