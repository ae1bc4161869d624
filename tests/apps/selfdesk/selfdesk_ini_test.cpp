// Selfdesk's settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/selfdesk/server/selfdesk_ini.h"
#include "tests/apps/selfdesk/trace_capture.h"

namespace kalvex::selfdesk {
namespace {

TEST(SelfdeskIni, PortAddressKeyAndTls) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kalvex_sdini_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = SelfdeskIniPath(dir.string());
  EXPECT_EQ(std::filesystem::path(path).filename(), "Selfdesk.INI");

  SelfdeskSettings s = ReadSelfdeskIni(path);  // no file
  EXPECT_EQ(s.serverPort, 80);
  EXPECT_EQ(s.serverAddress, "");
  EXPECT_EQ(s.secureKey, "");

  // A value replaced by port 80 leaves a trace line naming it; a valid
  // one or none leaves none.
  struct Case {
    const char* text;
    int port;
    const char* replaced;
  };
  const Case cases[] = {{"[Settings]\nServerPort=abc\n", 80, "ServerPort=abc"},
                        {"[Settings]\nServerPort=70000\n", 80, "ServerPort=70000"},
                        {"[Settings]\nServerPort=0\n", 80, "ServerPort=0"},
                        {"[Settings]\nServerPort=-8080\n", 80, "ServerPort=-8080"},
                        {"[Settings]\nServerPort=8080\n", 8080, nullptr},
                        {"[Settings]\nServerPort=80\n", 80, nullptr},
                        {"[settings]\nserverport=8081\nServerAddress=127.0.0.1\n", 8081, nullptr},
                        {"[Other]\nServerPort=8080\n", 80, nullptr}};
  for (const Case& c : cases) {
    std::ofstream(path) << c.text;
    testing::TraceCapture traces;
    EXPECT_EQ(ReadSelfdeskIni(path).serverPort, c.port) << c.text;
    const std::vector<std::string> lines = traces.Lines("ServerPort=");
    if (c.replaced == nullptr) {
      EXPECT_TRUE(lines.empty()) << c.text;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.text;
      EXPECT_NE(lines[0].find(c.replaced), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find("es gilt Port 80"), std::string::npos) << lines[0];
    }
  }
  std::ofstream(path) << "[Settings]\nServerAddress=127.0.0.1\nSecureKey=geheim\nTlsCertFile=/c.pem\nTlsKeyFile=/k.pem\n";
  s = ReadSelfdeskIni(path);
  EXPECT_EQ(s.serverAddress, "127.0.0.1");
  EXPECT_EQ(s.secureKey, "geheim");
  EXPECT_EQ(s.tlsCertFile, "/c.pem");
  EXPECT_EQ(s.tlsKeyFile, "/k.pem");
  EXPECT_EQ(s.maxConnectionsPerAddress, 1024u);  // missing: the default
  EXPECT_EQ(s.maxWaitingCallsPerAddress, 1024u);

  // How many connections one address may hold (terminals behind one
  // gateway need more) and how many of its calls may wait; anything but a
  // whole number above 0 is the default.
  const struct {
    const char* value;
    std::size_t given;  // 0: the key's default
  } bounds[] = {{"1000", 1000}, {"1", 1}, {"0", 0}, {"-5", 0}, {"viele", 0}};
  for (const auto& c : bounds) {
    std::ofstream(path) << "[Settings]\nMaxConnectionsPerAddress=" << c.value << "\nMaxWaitingCallsPerAddress="
                        << c.value << "\n";
    const SelfdeskSettings read = ReadSelfdeskIni(path);
    EXPECT_EQ(read.maxConnectionsPerAddress, c.given ? c.given : 1024u) << c.value;
    EXPECT_EQ(read.maxWaitingCallsPerAddress, c.given ? c.given : 1024u) << c.value;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kalvex::selfdesk
