/*
 * Turns absence categories and presence-state codes into the German texts shown to users, and
 * resets a leave reason while keeping its number. Presence states with a fixed code are matched
 * first, then the absence codes, which take their text from the category table.
 */
#include "common/rules/reasons.h"

#include <array>
#include <string_view>

namespace kalvex {

namespace {
// Indexed by the fg constants, so the order must follow their values 0 to 5.
constexpr std::array<std::string_view, 6> kKategorien = {
    "Urlaub", "Krankheit", "Dienstl. Abwesenheit", "Private Abwesenheit", "Wehr-/Zivildienst", "Elternzeit",
};
constexpr std::string_view kUnbekannt = "unbekannt";
}  // namespace

void tGehtgrund::Clear() {
  const std::int32_t nummer = Nummer;
  *this = tGehtgrund{};
  Nummer = nummer;
}

std::string GetFehlgrundKategorieText(std::int32_t art) {
  if (art < 0 || art >= static_cast<std::int32_t>(kKategorien.size())) return std::string(kUnbekannt);
  return std::string(kKategorien[static_cast<std::size_t>(art)]);
}

std::string GetAnwStatusText(std::int32_t code) {
  switch (code) {
    case asAnwesend:
      return "Anwesend";
    case asArbeitsende:
      return "Arbeitsende";
    case asMomentanAbwesend:
      return "Momentan abwesend";
    case asKeineInformationen:
      return "keine Informationen";
    case asBeschaeftigungBeendet:
      return "Beschäftigung beendet";
    case asBereich:
      return "Bereich";
    case asAnwesendAuftrag:
      return "Anwesend, bearbeitet Auftrag";
    default:
      break;
  }
  // Codes run from 8 to 256: 32 is 8 << 2 and gives the text of category 2. The whole code is
  // compared, so a mix such as 12 stays unknown.
  for (std::int32_t art = fgUrlaub; art <= fgElternzeit; ++art) {
    if (code == (asAbwesenheitBasis << art)) return GetFehlgrundKategorieText(art);
  }
  return std::string(kUnbekannt);
}

}  // namespace kalvex
