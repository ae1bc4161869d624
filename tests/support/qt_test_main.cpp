// The main of the Qt widget tests: GoogleTest with the desktop programs'
// application object, on the offscreen platform unless one is named.
#include <gtest/gtest.h>

#include <QByteArray>

#include "apps/desktop/desktop_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  kalvex::desktop::DesktopApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
