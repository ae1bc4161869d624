/*
 * Plain string building: the texts come from the settings, the date and the flags passed in, and
 * nothing is kept between calls.
 */
#include "apps/runwatch/status_texts.h"

#include "common/base/german_format.h"
#include "common/data/datamodules.h"

namespace kalvex::runwatch {

std::string ServerPanelText(const BaseIniSettings& ini) {
  // Embedded is tested first, so it wins when both flags are set.
  if (ini.Embedded) return "Einzelplatz";
  if (ini.Local) return "Server: " + ParamsForMode(ini, "", false, "").socketDir + " <lokal>";
  return "Server: " + ini.ConnectStr;
}

std::string DatePanelText(const tObDate& date) {
  std::uint16_t week = 0, weekYear = 0;
  date.GetWeekOfYear(week, weekYear);
  const FormatSettings& fs = GermanFormatSettings;
  // Months count from 1, so January reads entry 0. The week's own year is not shown: 1 January
  // 2027 gives KW 53, a week of 2026.
  return std::string(fs.LongDayNames.at(date.GetDayOfWeek())) + ", " + std::to_string(date.Day) + ". " +
         std::string(fs.LongMonthNames.at(date.Month - 1)) + " " + std::to_string(date.Year) + ", KW " +
         std::to_string(week);
}

std::string CaptionText(const std::string& title, bool cycleOn, bool runCalc, bool runShow) {
  std::string caption = title + (cycleOn ? " (läuft)" : " (angehalten)");
  if (!runCalc) caption += " [ohne Neuberechnung]";
  if (!runShow) caption += " [ohne Anzeige]";
  return caption;
}

}  // namespace kalvex::runwatch
