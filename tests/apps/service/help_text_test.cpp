/*
 * Checks the help text itself, the switches that ask for it, and when a window is shown besides
 * the printed text. ShowHelpIfAsked gets a scripted terminal, a made-up environment and a function
 * that records the window's text. Only the display is real: ListeningDisplay opens a socket, so
 * the probe has something to connect to.
 */
#include "apps/service/help_text.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "apps/service/help_switch.h"
#include "tests/apps/service/service_host_fakes.h"

namespace kalvex {
namespace {

TEST(HelpText, TheLinesJoinedByCrLfWithoutABreakAtTheEnd) {
  const std::string help = GetCommandLineHelp();
  EXPECT_TRUE(help.starts_with("/HELP, /?\r\n  Zeigt diese Hilfe an\r\n/INSTALL\r\n  Installiert den Dienst\r\n"));
  EXPECT_NE(help.find("\r\n/STOP\r\n  Hält den Dienst an\r\n"), std::string::npos);
  EXPECT_NE(help.find("\r\n/USERNAME:domain\\user\r\n  Benutzerkonto in Domäne\\Konto-Schreibweise für den Dienst\r\n"),
            std::string::npos);
  EXPECT_TRUE(help.ends_with(
      "\r\n/DEBUG\r\n  Start in eine Warteschleife von 15 Sekunden, um einen Debugger verbinden zu können"));
  EXPECT_EQ(help.find("INTERACTIVE"), std::string::npos);
  std::size_t breaks = 0, crlfs = 0;
  for (std::size_t at = 0; at < help.size(); ++at) {
    // Counting line feeds and CR LF pairs separately finds a lone line feed: it would raise the
    // first count but not the second.
    breaks += help[at] == '\n';
    crlfs += help.compare(at, 2, "\r\n") == 0;
  }
  EXPECT_EQ(breaks, 25u);  // 26 lines
  EXPECT_EQ(crlfs, 25u);   // each break a CR LF

  EXPECT_EQ(ProgramHelpText(), help + "\r\n/NOICON\r\n  Kein Icon oder Benutzeroberfläche");
}

// An X server as far as a probe can tell: a listening socket under the
// abstract name of display `number`, for as long as it lives.
class ListeningDisplay {
 public:
  explicit ListeningDisplay(int number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, and copying from index 1 leaves the leading zero byte that marks an
    // abstract name on Linux. No file is created, so none has to be removed.
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // An abstract name has no terminator, so the length must be exact. For display 60001 the path
    // has 21 characters, which makes the offset of sun_path plus 1 plus 21.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                 ::listen(fd_, SOMAXCONN) == 0;  // never accepted: room for every probe
  }
  ~ListeningDisplay() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

TEST(HelpText, HelpAndQuestionMarkPrintTheTextAndShowTheWindowOnlyWithADisplayThatAnswers) {
  // Display numbers no real server here uses: one listening, one not.
  const int answering = 60000 + ::getpid() % 2000, silent = answering + 2001;
  // With process ID 4711 the numbers are 60711 and 62712. The first stays within 60000 to 61999
  // and the second within 62001 to 64000, so one run's silent display is never another run's
  // listening one.
  const ListeningDisplay display(answering);
  ASSERT_TRUE(display.Listening());
  struct Case {
    const char* display;  // nullptr: not set
    bool window;
  };
  const std::string answeringName = ":" + std::to_string(answering), silentName = ":" + std::to_string(silent);
  // "--help" too: the Linux way of writing the switch HELP with "-".
  for (const char* argument : {"/HELP", "-help", "/Help", "/?", "-?", "--help", "--HELP"}) {
    for (const Case& c : {Case{nullptr, false}, Case{answeringName.c_str(), true}, Case{silentName.c_str(), false}}) {
      SCOPED_TRACE(std::string(argument) + " DISPLAY=" + (c.display ? c.display : "(none)"));
      testing::ScriptedTerminal terminal;
      std::vector<std::string> shown;
      const EnvironmentLookup environment = [&c](const std::string& name) -> std::optional<std::string> {
        if (c.display != nullptr && name == "DISPLAY") return std::string(c.display);
        return std::nullopt;
      };
      // "/INSTALL" comes first, yet the help is shown: asking for help goes before the other
      // switches.
      EXPECT_TRUE(ShowHelpIfAsked(CommandLine({"/INSTALL", argument}), terminal, environment,
                                  [&](const std::string& text) { shown.push_back(text); }));
      EXPECT_EQ(terminal.Messages, std::vector<std::string>{"I: " + ProgramHelpText()});
      EXPECT_EQ(shown, c.window ? std::vector<std::string>{ProgramHelpText()} : std::vector<std::string>{});
    }
  }
  testing::ScriptedTerminal terminal;
  // The window function may be empty here because nothing asks for help. "HELP" lacks a prefix,
  // "/HELPME" and "--helpme" are longer words, and "---help" has a dash too many.
  EXPECT_FALSE(ShowHelpIfAsked(CommandLine({"/INSTALL", "HELP", "/HELPME", "--helpme", "---help"}), terminal, ProcessEnvironment(), {}));
  EXPECT_TRUE(terminal.Messages.empty());
}

TEST(HelpText, ADisplayIsX11OrWayland) {
  // The returned function copies name and value, as the parameters end with this call.
  const auto with = [](std::string name, std::string value) -> EnvironmentLookup {
    return [=](const std::string& asked) -> std::optional<std::string> {
      if (asked == name) return value;
      return std::nullopt;
    };
  };
  EXPECT_TRUE(HasDisplay(with("DISPLAY", ":1")));
  EXPECT_TRUE(HasDisplay(with("WAYLAND_DISPLAY", "wayland-0")));
  EXPECT_FALSE(HasDisplay(with("DISPLAY", "")));
  EXPECT_FALSE(HasDisplay(with("KALVEX_SERVICE", "x")));
}

}  // namespace
}  // namespace kalvex
