/*
 * Builds the named cell styles and the card sheet in one constructor, gives the running
 * application its font, style, locale and Qt texts there, and registers the object that
 * GuiStyles() hands out. A presence code reaches its style in two steps: from code to name in a
 * fixed table, then from name to the entry in styles_. SetPresenceColors() writes into that same
 * entry, so later lookups by code or by name both see the new colours. The QApplication has to
 * exist first, because a translator can only be installed into a live application.
 */
#include "apps/desktop/gui_styles.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <stdexcept>

#include "platform/trace.h"

namespace kalvex::desktop {

namespace {

// Set as the constructor's last step, so GuiStyles() cannot hand out a half-built object.
GuiEssentials* current = nullptr;

CellStyle Colour(const char* rgb, const QColor& text = QColor()) { return {QColor(rgb), text, false}; }

// The codes are single bits but are looked up as whole values: 3 (1 and 2 together) finds nothing.
// Each name here must also be a key of the constructor's table, because SetPresenceColors() uses
// the entry it finds without a test.
const std::map<std::int32_t, const char*>& PresenceStyleNames() {
  static const std::map<std::int32_t, const char*> names = {
      {1, "mkAnwesend"}, {2, "mkAbwesend"}, {4, "mkGehtgrund"}, {8, "mkUrlaub"},    {16, "mkKrankheit"},
      {32, "mkDienst"},  {64, "mkPrivat"},  {128, "mkWehrZiv"}, {256, "mkErzieh"},
  };
  return names;
}

}  // namespace

QColor ColorFromStoredValue(std::int64_t value) {
  // Tested before the masks, which would drop the sign and the upper bits: -1 would come out as
  // white and 0x1000000 as black.
  if (value < 0 || value > 0xFFFFFF) return QColor();
  // Example: 42495 is 0x00A5FF, so red is 0xFF = 255, green 0xA5 = 165 and blue 0, an orange.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

GuiEssentials::GuiEssentials() {
  const QColor white(Qt::white);
  const QColor black(Qt::black);
  // Marker copies the palette's highlight colour once, here; a later change of the palette does
  // not reach it.
  styles_ = {
      {"EvenLine", Colour("#FFFFEA")},
      {"OddLine", Colour("#E1F7FF")},
      {"Marker", {QApplication::palette().color(QPalette::Highlight), QColor(), false}},
      {"mkAnwesend", Colour("#B7FFB7")},
      {"mkAbwesend", Colour("#FF9393")},
      {"mkGehtgrund", Colour("#FFFFA4")},
      {"mkUrlaub", Colour("#9F9FFF", white)},
      {"mkKrankheit", Colour("#AEE43D", white)},
      {"mkDienst", Colour("#C0C0C0", black)},  // silver
      {"mkPrivat", Colour("#46C2FF", black)},
      {"mkWehrZiv", Colour("#95954A", white)},
      {"mkErzieh", Colour("#AAFFFF", white)},
      {"FontBold", {QColor(), QColor(), true}},
      {"BDEInBounds", Colour("#D5FFD5")},
      {"BDEOutBounds", Colour("#FFCECE")},
      {"PZELogicalError", {QColor(), QColor(Qt::red), false}},
      {"PZEKommen", Colour("#CCFFCC")},
      {"PZEGehen", Colour("#FFD2D2")},
      {"PZEGehtGrund", Colour("#FFFFB0")},
      {"PZEUndef", Colour("#5D5D5D")},
      {"PZEFeiertag", Colour("#FF9A35")},
      {"PZEWochenende", Colour("#FFCF9F")},
      {"PZEEmpty", Colour("#E9E9E9")},
  };
  cardSheet_.background = QColor("#A4C4EB");
  cardSheet_.content = Colour("#D9EAF7", black);
  cardSheet_.inactive = QColor("#A4C4EB");
  cardSheet_.incSearch = Colour("#FED547", black);
  cardSheet_.selection = Colour("#316AC5", white);
  cardSheet_.captionRow = {QColor("#316AC5"), white, true};
  cardSheet_.rowCaption = Colour("#3D95FF", white);

  // The designed face (Tahoma, 11 pixels) has a free sans-serif stand-in.
  font_ = QFont(QStringLiteral("DejaVu Sans"));
  font_.setStyleHint(QFont::SansSerif);
  font_.setPixelSize(11);
  QApplication::setFont(font_);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  // Qt's own dialogs and editors speak German (qt6-translations-l10n).
  Trace("Localizer aktiv");
  translator_ = std::make_unique<QTranslator>();
  // A file that cannot be loaded is no error: the flag stays false and Qt's own texts stay
  // untranslated.
  translationsLoaded_ =
      translator_->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  Trace("Localizer auf 1031 (german)");
  // The application keeps only the pointer; translator_ remains the owner.
  if (translationsLoaded_) QApplication::installTranslator(translator_.get());
  Trace("Localizer aktiv");
  current = this;
}

GuiEssentials::~GuiEssentials() {
  // Runs before the members are destroyed, so the application lets go of the translator while it
  // still exists.
  if (translationsLoaded_) QApplication::removeTranslator(translator_.get());
  // The comparison keeps a newer object registered when an older one goes away.
  if (current == this) current = nullptr;
}

const CellStyle& GuiEssentials::Style(std::string_view name) const {
  const auto it = styles_.find(name);
  if (it == styles_.end()) throw std::out_of_range("unbekannter Stil: " + std::string(name));
  return it->second;
}

const CellStyle* GuiEssentials::PresenceStyle(std::int32_t code) const {
  const auto name = PresenceStyleNames().find(code);
  // The pointer leads into styles_, whose entries are never erased, so it holds as long as this
  // object and shows later colour changes.
  return name == PresenceStyleNames().end() ? nullptr : &Style(name->second);
}

void GuiEssentials::SetPresenceColors(std::int32_t code, const QColor& color, const QColor& textColor) {
  const auto name = PresenceStyleNames().find(code);
  if (name == PresenceStyleNames().end()) return;
  CellStyle& style = styles_.find(std::string_view(name->second))->second;
  // Each colour is judged by itself: an invalid background with a valid text colour changes only
  // the text.
  if (color.isValid()) style.color = color;
  if (textColor.isValid()) style.textColor = textColor;
}

GuiEssentials& GuiStyles() {
  if (current == nullptr) throw std::logic_error("GuiEssentials fehlt");
  return *current;
}

bool HasGuiStyles() { return current != nullptr; }

}  // namespace kalvex::desktop
