// Reading painted PDFs back with poppler-utils (pdftotext, pdfinfo,
// pdffonts), which scripts/deps.sh installs.
#pragma once

#include <string>
#include <vector>

namespace kalvex::report::testing {

// The text of each page, as pdftotext lays it out.
std::vector<std::string> PdfPageTexts(const std::string& pdf);
// A word as pdftotext -bbox places it, in points from the page's top left.
struct PdfWord {
  int page = 0;  // from 1
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};
// Every word of every page with its box: where a text stands, and whether
// it runs into its neighbour (a clipped cell still holds the whole word).
std::vector<PdfWord> PdfWords(const std::string& pdf);
// pdfinfo's report ("Pages:", "Page size:", "Title:" ...).
std::string PdfInfo(const std::string& pdf);
int PdfPageCount(const std::string& pdf);
// pdffonts' table of the fonts and whether they are embedded.
std::string PdfFonts(const std::string& pdf);
// The bytes of a PDF carried as base64 text (as the remote modules answer
// their reports); the data ends at the first "=".
std::string PdfFromBase64(const std::string& text);

}  // namespace kalvex::report::testing
