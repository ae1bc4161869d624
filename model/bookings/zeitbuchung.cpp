/*
 * Converts memo text to lines and back, and joins a production booking's date and time.
 */
#include "model/bookings/zeitbuchung.h"

namespace kalvex {

TextLines TextToLines(std::string_view text) {
  TextLines lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break: "a\r\n\nb\n" gives "a", an empty line and "b".
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Keeps a last line that has no break after it.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string LinesToText(const TextLines& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

TDateTime tZeitbuchung_BDE::GetDateTime() const { return Datum.GetDateTime() + Zeit.GetDateTime(); }

}  // namespace kalvex
