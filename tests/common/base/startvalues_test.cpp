/*
 * Derives a program's folders from its executable path and an optional home folder and compares
 * them with a table of expected paths. Both inputs are passed as arguments, so a row needs neither
 * an environment variable nor a real folder on disk. The rows cover portable and installed
 * layouts, each with and without the override.
 */
#include "common/base/startvalues.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(StartValues, FolderDerivation) {
  struct Case {
    const char* exe;
    const char* home;  // KALVEX_HOME, nullptr when unset
    const char* installDir;
    const char* iniDir;
    const char* localDataDir;
    bool installed;
  };
  // A folder is cut only at a component named exactly "bin": "BIN" and "Binaries" stay in the
  // path. A cut folder loses its trailing slash, an uncut one keeps it. "/optional" shows that
  // "/opt" must match as a whole component.
  const Case cases[] = {
      // Portable: settings beside the executable, data cut before "bin".
      {"/srv/Zeit/bin/runwatch", nullptr, "/srv/Zeit", "/srv/Zeit/bin/", "/srv/Zeit/LocalData", false},
      {"/srv/Zeit/BIN/runwatch", nullptr, "/srv/Zeit/BIN/", "/srv/Zeit/BIN/", "/srv/Zeit/BIN/LocalData", false},
      {"/srv/Prog/Binaries/x", nullptr, "/srv/Prog/Binaries/", "/srv/Prog/Binaries/", "/srv/Prog/Binaries/LocalData",
       false},
      {"/home/u/kalvex/build/bin/wallboard", nullptr, "/home/u/kalvex/build", "/home/u/kalvex/build/bin/",
       "/home/u/kalvex/build/LocalData", false},
      {"/srv/app/selfdesk", nullptr, "/srv/app/", "/srv/app/", "/srv/app/LocalData", false},
      // Installed below /usr or /opt: everything in /var/lib/Kalvex.
      {"/usr/bin/runwatch", nullptr, "/usr", "/var/lib/Kalvex", "/var/lib/Kalvex/LocalData", true},
      {"/opt/kalvex/bin/selfdesk", nullptr, "/opt/kalvex", "/var/lib/Kalvex", "/var/lib/Kalvex/LocalData", true},
      {"/optional/bin/x", nullptr, "/optional", "/optional/bin/", "/optional/LocalData", false},
      // KALVEX_HOME replaces both.
      {"/usr/bin/runwatch", "/tmp/kh", "/usr", "/tmp/kh", "/tmp/kh/LocalData", true},
      {"/srv/Zeit/bin/runwatch", "/tmp/kh/", "/srv/Zeit", "/tmp/kh/", "/tmp/kh/LocalData", false},
  };
  for (const Case& c : cases) {
    const ProcessFolders f =
        DeriveFolders(c.exe, c.home ? std::optional<std::string>(c.home) : std::nullopt);
    EXPECT_EQ(f.InstallDir, c.installDir) << c.exe;
    EXPECT_EQ(f.IniDir, c.iniDir) << c.exe;
    // Logs share the settings folder, so there is no column of their own for them.
    EXPECT_EQ(f.LogDir, c.iniDir) << c.exe;
    EXPECT_EQ(f.LocalDataDir, c.localDataDir) << c.exe;
    EXPECT_EQ(f.Installed, c.installed) << c.exe;
    // The common data folder is the same in every row; KALVEX_HOME does not move it.
    EXPECT_EQ(f.CommonDataDir, "/var/lib/Kalvex");
  }
}

TEST(StartValues, ProgramDirKeepsItsTrailingSlash) {
  const ProcessFolders f = DeriveFolders("/a/b/prog", std::nullopt);
  EXPECT_EQ(f.ProgramDir, "/a/b/");
  EXPECT_EQ(f.ExeFileName, "/a/b/prog");
}

}  // namespace
}  // namespace kalvex
