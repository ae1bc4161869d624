// The picture files of the screenshot tools (scripts/screenshots.sh), which
// write each picture into the folder given as their first argument.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kalvex::testing {

// The folder the pictures go to; the tool sets it from its argument.
inline std::string& ScreenshotFolder() {
  static std::string folder;
  return folder;
}

// Writes the widget's picture as <folder>/<name> and prints the path; a
// picture that cannot be written ends the tool with exit code 1.
inline void Save(QWidget& widget, const char* name) {
  const std::string path = ScreenshotFolder() + "/" + name;
  if (!widget.grab().save(QString::fromStdString(path))) {
    std::fprintf(stderr, "kann %s nicht schreiben\n", path.c_str());
    std::exit(1);
  }
  std::printf("%s\n", path.c_str());
}

}  // namespace kalvex::testing
