// The desktop programs under a German locale: numbers keep their "." form.
//
// A program of its own, because the locale is taken when the application
// object is made: its main builds a German locale with localedef into a
// temporary folder (the machine need not have one), points the C library at
// it and only then makes the application object, as a program started by a
// German user would.
#include <gtest/gtest.h>

#include <QByteArray>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "apps/desktop/desktop_application.h"
#include "platform/value.h"

namespace {

bool germanLocaleMade = false;

bool MakeGermanLocale() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kalvex_locale_test." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  return true;
}

TEST(NumbersUnderAGermanLocale, StayInTheCFormWhileTheRestFollowsTheUser) {
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  if (!germanLocaleMade || ctype.rfind("de_DE", 0) != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "no German locale could be made (package locales)";
    GTEST_SKIP() << "no German locale could be made";
  }
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", 0.25);
  EXPECT_STREQ(buf, "0.25");
  // The value layer's text forms, both ways.
  EXPECT_EQ(kalvex::Value(std::string("1.5")).AsDouble(), 1.5);
  EXPECT_EQ(kalvex::Value(2.75).AsString(), "2.75");
}

}  // namespace

int main(int argc, char** argv) {
  germanLocaleMade = MakeGermanLocale();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    kalvex::desktop::DesktopApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (germanLocaleMade) std::filesystem::remove_all(getenv("LOCPATH"));
  return result;
}
