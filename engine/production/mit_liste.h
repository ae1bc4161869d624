// The employees of a production-order evaluation, loaded from "##mitsel",
// with the rates their order slices carry.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/collections.h"
#include "engine/production/sort_keys.h"

namespace kalvex {

class tAA_Mit_Eintrag {
 public:
  std::string SortKey;  // IdKey(MitID)
  std::int32_t MitID = 0;
  std::string PersNr;    // at most 15 characters
  std::string Nachname;  // at most 30
  std::string Vorname;   // at most 30
  double Satz_Mit = 0;   // BDEStundensatz_Intern
  double Satz_Gem = 0;   // BDEGemeinkosten_Intern
};

class tAA_Mit_Liste : public TObSortedCollection<tAA_Mit_Eintrag, SortKeyPolicy<tAA_Mit_Eintrag>> {
 public:
  using TObSortedCollection::TObSortedCollection;

  // Replaces the list by the selection's employees, in its sort order; an
  // employee that cannot be read is left out.
  void LoadFromSelection();
  const tAA_Mit_Eintrag* FindMit(std::int32_t mitID) const { return Find(IdKey(mitID)); }
};

}  // namespace kalvex
