/*
 * Derives a slice's lengths, its weights for dividing shared time and its plausible end from its
 * own fields. DauerSek must be set before LimitToPlausible runs, which compares it and not Bis.
 */
#include "engine/production/proj_zeit_liste.h"

#include <algorithm>

#include "engine/production/ress_liste.h"

namespace kalvex {

void tAA_MitRessProjZeit_Eintrag::CalcDauerSek() {
  DauerSek = static_cast<std::int32_t>(std::max<std::int64_t>(0, ToSeconds(Bis) - ToSeconds(Von)));
}

void tAA_MitRessProjZeit_Eintrag::CalcDauerMin() {
  const std::int64_t seconds = std::max<std::int64_t>(0, ToSeconds(Bis) - ToSeconds(Von));
  // 89 seconds give 1 minute, 90 give 2.
  DauerMin = static_cast<std::int32_t>((seconds + 30) / 60);
}

double tAA_MitRessProjZeit_Eintrag::GetQtyWeight(bool always) const {
  double q = (always || HasQty) ? Qty_Good + Qty_Bad + Qty_Redo : 0;
  if (q == 0) q = Soll_Qty;
  return q == 0 ? 1.0 : q;
}

double tAA_MitRessProjZeit_Eintrag::GetSollStunden() const {
  const double h = h_Soll_Mit + h_Soll_Ress;
  return h == 0 ? 1.0 : h;
}

void tAA_MitRessProjZeit_Eintrag::LimitToPlausible(const tAA_Ress_Eintrag* ress) {
  if (DauerSek <= 0 || !IsRess || ress == nullptr || ress->RessID != ID || !ress->CheckPlausible) return;
  const std::int64_t limit = static_cast<std::int64_t>(ress->PlausibleLimit) * 3600;
  if (limit > 0 && limit < DauerSek) {
    // TDateTime counts days: a limit of 10 hours moves Bis to Von + 10/24 and DauerSek to 36000.
    Bis = Von + static_cast<double>(ress->PlausibleLimit) / 24.0;
    DauerSek = static_cast<std::int32_t>(limit);
  }
}

void tAA_MitRessProjZeit_Liste::ClearDone() {
  for (tAA_MitRessProjZeit_Eintrag* slice : *this) slice->Done = false;
}

std::int32_t tAA_MitRessProjZeit_Liste::FirstIndexOf(std::int32_t id) const {
  std::int32_t index = 0;
  // The id's digits alone sort before any longer key that starts with them, so the place Search
  // reports is the first slice's.
  Search(IdKey(id), index);
  return index;
}

}  // namespace kalvex
