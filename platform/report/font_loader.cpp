#include "platform/report/font_loader.h"

#include <QFontDatabase>
#include <QStringList>
#include <map>
#include <mutex>

namespace kalvex::report {

namespace {

std::mutex& LoadMutex() {
  static std::mutex m;
  return m;
}

// Families of the files loaded so far, by path; a failed path is not kept,
// so a font installed later is found by the next report.
std::map<std::string, QString>& LoadedFamilies() {
  static std::map<std::string, QString> families;
  return families;
}

std::optional<QString> FamilyOf(const std::string& path, std::string& error) {
  auto& families = LoadedFamilies();
  if (const auto it = families.find(path); it != families.end()) return it->second;
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
  const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (names.isEmpty()) {
    error = "font file " + path + " cannot be loaded";
    return std::nullopt;
  }
  families.emplace(path, names.front());
  return names.front();
}

}  // namespace

QFont LoadedFonts::Font(double pointSize, bool bold) const {
  QFont font(bold ? boldFamily : regularFamily);
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  // The loaded face only: no substitute from the font configuration.
  font.setStyleStrategy(QFont::NoFontMerging);
  font.setKerning(true);
  return font;
}

std::optional<LoadedFonts> LoadFonts(const FontFiles& files, std::string& error) {
  std::lock_guard lock(LoadMutex());
  const auto regular = FamilyOf(files.regular, error);
  if (!regular) return std::nullopt;
  const auto bold = FamilyOf(files.bold, error);
  if (!bold) return std::nullopt;
  return LoadedFonts{*regular, *bold};
}

}  // namespace kalvex::report
