#include "apps/selfdesk/server/selfdesk_ini.h"

#include <filesystem>
#include <limits>

#include "platform/ini_file.h"
#include "platform/trace.h"

namespace kalvex::selfdesk {

std::string SelfdeskIniPath(const std::string& folder) {
  return (std::filesystem::path(folder) / kSelfdeskIniName).string();
}

SelfdeskSettings ReadSelfdeskIni(const std::string& path) {
  const IniFile ini(path);
  SelfdeskSettings s;
  s.serverAddress = ini.ReadString("Settings", "ServerAddress", "");
  // Missing, not a whole number or outside 1 to 65535: port 80.
  const std::int32_t port = ini.ReadInteger("Settings", "ServerPort", std::numeric_limits<std::int32_t>::min());
  const bool valid = port > 0 && port <= 65535;
  s.serverPort = valid ? port : kDefaultServerPort;
  const std::string written = ini.ReadString("Settings", "ServerPort", "");
  if (!valid && !written.empty()) {
    // Port 80 in place of a mistyped value would otherwise look like a choice.
    Trace("ServerPort=" + written + " in " + path + " ist keine Portnummer von 1 bis 65535, es gilt Port " +
          std::to_string(s.serverPort));
  }
  s.secureKey = ini.ReadString("Settings", "SecureKey", "");
  s.tlsCertFile = ini.ReadString("Settings", "TlsCertFile", "");
  s.tlsKeyFile = ini.ReadString("Settings", "TlsKeyFile", "");
  // This program's own addition to the server's settings: one client with
  // thousands of slow sockets would otherwise shut every other client out.
  const std::int32_t perAddress = ini.ReadInteger("Settings", "MaxConnectionsPerAddress", 0);
  if (perAddress > 0) s.maxConnectionsPerAddress = static_cast<std::size_t>(perAddress);
  // Likewise: one client with many slow calls would otherwise queue the
  // server's modules full.
  const std::int32_t waiting = ini.ReadInteger("Settings", "MaxWaitingCallsPerAddress", 0);
  if (waiting > 0) s.maxWaitingCallsPerAddress = static_cast<std::size_t>(waiting);
  return s;
}

}  // namespace kalvex::selfdesk
