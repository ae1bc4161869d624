// The systemd unit that runs Selfdesk as a service.
#pragma once

#include <string>

namespace kalvex {

// The system user the service runs as; the installation makes it when it is
// missing, so the server never runs as root.
inline constexpr char kServiceUser[] = "kalvex";

// The service's limit of open files: above any connection limit the HTTP
// server is given, with room for its databases and logs.
inline constexpr int kServiceOpenFiles = 65536;

// How long the program's stop waits for its request workers (the calls
// waiting on a database server are cut first, so only a call that is
// stuck elsewhere keeps one), and systemd's TimeoutStopSec: that wait, the
// disconnect and the end, with room to spare, before systemd kills it.
inline constexpr int kStopWaitSeconds = 5;
inline constexpr int kServiceStopSeconds = 15;

struct ServiceUnit {
  std::string ServiceName;     // checked by IsValidServiceName
  std::string DisplayName;     // checked by IsValidDisplayName
  std::string ExecutablePath;  // absolute
  // The KALVEX_HOME the installation ran with (empty: none). The service
  // must read the very folder the installation prepared; without it, the
  // installed executable's own start values name the same folders.
  std::string Home;
};

// "<name>.service"
std::string UnitFileName(const std::string& serviceName);

// The unit text: Description is the display name; the service waits for the
// network (what the TCP/IP and server services were to the Windows service);
// ExecStart runs the quoted executable with " /ServiceName:" and the name, so
// the running service finds its own name and several can be installed side by
// side; with a Home, Environment= gives the program that KALVEX_HOME; it runs as the service user with the one capability to bind a port
// below 1024, kServiceOpenFiles open files and the umask 0007; a start that
// fails (exit code not 0) is retried after 10 seconds; a stop that has not
// ended after kServiceStopSeconds is killed; multi-user.target
// starts it at boot.
std::string ServiceUnitText(const ServiceUnit& unit);

}  // namespace kalvex
