// The texts of the main window's status bar and caption.
#pragma once

#include <string>

#include "common/base/base_ini.h"
#include "common/core/obdate.h"

namespace kalvex::runwatch {

// "Einzelplatz" (embedded), "Server: " + socket folder + " <lokal>" (local),
// "Server: " + host (remote).
std::string ServerPanelText(const BaseIniSettings& ini);
// "Freitag, 1. Januar 2027, KW 53"
std::string DatePanelText(const tObDate& date);
// Title + " (läuft)" / " (angehalten)", then " [ohne Neuberechnung]" without
// recalculation and " [ohne Anzeige]" without display.
std::string CaptionText(const std::string& title, bool cycleOn, bool runCalc, bool runShow);

}  // namespace kalvex::runwatch
