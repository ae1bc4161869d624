#include "apps/selfdesk/server/selfdesk_ini.h"

#include <filesystem>

#include "platform/ini_file.h"

namespace kalvex::selfdesk {

std::string SelfdeskIniPath(const std::string& folder) {
  return (std::filesystem::path(folder) / kSelfdeskIniName).string();
}

SelfdeskSettings ReadSelfdeskIni(const std::string& path) {
  const IniFile ini(path);
  SelfdeskSettings s;
  s.serverAddress = ini.ReadString("Settings", "ServerAddress", "");
  const std::int32_t port = ini.ReadInteger("Settings", "ServerPort", kDefaultServerPort);
  s.serverPort = port > 0 && port <= 65535 ? port : kDefaultServerPort;
  s.secureKey = ini.ReadString("Settings", "SecureKey", "");
  s.tlsCertFile = ini.ReadString("Settings", "TlsCertFile", "");
  s.tlsKeyFile = ini.ReadString("Settings", "TlsKeyFile", "");
  return s;
}

}  // namespace kalvex::selfdesk
