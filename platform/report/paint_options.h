// What painting a report needs besides the report: the font files and the
// resolution of PNG pages.
#pragma once

#include <string>

namespace kalvex::report {

// DejaVu Sans from the Debian package fonts-dejavu-core. The files are
// loaded by their paths, so the pages never depend on which fonts the
// machine's font configuration would pick.
inline constexpr const char* kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct FontFiles {
  std::string regular = kDejaVuSansFile;
  std::string bold = kDejaVuSansBoldFile;
};

struct PaintOptions {
  FontFiles fonts;
  int pngDpi = 100;  // PNG pages: A4 landscape at 100 dpi is 1169 x 827 pixels
};

// The answer code of a report that could not be painted (no font, no
// graphics context, a device that refused to open); a trace line says why.
inline constexpr int kPaintFailed = 5;

}  // namespace kalvex::report
