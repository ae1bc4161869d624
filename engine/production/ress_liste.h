// The resources of a production-order evaluation, loaded from "##resssel",
// with their rates and the settings their slices obey (multi-occupancy,
// plausibility limit).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/collections.h"
#include "engine/production/sort_keys.h"

namespace kalvex {

class tAA_Ress_Eintrag {
 public:
  std::string SortKey;  // IdKey(RessID)
  std::int32_t RessID = 0;
  std::string Nummer;       // at most 20 characters
  std::string Bezeichnung;  // at most 60
  std::string Kurz;         // at most 10
  double Satz_Mit = 0;      // Stundensatz_Intern
  double Satz_Gem = 0;      // Gemeinkosten_Intern
  bool MultiJob = false;
  bool CheckPlausible = false;
  std::int32_t PlausibleLimit = 0;  // hours
  bool NeedsOperator = false;
};

class tAA_Ress_Liste : public TObSortedCollection<tAA_Ress_Eintrag, SortKeyPolicy<tAA_Ress_Eintrag>> {
 public:
  using TObSortedCollection::TObSortedCollection;

  // Replaces the list by the selection's resources; a resource that cannot
  // be read is left out.
  void LoadFromSelection();
  const tAA_Ress_Eintrag* FindRess(std::int32_t ressID) const { return Find(IdKey(ressID)); }
  bool IsRessMultiJob(std::int32_t ressID) const;
};

}  // namespace kalvex
