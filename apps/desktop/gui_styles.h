// The shared look of the desktop programs: cell styles by name, one style per
// presence state, the card-view style sheet, the conversion of the colour
// values the programs store, and the application-wide settings (German
// texts of Qt's own dialogs, the font, the Fusion look).
//
// The program creates one GuiEssentials before its main window and keeps it
// until the window is gone; GuiStyles() reaches it from anywhere. A program
// may overwrite the colours of the presence states at run time (Runwatch
// takes them from the user's settings).
//
//   GuiEssentials styles;                        // before the window
//   const CellStyle* s = GuiStyles().PresenceStyle(8);   // vacation
//   if (s) painter.fillRect(r, s->color);
#pragma once

#include <QColor>
#include <QFont>
#include <QTranslator>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kalvex::desktop {

// A cell style: an invalid colour or text colour means "keep the view's own".
struct CellStyle {
  QColor color;
  QColor textColor;
  bool bold = false;
};

// The colours of a card view.
struct CardViewStyleSheet {
  QColor background;       // behind the cards
  CellStyle content;       // the card rows (also even and odd content)
  QColor inactive;
  CellStyle incSearch;
  CellStyle selection;
  CellStyle captionRow;    // and the card border
  CellStyle rowCaption;
};

// The programs store colours as 0x00BBGGRR: red in the low byte, blue in the
// high byte (16711680 is blue). A negative value names a system colour and
// a value beyond 0xFFFFFF none: both answer an invalid colour, which keeps
// the style's own.
QColor ColorFromStoredValue(std::int64_t value);

class GuiEssentials {
 public:
  // Applies the look to the running application and loads Qt's German texts;
  // writes the localizer's three trace lines.
  GuiEssentials();
  ~GuiEssentials();
  GuiEssentials(const GuiEssentials&) = delete;
  GuiEssentials& operator=(const GuiEssentials&) = delete;

  // A style of the central repository by name ("mkUrlaub", "PZEFeiertag",
  // "FontBold" ...); std::out_of_range for a name it does not hold.
  const CellStyle& Style(std::string_view name) const;
  const CellStyle& FontBold() const { return Style("FontBold"); }
  // The style of a presence-state code: 1 mkAnwesend, 2 mkAbwesend,
  // 4 mkGehtgrund, 8 mkUrlaub, 16 mkKrankheit, 32 mkDienst, 64 mkPrivat,
  // 128 mkWehrZiv, 256 mkErzieh; nullptr for every other code.
  const CellStyle* PresenceStyle(std::int32_t code) const;
  // Overwrites the colours of a presence state's style (invalid: unchanged).
  void SetPresenceColors(std::int32_t code, const QColor& color, const QColor& textColor);

  // The card views' sheet.
  const CardViewStyleSheet& CardSheet() const { return cardSheet_; }
  // The application font: a sans-serif face 11 pixels high.
  const QFont& BaseFont() const { return font_; }
  bool TranslationsLoaded() const { return translationsLoaded_; }

 private:
  std::map<std::string, CellStyle, std::less<>> styles_;
  CardViewStyleSheet cardSheet_;
  QFont font_;
  std::unique_ptr<QTranslator> translator_;
  bool translationsLoaded_ = false;
};

// The program's GuiEssentials; std::logic_error while there is none.
GuiEssentials& GuiStyles();
bool HasGuiStyles();

}  // namespace kalvex::desktop
