/*
 * Holds the names of the exception kinds and the record operations that need code: reset, weekday
 * access, sort key and comment cut.
 */
#include "model/bookings/ausnahme.h"

#include "common/base/basefunc.h"

namespace kalvex {

// The position is the kind, so Art 6 gives "Zeitkonten - Gutschrift"; reordering the names would
// rename stored exceptions.
const std::array<std::string_view, kAusnahmeArtCount> AusnahmeArtNamen = {
    "manuelle Steuerung Profil / Plan",
    "abweichende Pause",
    "abweichende Abteilung",
    "abweichender Kalender",
    "abweichende Kostenstelle",
    "abweichende Tätigkeit",
    "Zeitkonten - Gutschrift",
    "Zeitkonten - Belastung",
    "Zeitkonten - Stundenverschiebung",
    "Zeitkonten - temporäre Abschaltung",
    "Genehmigung Zeit / Zuschlag",
    "Zeitbuchungen simulieren",
    "Pauschalstunden",
    "abweichende Bezahlung eines Gehtgrundes",
    "Lohnart - Direkteintrag",
    "Bonuszeit",
    "Teilnahme an Veranstaltung",
    "Zeitkonten - Kontenneustart",
};

std::string GetAusnahmeArtText(std::uint32_t art) {
  return art < kAusnahmeArtCount ? std::string(AusnahmeArtNamen[art]) : std::string("<unbekannt>");
}

// Replaces the base part only; the change stamp of a tAusnahme is reset by its own Clear.
void tBasisAusnahme::Clear() { tBasisAusnahme::operator=(tBasisAusnahme{}); }

bool& tBasisAusnahme::SimTag(int weekday) {
  switch (weekday) {
    case 1: return Sim_Mo;
    case 2: return Sim_Di;
    case 3: return Sim_Mi;
    case 4: return Sim_Do;
    case 5: return Sim_Fr;
    case 6: return Sim_Sa;
    // Sunday is 0, but any index outside 1 to 6 ends here too, so 7 also gives Sim_So.
    default: return Sim_So;
  }
}

bool tBasisAusnahme::SimTag(int weekday) const { return const_cast<tBasisAusnahme*>(this)->SimTag(weekday); }

void tBasisAusnahme::MakeSortKey() {
  // The kind is not padded: with equal dates, kind 10 sorts before kind 2, because the keys
  // compare as text.
  SortKey = Zeitraum.From.GetSortDateStr(6) + Zeitraum.To.GetSortDateStr(6) + std::to_string(Art);
}

void tBasisAusnahme::TrimKommentar() { Kommentar = CutShortStr(Kommentar, kAusnahmeKommentarMax); }

void tAusnahme::Clear() {
  tBasisAusnahme::Clear();
  Changed = false;
  Changed_On = 0;
  Changed_By = 0;
}

}  // namespace kalvex
