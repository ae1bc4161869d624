/*
 * Names an entry kind by using its number as the index into a fixed table of German texts.
 */
#include "model/roster/kalender.h"

#include <array>
#include <string_view>

namespace kalvex {

namespace {

// The position is the kind, so a text inserted in the middle would rename the kinds after it.
constexpr std::array<std::string_view, 10> kArtTexte = {
    "Gesetzlicher Feiertag",
    "Vor- bzw. Nachfeiertag",
    "Betriebsferien",
    "Betriebsausflug",
    "Brückentag",
    "Urlaubssperre",
    "Kurzarbeit",
    "Arbeitsfreier Tag",
    "Abweichende Sollzeit",
    "Veranstaltung",
};

}  // namespace

std::string GetKalEntryArtText(std::int32_t art) {
  if (art < 0 || art >= static_cast<std::int32_t>(kArtTexte.size())) return "unbekannte Art";
  return std::string(kArtTexte[static_cast<std::size_t>(art)]);
}

}  // namespace kalvex
