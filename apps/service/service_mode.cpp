/*
 * Reads environment variables through a lookup function to tell a service start from a desktop
 * start and to probe whether a named display takes a connection. DisplayReachable tries the
 * Wayland socket first and falls back to DISPLAY, whose text decides between a local Unix socket
 * and TCP. No state is kept between calls, and a probe closes its socket without sending anything.
 */
#include "apps/service/service_mode.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kalvex {

namespace {

bool IsSetAndNotEmpty(const EnvironmentLookup& environment, const std::string& name) {
  const auto value = environment(name);
  return value && !value->empty();
}

// Whether a Unix-domain socket takes a connection (abstract: Linux's
// abstract name space, where X servers listen as well).
bool UnixSocketAnswers(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name starts with a zero byte, which the zeroed address already holds, so the name
  // is copied in behind it.
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The length ends with the name's last byte: in an abstract name trailing zeros would count as
  // part of it and match no listener.
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return answered;
}

// A TCP connect with a bound of a few seconds: a host that drops the
// packets must not hold the program's start for minutes.
bool TcpAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool answered = false;
  for (addrinfo* a = found; a != nullptr && !answered; a = a->ai_next) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and the poll below sets the
    // limit, 3 seconds for each address.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      answered = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // A refused connection also ends the poll, so only SO_ERROR being 0 proves that it was made.
      answered = ::poll(&p, 1, 3000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return answered;
}

// "[host]:display[.screen]"; "unix:n" and ":n" are the local server.
bool XServerAnswers(const std::string& display) {
  const auto colon = display.rfind(':');
  if (colon == std::string::npos || display.front() == '/') return true;  // not a form we know
  const std::string host = display.substr(0, colon);
  // "host:10.2" gives "10"; without a dot the count is larger than the rest of the text, and
  // substr stops at its end.
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  // At most five digits keep stoi from overflowing.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5) return true;
  const int n = std::stoi(number);
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return UnixSocketAnswers(socket, false) || UnixSocketAnswers(socket, true);
  }
  return TcpAnswers(host, 6000 + n);
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

bool IsRunningAsService(const EnvironmentLookup& environment) {
  return IsSetAndNotEmpty(environment, kServiceMarker);
}

bool HasDisplay(const EnvironmentLookup& environment) {
  return IsSetAndNotEmpty(environment, "DISPLAY") || IsSetAndNotEmpty(environment, "WAYLAND_DISPLAY");
}

bool DisplayReachable(const EnvironmentLookup& environment) {
  if (IsSetAndNotEmpty(environment, "WAYLAND_DISPLAY")) {
    std::string socket = *environment("WAYLAND_DISPLAY");
    // "wayland-0" with XDG_RUNTIME_DIR "/run/user/1000" becomes "/run/user/1000/wayland-0".
    if (socket.front() != '/') socket = environment("XDG_RUNTIME_DIR").value_or("") + "/" + socket;
    if (UnixSocketAnswers(socket, false)) return true;
  }
  return IsSetAndNotEmpty(environment, "DISPLAY") && XServerAnswers(*environment("DISPLAY"));
}

std::string NamedDisplays(const EnvironmentLookup& environment) {
  std::string text;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!IsSetAndNotEmpty(environment, name)) continue;
    if (!text.empty()) text += ", ";
    text += std::string(name) + "=" + *environment(name);
  }
  return text;
}

}  // namespace kalvex
