#include "engine/production/mm_distribution.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/production/mm_liste.h"

namespace kalvex {

namespace {

struct PhaseRules {
  bool ress = false;  // the phase's slices are resource slices
  std::int32_t mode = 0;
  std::function<bool(const tAA_MitRessProjZeit_Eintrag&)> mayShare;  // the owner allows shared time
};

double TimeFactor(std::int32_t mode, const tMM_Eintrag& piece, const tAA_MitRessProjZeit_Eintrag& slice) {
  const double byCount = piece.Anzahl > 0 ? 1.0 / piece.Anzahl : 1.0;
  switch (mode) {
    case 0:
      return byCount;
    case 1: {
      const double weight = slice.GetQtyWeight(true);
      if (piece.Gewicht > 0 && weight > 0) return std::min(1.0, weight / piece.Gewicht);
      return byCount;
    }
    case 2: {
      const double hours = slice.GetSollStunden();
      if (piece.SollStunden > 0 && hours > 0) return std::min(1.0, hours / piece.SollStunden);
      return byCount;
    }
    default:
      return slice.Faktor_Zeit;
  }
}

// The other slices of the base slice's id on other orders that overlap it
// by at least the minimum, each cut to the overlap. Only the id's own key
// range is looked at.
void CollectPartners(const tAA_MitRessProjZeit_Liste& list, const tAA_MitRessProjZeit_Eintrag& base,
                     const PhaseRules& rules, std::int64_t minSec, tAA_MitRessProjZeit_Liste& partners) {
  const std::string prefix = IdKey(base.ID);
  const std::int64_t baseVon = ToSeconds(base.Von);
  const std::int64_t baseBis = ToSeconds(base.Bis);
  for (std::int32_t j = list.FirstIndexOf(base.ID); j < list.Count(); ++j) {
    const tAA_MitRessProjZeit_Eintrag* other = list.At(j);
    if (!KeyHasPrefix(other->SortKey, prefix)) break;
    // The id's slices come by start: one starting at the base slice's end
    // or later cannot overlap it, nor can any after it.
    if (ToSeconds(other->Von) >= baseBis) break;
    if (other == &base || other->ID != base.ID || other->IsRess != rules.ress || other->ProjID == base.ProjID) continue;
    if (!rules.ress && other->DauerSek <= 0) continue;
    const std::int64_t s = std::max(baseVon, ToSeconds(other->Von));
    const std::int64_t t = std::min(baseBis, ToSeconds(other->Bis));
    if (!(s < t && t - s >= minSec)) continue;
    auto copy = std::make_unique<tAA_MitRessProjZeit_Eintrag>(*other);
    copy->Von = FromSeconds(s);
    copy->Bis = FromSeconds(t);
    copy->MakeSortKey();
    partners.InsertOrFree(std::move(copy));
  }
}

void Distribute(tAA_MitRessProjZeit_Liste& list, const PhaseRules& rules, TDateTime minimum) {
  const std::int64_t minSec = ToSeconds(minimum);
  std::int32_t i = 0;
  while (i < list.Count()) {
    tAA_MitRessProjZeit_Eintrag* base = list.At(i);
    if (base->Done || base->IsRess != rules.ress || !rules.mayShare(*base)) {
      ++i;
      continue;
    }
    tAA_MitRessProjZeit_Liste partners(100, 50);
    CollectPartners(list, *base, rules, minSec, partners);
    if (partners.Count() == 0) {
      base->Done = true;
      ++i;
      continue;
    }

    tMM_Liste pieces(50, 20);
    pieces.SetDuplicates(true);
    auto first = std::make_unique<tMM_Eintrag>();
    first->ID = base->ID;
    first->Von = base->Von;
    first->Bis = base->Bis;
    first->Anzahl = 1.0;
    first->Gewicht = base->GetQtyWeight(true);
    first->SollStunden = base->GetSollStunden();
    first->MakeSortKey();
    pieces.InsertOrFree(std::move(first));
    for (const tAA_MitRessProjZeit_Eintrag* p : partners) {
      pieces.Distribute(p->ID, p->GetQtyWeight(true), p->Von, p->Bis, minimum, p->GetSollStunden());
    }

    // The base slice leaves the list before its pieces enter: the first
    // piece starts where the base slice does and so has its key, which a
    // list without duplicates would refuse while the base slice is there.
    std::unique_ptr<tAA_MitRessProjZeit_Eintrag> taken = list.AtDelete(i);
    for (std::int32_t k = 0; k < pieces.Count(); ++k) {
      const tMM_Eintrag* piece = pieces.At(k);
      auto slice = std::make_unique<tAA_MitRessProjZeit_Eintrag>(*taken);
      if (k + 1 < pieces.Count()) slice->HasQty = false;  // the quantities go with the last piece only
      slice->Von = piece->Von;
      slice->Bis = piece->Bis;
      slice->CalcDauerMin();
      slice->CalcDauerSek();
      slice->Done = true;
      slice->Qty_Parallel = piece->Gewicht;
      slice->Faktor_Zeit = TimeFactor(rules.mode, *piece, *taken);
      slice->MakeSortKey();
      list.InsertOrFree(std::move(slice));
    }
    // The walk stays at this index: the pieces carry Done and are passed over.
  }
}

}  // namespace

void MehrmaschinenVerteilung(tAA_MitRessProjZeit_Liste& ergListe, const tAA_Proj_Liste* projListe,
                             const tGlobalSettings_BDE& settings) {
  if (!settings.MehrMasch || ergListe.Count() == 0) return;
  ergListe.ClearDone();
  PhaseRules rules;
  rules.ress = false;
  rules.mode = settings.MMMode;
  rules.mayShare = [projListe](const tAA_MitRessProjZeit_Eintrag& s) {
    return projListe != nullptr && projListe->IsProjMehrMasch(s.ProjID);
  };
  Distribute(ergListe, rules, settings.MMMinimum);
}

void MehrfachbelegungsVerteilung(tAA_MitRessProjZeit_Liste& ergListe, const tAA_Ress_Liste* ressListe,
                                 const tGlobalSettings_BDE& settings) {
  if (!settings.MultiJobRess || ergListe.Count() == 0) return;
  PhaseRules rules;
  rules.ress = true;
  rules.mode = settings.MJRMode;
  rules.mayShare = [ressListe](const tAA_MitRessProjZeit_Eintrag& s) {
    return ressListe != nullptr && ressListe->IsRessMultiJob(s.ID);
  };
  Distribute(ergListe, rules, settings.MMMinimum);
}

}  // namespace kalvex
