#include "apps/service/unit_file.h"

#include "apps/service/service_mode.h"

#include <cstdio>
#include <string>

namespace kalvex {

namespace {

// systemd expands "%" specifiers in Description=; doubled, it stays itself.
std::string DescriptionValue(const std::string& displayName) {
  std::string value;
  for (char c : displayName) {
    if (c == '%') value += '%';
    value += c;
  }
  return value;
}

// One double-quoted word of a unit line: backslash and quote escaped, "%"
// doubled so that no specifier is expanded, and control characters as \xNN,
// so that no value can end the line. ExecStart= also expands "$", which is
// doubled there (dollar); Environment= gives "$" no meaning.
std::string QuotedWord(const std::string& word, bool dollar) {
  std::string quoted = "\"";
  for (char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += c;
    } else if (c == '%' || (dollar && c == '$')) {
      quoted += c;
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

std::string UnitFileName(const std::string& serviceName) { return serviceName + ".service"; }

std::string ServiceUnitText(const ServiceUnit& unit) {
  std::string text;
  text += "[Unit]\n";
  text += "Description=" + DescriptionValue(unit.DisplayName) + "\n";
  text += "After=network-online.target\n";
  text += "Wants=network-online.target\n";
  text += "\n";
  text += "[Service]\n";
  text += std::string("Environment=") + kServiceMarker + "=1\n";
  if (!unit.Home.empty()) text += "Environment=" + QuotedWord(std::string(kHomeVariable) + "=" + unit.Home, false) + "\n";
  text += "ExecStart=" + QuotedWord(unit.ExecutablePath, true) + " /ServiceName:" + unit.ServiceName + "\n";
  text += std::string("User=") + kServiceUser + "\n";
  text += std::string("Group=") + kServiceUser + "\n";
  // The unprivileged user may bind the default port 80, and nothing more:
  // the one capability, also as the bounding set.
  text += "AmbientCapabilities=CAP_NET_BIND_SERVICE\n";
  text += "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n";
  // One descriptor per connection; the default soft limit of 1024 would end
  // the server's accepting long before its connection limit.
  text += "LimitNOFILE=" + std::to_string(kServiceOpenFiles) + "\n";
  // Files the service makes (databases, logs) are no one else's business.
  text += "UMask=0007\n";
  // A failed start (the database locked or not reachable yet) heals by
  // itself, and so does the end after a lost connection whose one
  // reconnect failed (a database server restarted meanwhile): short, since
  // the program waits its own ten seconds before it connects.
  text += "Restart=on-failure\n";
  text += "RestartSec=2\n";
  // The program's stop ends within its wait for the workers (see
  // kStopWaitSeconds); systemd's default of 90 s would only hide a hang.
  text += "TimeoutStopSec=" + std::to_string(kServiceStopSeconds) + "\n";
  text += "\n";
  text += "[Install]\n";
  text += "WantedBy=multi-user.target\n";
  return text;
}

}  // namespace kalvex
