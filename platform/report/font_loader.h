// Loading the report fonts into Qt's font database, once per file and
// process, from any thread.
#pragma once

#include <QFont>
#include <QString>
#include <optional>
#include <string>

#include "platform/report/paint_options.h"

namespace kalvex::report {

struct LoadedFonts {
  QString regularFamily;
  QString boldFamily;

  QFont Font(double pointSize, bool bold) const;
};

// The families of the two files; empty with error set when a file is
// missing or holds no usable font.
std::optional<LoadedFonts> LoadFonts(const FontFiles& files, std::string& error);

}  // namespace kalvex::report
