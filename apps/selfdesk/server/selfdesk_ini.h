// Selfdesk's own settings file "Selfdesk.INI" in the settings folder,
// section [Settings]: ServerAddress (empty: all interfaces), ServerPort (80;
// a value that is not a whole number also gives 80), SecureKey (the key the
// clients send as "Authorization: Bearer <key>"), TlsCertFile and TlsKeyFile
// (both set: HTTPS). The file is only read.
#pragma once

#include <string>

namespace kalvex::selfdesk {

inline constexpr const char* kSelfdeskIniName = "Selfdesk.INI";
inline constexpr int kDefaultServerPort = 80;

struct SelfdeskSettings {
  std::string serverAddress;
  int serverPort = kDefaultServerPort;
  std::string secureKey;
  std::string tlsCertFile;
  std::string tlsKeyFile;
};

// The settings file's path in a folder.
std::string SelfdeskIniPath(const std::string& folder);
// Reads the file; a missing file gives the defaults. IniFileError when it
// exists but cannot be read.
SelfdeskSettings ReadSelfdeskIni(const std::string& path);

}  // namespace kalvex::selfdesk
