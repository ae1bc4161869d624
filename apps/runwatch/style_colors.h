// The colours of Runwatch's list styles: each from the user's setting, else
// the production setting, else the style's default. Colours are stored
// values (0x00BBGGRR, see gui_styles.h).
#pragma once

#include <cstdint>

#include "apps/desktop/gui_styles.h"

namespace kalvex {
struct tBenutzer;
struct tGlobalSettings_BDE;
}  // namespace kalvex

namespace kalvex::runwatch {

// Runwatch's own styles (besides the presence states of the shared module).
struct JMStyles {
  desktop::CellStyle SpecialContent{desktop::ColorFromStoredValue(8454143), {}, false};
  desktop::CellStyle Provisory{desktop::ColorFromStoredValue(11206570), {}, false};
  desktop::CellStyle SpecialContentEven{desktop::ColorFromStoredValue(12058623), {}, false};
  desktop::CellStyle SpecialContentOdd{desktop::ColorFromStoredValue(5505023), {}, false};
  desktop::CellStyle Inactive{desktop::ColorFromStoredValue(11184895), {}, false};
};

// A user colour <= 0 gives way to the setting colour; a result > 0 is the
// colour, else the default. Answers the stored value chosen.
std::int64_t SetStyleColor(std::int64_t user, std::int64_t setting, std::int64_t def, desktop::CellStyle& style);
// A user colour < 1 gives way to the setting colour, a result < 1 to the
// default; the result is the style's text colour.
std::int64_t SetStyleTextColor(std::int64_t user, std::int64_t setting, std::int64_t def, desktop::CellStyle& style);

// Colours of the four list styles and of the nine presence-state styles of
// the shared module (when there is one) from the user and the settings.
void ApplyStyleColors(const tBenutzer& user, const tGlobalSettings_BDE& settings, JMStyles& styles);

}  // namespace kalvex::runwatch
