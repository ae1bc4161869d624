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
  // This program's own addition to the server's settings: one client with
  // thousands of slow sockets would otherwise shut every other client out.
  const std::int32_t perAddress = ini.ReadInteger("Settings", "MaxConnectionsPerAddress", 0);
  if (perAddress > 0) s.maxConnectionsPerAddress = static_cast<std::size_t>(perAddress);
  return s;
}

}  // namespace kalvex::selfdesk
