// The database event log's file: off writes nothing, on appends whole lines
// with date, time, program and process; begun afresh at its size by a
// rename, so that of two writers at that moment no line is lost or cut.
#include "common/base/event_log.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/program_profile.h"
#include "platform/trace.h"

namespace kalvex {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kalvex_eventlog_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = folder_ / kEventLogFileName;
    previousName_ = ApplicationName;
    ApplicationName = "Selfdesk";
  }
  void TearDown() override {
    SetEventLog("", false);
    SetEventLogRotationBytes(kEventLogRotationBytes);
    ApplicationName = previousName_;
    fs::remove_all(folder_);
  }
  fs::path folder_;
  fs::path path_;
  std::string previousName_;
};

TEST_F(EventLogTest, OffWritesNothingOnAppendsOneStampedLineEach) {
  SetEventLog(path_.string(), false);
  WriteEventLog("connected");
  EXPECT_FALSE(fs::exists(path_));

  SetEventLog(path_.string(), true);
  WriteEventLog("connected (mode remote, server db1:5432): system database");
  WriteEventLog("database error: a\nb");  // one line, whatever the text holds
  const std::vector<std::string> lines = LinesOf(path_);
  ASSERT_EQ(lines.size(), 2u);
  const std::string process = std::to_string(::getpid());
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Selfdesk\[)" + process +
                                                    R"(\] connected \(mode remote, server db1:5432\): system database)")))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with("] database error: a b")) << lines[1];
}

// The group shares the log: 0660 whatever the umask, also the file begun
// afresh after a rotation; a file that exists keeps its mode.
TEST_F(EventLogTest, AFileItMakesIsGroupWritableWhateverTheUmask) {
  const mode_t previous = ::umask(0027);
  SetEventLog(path_.string(), true);
  SetEventLogRotationBytes(300);
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write;
  WriteEventLog("connected");
  EXPECT_EQ(mode(path_), shared);
  for (int i = 0; i < 10; ++i) WriteEventLog("line " + std::to_string(i) + std::string(40, 'x'));
  ASSERT_TRUE(fs::exists(folder_ / (std::string(kEventLogFileName) + ".old")));
  EXPECT_EQ(mode(path_), shared);
  fs::remove(path_);
  ::close(::open(path_.c_str(), O_WRONLY | O_CREAT, 0600));
  WriteEventLog("disconnected");
  EXPECT_EQ(mode(path_), fs::perms::owner_read | fs::perms::owner_write);
  ::umask(previous);
}

// A log asked for in a folder the program cannot write loses its lines:
// the trace says so once, not once per line, and again for the next path.
TEST_F(EventLogTest, ALogThatCannotBeWrittenIsSaidOnceInTheTrace) {
  std::vector<std::string> traced;
  const TraceSink previous = SetTraceSink([&traced](std::string_view line) { traced.emplace_back(line); });
  const fs::path missing = folder_ / "no such folder" / kEventLogFileName;
  SetEventLog(missing.string(), true);
  for (int i = 0; i < 3; ++i) WriteEventLog("connected");
  SetEventLog(path_.string(), true);
  WriteEventLog("connected");
  SetEventLog((folder_ / "other missing" / kEventLogFileName).string(), true);
  WriteEventLog("connected");
  SetTraceSink(previous);
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_NE(traced[0].find("The event log " + missing.string() + " cannot be written"), std::string::npos)
      << traced[0];
  EXPECT_EQ(LinesOf(path_).size(), 1u);
}

// 32 MB in the program; here a size two writers pass once together.
TEST_F(EventLogTest, BegunAfreshByARenameWithoutLosingAWritersLine) {
  SetEventLog(path_.string(), true);
  const std::string text(60, 'x');
  constexpr int kLinesEach = 400;
  // About 100 bytes a line, 800 lines: one rename near the middle.
  SetEventLogRotationBytes(45000);
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([w, &text] {
      for (int i = 0; i < kLinesEach; ++i) WriteEventLog("w" + std::to_string(w) + " " + std::to_string(i) + " " + text);
    });
  }
  for (std::thread& t : writers) t.join();
  const fs::path old = folder_ / (std::string(kEventLogFileName) + ".old");
  ASSERT_TRUE(fs::exists(old));
  EXPECT_LT(fs::file_size(old), 45000u + 200u);
  std::vector<std::string> lines = LinesOf(old);
  const std::vector<std::string> fresh = LinesOf(path_);
  lines.insert(lines.end(), fresh.begin(), fresh.end());
  EXPECT_EQ(lines.size(), 2u * kLinesEach);
  std::vector<int> next(2, 0);
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(\] w(\d) (\d+) x{60}$)"))) << line;
    const int w = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[w]++) << "each writer's lines in order, none missing";
  }
}

}  // namespace
}  // namespace kalvex
