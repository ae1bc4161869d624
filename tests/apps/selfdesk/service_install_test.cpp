// What Selfdesk adds to the service's installation: the key and the two
// settings files with their modes.
#include "apps/selfdesk/service_install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "apps/selfdesk/server/selfdesk_ini.h"

namespace kalvex::selfdesk {
namespace {

namespace fs = std::filesystem;

// A terminal with nobody in front of it: it cannot ask, and an answer is always missing. It drops
// the kind of a message and keeps the text, so the test compares plain strings.
class RecordingTerminal : public Terminal {
 public:
  void Show(MessageKind, const std::string& text) override { messages.push_back(text); }
  bool CanAsk() const override { return false; }
  std::optional<std::string> Ask(const std::string&) override { return std::nullopt; }
  std::vector<std::string> messages;
};

TEST(SelfdeskInstall, WritesTheKeyOnceAndNamesTheSettingsFiles) {
  // The process ID keeps test runs that go on at the same time apart; the removal below clears
  // what an earlier run with the same ID left.
  const fs::path dir = fs::temp_directory_path() / ("kalvex_sdinstall_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ServiceHostSetup setup;
  AddSelfdeskInstallSteps(setup, dir.string());
  ASSERT_EQ(setup.SettingsFiles.size(), 2u);
  EXPECT_EQ(setup.SettingsFiles[0].Path, (dir / "KALVEXBASE.INI").string());
  EXPECT_EQ(setup.SettingsFiles[0].Mode, fs::perms(0660));
  EXPECT_EQ(setup.SettingsFiles[1].Path, (dir / "Selfdesk.INI").string());
  EXPECT_EQ(setup.SettingsFiles[1].Mode, fs::perms(0600));

  RecordingTerminal console;
  ASSERT_TRUE(setup.PrepareSettings);
  EXPECT_EQ(setup.PrepareSettings(console), std::nullopt);
  const std::string path = (dir / "Selfdesk.INI").string();
  // The step itself has created the file, as the folder was empty before.
  EXPECT_EQ(ReadSelfdeskIni(path).secureKey.size(), 64u);
  EXPECT_EQ(console.messages, std::vector<std::string>{KeyWrittenMessage(path)});
  EXPECT_NE(console.messages[0].find(path), std::string::npos);

  // A second installation keeps the key and says nothing.
  const std::string key = ReadSelfdeskIni(path).secureKey;
  EXPECT_EQ(setup.PrepareSettings(console), std::nullopt);
  EXPECT_EQ(ReadSelfdeskIni(path).secureKey, key);
  // The same console served both calls, so a count still at 1 proves the second one was silent.
  EXPECT_EQ(console.messages.size(), 1u);

  // A folder that cannot take the file: the failure names it.
  AddSelfdeskInstallSteps(setup, (dir / "missing").string());
  // Nothing created the folder "missing", so the write must fail. The steps added last are the
  // ones that run now.
  const std::optional<std::string> failure = setup.PrepareSettings(console);
  // Stops here if there is no failure, because the next line dereferences the optional.
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find((dir / "missing" / "Selfdesk.INI").string()), std::string::npos) << *failure;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kalvex::selfdesk
