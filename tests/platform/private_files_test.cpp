// Folders and files made for data and settings: no access for others, the
// group's access kept whatever the umask.
#include "platform/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

// The mask covers the setuid, setgid and sticky bits as well as rwx, so a folder's 02770 is
// compared with its setgid bit.
fs::perms Mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

class PrivateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    root_ = fs::temp_directory_path() / ("kalvex_private_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Set outright, since the mode create_directories gives depends on the umask in force. The
    // folder test later expects exactly 0755 here.
    fs::permissions(root_, fs::perms(0755), fs::perm_options::replace);
    // This umask would take the group's write bit away: 0770 becomes 0750 and 0660 becomes 0640.
    // The modes expected below therefore show that the umask did not decide.
    previousMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previousMask_);
    fs::remove_all(root_);
  }
  fs::path root_;
  mode_t previousMask_ = 0;
};

TEST_F(PrivateFilesTest, FoldersMadeHereAre2770AndExistingOnesKeepTheirMode) {
  std::error_code ec;
  CreatePrivateFolders(root_ / "a" / "b" / "c", ec);
  ASSERT_FALSE(ec) << ec.message();
  for (const fs::path& p : {root_ / "a", root_ / "a" / "b", root_ / "a" / "b" / "c"})
    EXPECT_EQ(Mode(p), fs::perms(02770)) << p;
  EXPECT_EQ(Mode(root_), fs::perms(0755));
  // Again: nothing to do, no error.
  CreatePrivateFolders(root_ / "a" / "b" / "c", ec);
  EXPECT_FALSE(ec);
  // A file in the way is an error.
  std::ofstream(root_ / "file") << "x";
  CreatePrivateFolders(root_ / "file" / "d", ec);
  EXPECT_TRUE(ec);
  EXPECT_THROW(CreatePrivateFolders(root_ / "file" / "d"), fs::filesystem_error);
}

TEST_F(PrivateFilesTest, NewFilesAre0660AndExistingOnesAreLeftAlone) {
  const fs::path file = root_ / "db.sqlite3";
  EXPECT_TRUE(CreatePrivateFile(file.string()));
  EXPECT_EQ(Mode(file), fs::perms(0660));
  EXPECT_EQ(fs::file_size(file), 0u);
  // A mode other than 0660, so that a second call resetting it would be noticed.
  fs::permissions(file, fs::perms(0600), fs::perm_options::replace);
  EXPECT_FALSE(CreatePrivateFile(file.string()));
  EXPECT_EQ(Mode(file), fs::perms(0600));
  // False also stands for a failure, here a missing parent folder, and not just for a file already
  // there.
  EXPECT_FALSE(CreatePrivateFile((root_ / "missing" / "x").string()));
}

}  // namespace
}  // namespace kalvex
