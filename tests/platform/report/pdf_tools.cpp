/*
 * Writes a PDF to a temporary file, lets a poppler-utils command read it and turns the printed
 * output into page texts, placed words or a plain report. A command that cannot start or ends with
 * an error throws, so no caller works on partial output. The temporary file belongs to the calling
 * function's scope and must outlive the command. Decoding base64 stands apart and runs no command.
 */
#include "tests/platform/report/pdf_tools.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace kalvex::report::testing {

namespace {

// A PDF in a temporary file for as long as the tool reads it.
class TempFile {
 public:
  // mkstemp fills in the X's and creates the file, which reserves the name. Its descriptor is
  // closed at once because the bytes are written through a stream opened by path.
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/kalvex_report_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("no temporary file");
    close(fd);
    path_ = name;
    // The unnamed stream is destroyed at the end of this statement, which flushes the bytes before
    // a tool opens the file.
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string Run(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // pclose waits for the command and gives its exit status. Error output was discarded above,
  // hence the hint in the message.
  if (pclose(pipe) != 0) throw std::runtime_error(command + " failed (poppler-utils installed?)");
  return out;
}

}  // namespace

std::vector<std::string> PdfPageTexts(const std::string& pdf) {
  TempFile file(pdf);
  const std::string text = Run("pdftotext -layout -enc UTF-8 " + file.Path() + " -");
  std::vector<std::string> pages;
  std::size_t start = 0;
  // pdftotext ends each page with a form feed, so "A\fB\f" gives two pages and whatever follows
  // the last one is dropped.
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1) {
    pages.push_back(text.substr(start, ff - start));
  }
  return pages;
}

std::vector<PdfWord> PdfWords(const std::string& pdf) {
  TempFile file(pdf);
  const std::string html = Run("pdftotext -bbox -enc UTF-8 " + file.Path() + " -");
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  int page = 0;
  std::size_t start = 0;
  for (std::size_t nl; start < html.size(); start = nl + 1) {
    nl = html.find('\n', start);
    if (nl == std::string::npos) nl = html.size();
    const std::string line = html.substr(start, nl - start);
    // Words carry no page number of their own; they belong to the last page tag passed.
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (!std::regex_search(line, m, word)) continue;
    std::string text = m[5];
    // "&amp;" comes last: the escaped text "&amp;lt;" must end as "&lt;" and not go on to "<".
    for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                    {"&apos;", "'"}, {"&amp;", "&"}}) {
      for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), c);
    }
    words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), text});
  }
  return words;
}

std::string PdfInfo(const std::string& pdf) {
  TempFile file(pdf);
  return Run("pdfinfo " + file.Path());
}

int PdfPageCount(const std::string& pdf) {
  std::smatch m;
  const std::string info = PdfInfo(pdf);
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

std::string PdfFonts(const std::string& pdf) {
  TempFile file(pdf);
  return Run("pdffonts " + file.Path());
}

std::string PdfFromBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const std::size_t value = alphabet.find(c);
    if (value == std::string::npos) break;  // "=" ends the data
    // Each character adds six bits and a byte leaves once eight are waiting. "TWE=" brings 19, 22
    // and 4, which give 77 and 97, "Ma"; the two bits left over are dropped.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace kalvex::report::testing
