// The pieces of one slice that shares its time with others (several
// machines of one employee, several orders of one resource): the slice is
// cut at the bounds of every interval laid over it, and each piece counts
// the slices on it with their quantity weights and planned hours.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/collections.h"
#include "engine/production/sort_keys.h"
#include "platform/datetime.h"

namespace kalvex {

class tMM_Eintrag {
 public:
  std::string SortKey;  // IdKey(ID) + DateTimeKey(Von) + DateTimeKey(Bis)
  std::int32_t ID = 0;  // MitID or RessID
  TDateTime Von = 0;
  TDateTime Bis = 0;
  double Anzahl = 0;       // slices on the piece, the base slice counting 1
  double Gewicht = 0;      // sum of their quantity weights
  double SollStunden = 0;  // sum of their planned hours
  bool Touched = false;    // changed in the current Distribute call

  void AssignTo(tMM_Eintrag& target) const { target = *this; }
  void Clear() { *this = tMM_Eintrag{}; }
  void MakeSortKey() { SortKey = IdKey(ID) + DateTimeKey(Von) + DateTimeKey(Bis); }
};

// Create with limit 50, delta 20 and Duplicates on.
class tMM_Liste : public TObSortedCollection<tMM_Eintrag, SortKeyPolicy<tMM_Eintrag>> {
 public:
  using TObSortedCollection::TObSortedCollection;

  // Lays the interval [from, to] of the id over the pieces: a piece that an
  // overlap of at least minimum covers wholly counts one more slice (with
  // weight and sollStunden); one covered partly is cut at the overlap's
  // bounds, a remainder shorter than minimum staying with the overlap.
  // An end before its start lies on the next day. Whole seconds throughout,
  // so an overlap of exactly minimum counts.
  void Distribute(std::int32_t id, double weight, TDateTime from, TDateTime to, TDateTime minimum,
                  double sollStunden = 0);
  void ClearTouched();
};

}  // namespace kalvex
