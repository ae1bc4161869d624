/*
 * Picks a background and a text colour for each list style from three levels: the user's value,
 * the production setting, the fixed default. ApplyStyleColors writes the list styles straight into
 * the caller's JMStyles, while the presence states pass through a temporary style into the shared
 * module. No choice is remembered here, so changed settings show only after another call.
 */
#include "apps/runwatch/style_colors.h"

#include "model/settings/benutzer.h"
#include "model/settings/settings_bde.h"

namespace kalvex::runwatch {

std::int64_t SetStyleColor(std::int64_t user, std::int64_t setting, std::int64_t def, desktop::CellStyle& style) {
  // With user 0 and setting 255 the result is 255; with both 0 it is the default. A stored 0
  // therefore counts as "not set" and cannot select black over another default.
  std::int64_t value = user <= 0 ? setting : user;
  if (value <= 0) value = def;
  style.color = desktop::ColorFromStoredValue(value);
  return value;
}

std::int64_t SetStyleTextColor(std::int64_t user, std::int64_t setting, std::int64_t def,
                               desktop::CellStyle& style) {
  // For whole numbers this is the same limit as in SetStyleColor. The default itself is not
  // tested, so a text default of 0 goes through as black.
  std::int64_t value = user < 1 ? setting : user;
  if (value < 1) value = def;
  style.textColor = desktop::ColorFromStoredValue(value);
  return value;
}

namespace {

// Background and text fall back separately: a user's background can end up with the default text
// colour.
void Both(std::int64_t user, std::int64_t userText, std::int64_t setting, std::int64_t settingText,
          std::int64_t def, std::int64_t defText, desktop::CellStyle& style) {
  SetStyleColor(user, setting, def, style);
  SetStyleTextColor(userText, settingText, defText, style);
}

void Presence(std::int32_t code, std::int64_t user, std::int64_t userText, std::int64_t setting,
              std::int64_t settingText, std::int64_t def, std::int64_t defText) {
  desktop::CellStyle style;
  Both(user, userText, setting, settingText, def, defText, style);
  // Without the shared styles the chosen colours are dropped, so those styles must exist before
  // ApplyStyleColors runs.
  if (desktop::HasGuiStyles()) desktop::GuiStyles().SetPresenceColors(code, style.color, style.textColor);
}

}  // namespace

// SpecialContent is not set here and keeps its initial colour.
void ApplyStyleColors(const tBenutzer& u, const tGlobalSettings_BDE& s, JMStyles& styles) {
  Both(u.Color_JMActive, u.TextColor_JMActive, s.DefColor_JMActive, s.DefTextColor_JMActive, 11206570, 0,
       styles.Provisory);
  Both(u.Color_JMInactive, u.TextColor_JMInactive, s.DefColor_JMInactive, s.DefTextColor_JMInactive, 11184895, 0,
       styles.Inactive);
  Both(u.Color_JMDoneOdd, u.TextColor_JMDoneOdd, s.DefColor_JMDoneOdd, s.DefTextColor_JMDoneOdd, 5505023, 0,
       styles.SpecialContentOdd);
  Both(u.Color_JMDoneEven, u.TextColor_JMDoneEven, s.DefColor_JMDoneEven, s.DefTextColor_JMDoneEven, 12058623, 0,
       styles.SpecialContentEven);
  Presence(2, u.Color_JMAbwesend, u.TextColor_JMAbwesend, s.DefColor_JMAbwesend, s.DefTextColor_JMAbwesend,
           5505023, 0);
  Presence(4, u.Color_JMGehtgrund, u.TextColor_JMGehtgrund, s.DefColor_JMGehtgrund, s.DefTextColor_JMGehtgrund,
           12058623, 0);
  // 16711680 is 0xFF0000, blue in the stored order, hence the white default text 16777215.
  Presence(8, u.Color_JMUrlaub, u.TextColor_JMUrlaub, s.DefColor_JMUrlaub, s.DefTextColor_JMUrlaub, 16711680,
           16777215);
  Presence(16, u.Color_JMKrank, u.TextColor_JMKrank, s.DefColor_JMKrank, s.DefTextColor_JMKrank, 32768, 16777215);
  Presence(32, u.Color_JMDienst, u.TextColor_JMDienst, s.DefColor_JMDienst, s.DefTextColor_JMDienst, 12632256, 0);
  Presence(64, u.Color_JMPrivat, u.TextColor_JMPrivat, s.DefColor_JMPrivat, s.DefTextColor_JMPrivat, 65535, 0);
  Presence(128, u.Color_JMWehrZiv, u.TextColor_JMWehrZiv, s.DefColor_JMWehrZiv, s.DefTextColor_JMWehrZiv, 32896,
           16777215);
  Presence(256, u.Color_JMErzieh, u.TextColor_JMErzieh, s.DefColor_JMErzieh, s.DefTextColor_JMErzieh, 8421376,
           16777215);
}

}  // namespace kalvex::runwatch
