/*
 * Turns codes, hours and rates into the short texts and figures the reports print. Unknown profile
 * kinds and weekdays give an empty text, unknown booking kinds a placeholder.
 */
#include "apps/selfdesk/reports/report_texts.h"

#include <array>

#include "common/base/german_format.h"
#include "common/base/server_texts.h"
#include "engine/attendance/day_text.h"

namespace kalvex::selfdesk {

// The day codes' texts are the evaluation's own.
std::string GetJournalFehlertext(std::int32_t number) { return DayErrorText(number); }

std::string JournalProfileText(std::int32_t profilart, std::int32_t profil, std::int32_t weekSoll,
                               std::int32_t weekIst) {
  switch (profilart) {
    case 4: {
      std::string text = " S " + std::to_string(profil) + "." + std::to_string(weekIst);
      // Counts characters, not digits of the week: profile 3 gives " S 3.##" for week 12 and " S
      // 3##" for week 2.
      if (weekSoll != weekIst) text.replace(text.size() - 2, 2, "##");
      return text;
    }
    case 5: return " W " + std::to_string(profil);
    case 7: return "M " + std::to_string(profil);
    case 9: return " E";
    default: return {};
  }
}

std::string HoursText(double hours, bool inMinutes) {
  return inMinutes ? HoursToHourMinText(hours) : FormatFixed(hours, 2);
}

std::string WeekdayShort(int weekday) {
  static const std::array<const char*, 7> names = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  return weekday >= 0 && weekday < 7 ? names[static_cast<std::size_t>(weekday)] : "";
}

std::string ZeitKindText(std::int32_t art) {
  if (art == 75) return "Kommen";
  if (art == 71) return "Gehen";
  if (art >= 0 && art <= 9) return "Gehtgrund #" + std::to_string(art);
  return "<unbekannt>";
}

// The value factor scales satzMit only; satzGem counts in full even at factor 0. For dauer 2,
// faktorZeit 1.5, faktorWert 50, satzMit 40 and satzGem 10 the factor is 0.5, the duration 3, the
// rate 30 and the cost 90.
BdeCosting CostBdeResult(double dauer, double faktorZeit, double faktorWert, double satzMit, double satzGem) {
  BdeCosting c;
  c.factor = faktorWert == 0 ? 1.0 : (faktorWert < 0 ? 0.0 : faktorWert / 100.0);
  c.duration = dauer * faktorZeit;
  c.rate = satzMit * c.factor + satzGem;
  c.cost = c.rate * c.duration;
  return c;
}

}  // namespace kalvex::selfdesk
