#include "apps/service/unit_file.h"

#include "apps/service/service_mode.h"

#include <cstdio>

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

// One double-quoted word of ExecStart=: backslash and quote escaped, "%" and
// "$" doubled so that neither a specifier nor a variable is expanded, and
// control characters as \xNN, so that no path can end the line.
std::string QuotedExecWord(const std::string& word) {
  std::string quoted = "\"";
  for (char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += c;
    } else if (c == '%' || c == '$') {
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
  text += "ExecStart=" + QuotedExecWord(unit.ExecutablePath) + " /ServiceName:" + unit.ServiceName + "\n";
  text += std::string("User=") + kServiceUser + "\n";
  text += std::string("Group=") + kServiceUser + "\n";
  text += "\n";
  text += "[Install]\n";
  text += "WantedBy=multi-user.target\n";
  return text;
}

}  // namespace kalvex
