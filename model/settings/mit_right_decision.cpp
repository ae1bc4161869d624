/*
 * Decides by department first and fetches the groups only when that fails, which spares a
 * row-by-row source the query.
 */
#include "model/settings/mit_right_decision.h"

#include "model/settings/benutzer.h"

namespace kalvex {

bool DecideMitRight(const tBenutzer& user, std::int32_t mitID, MitRightFacts& facts) {
  const std::int32_t abteilung = facts.Abteilung(mitID);
  if (abteilung != 0 && (user.AlleAbt || facts.AbteilungGranted(abteilung))) return true;
  const std::vector<std::int32_t> gruppen = facts.Gruppen(mitID);
  if (gruppen.empty()) return false;
  // Gruppen lists rows, so a single row with GrpID 0 is enough here.
  if (user.AlleMitGrp) return true;
  for (const std::int32_t grpID : gruppen) {
    if (grpID != 0 && facts.GruppeGranted(grpID)) return true;
  }
  return false;
}

}  // namespace kalvex
