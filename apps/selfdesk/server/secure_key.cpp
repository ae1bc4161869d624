/*
 * Puts a random key into an INI file by building the new text in memory and writing it over the
 * old one. The order in ProvideSecureKey matters: look for an entry, read the old text, restrict
 * the file's mode, empty it, write. A failed system call ends in a std::system_error made from
 * errno.
 */
#include "apps/selfdesk/server/secure_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/ini_file.h"

namespace kalvex::selfdesk {
namespace {

constexpr std::size_t kKeyBytes = 32;

// Reads errno at the moment of the call, so nothing that may change it can run between the failure
// and this function.
[[noreturn]] void Fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Whether the line is the header of [Settings] (case and blanks aside).
bool IsSettingsHeader(std::string line) {
  // Blanks inside the brackets go too, so "[ Settings ]" also matches. The casts are needed
  // because the character functions are undefined for negative char values.
  std::string trimmed;
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c)))
      trimmed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return trimmed == "[settings]";
}

// The text with "SecureKey=<key>" as the first line of [Settings], the
// section appended when the file has none; the file's line ends are kept.
std::string WithKey(const std::string& text, const std::string& key) {
  // One "\r\n" anywhere decides the ending of the added lines; an empty text gets "\n".
  const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string entry = "SecureKey=" + key + eol;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, (end == std::string::npos ? text.size() : end) - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsSettingsHeader(line)) {
      // The header is the last line and has no line end, so one is added first; otherwise the
      // entry would run on behind the bracket.
      if (end == std::string::npos) return text + eol + entry;
      return text.substr(0, next) + entry + text.substr(next);
    }
    start = next;
  }
  std::string result = text;
  if (!result.empty() && result.back() != '\n') result += eol;
  return result + "[Settings]" + eol + entry;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string NewSecureKey() {
  unsigned char bytes[kKeyBytes];
  std::size_t got = 0;
  while (got < kKeyBytes) {
    // The call may be interrupted or give fewer bytes than asked for, so the loop goes on behind
    // those already received.
    const ssize_t n = ::getrandom(bytes + got, kKeyBytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  static const char hex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 gives "a7".
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

bool ProvideSecureKey(const std::string& path) {
  const bool exists = std::filesystem::exists(path);
  if (exists && IniFile(path).HasKey("Settings", "SecureKey")) return false;
  // Must happen before the truncation below, after which the old text exists only here.
  const std::string text = exists ? ReadAll(path) : std::string();
  // Owner only before the key is in the file: no moment in which others
  // could read it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) Fail(path);
  // The mode given to open counts only for a file it creates; an existing file gets its mode here.
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    // Closing may change errno, so the first error is put back for Fail.
    errno = error;
    Fail(path);
  }
  const std::string content = WithKey(text, NewSecureKey());
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      errno = error;
      Fail(path);
    }
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on closing, so success is answered after this
  // check.
  if (::close(fd) != 0) Fail(path);
  return true;
}

}  // namespace kalvex::selfdesk
