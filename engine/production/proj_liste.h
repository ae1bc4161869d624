// The orders of a production-order evaluation, loaded from "##projsel".
//
// The first selection's orders are Selected; orders added later only so
// that the bookings of the same employees and resources are seen (time they
// share with a selected order) are not, and keep no planned hours.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/collections.h"
#include "engine/production/sort_keys.h"

namespace kalvex {

class tAA_Proj_Eintrag {
 public:
  std::string SortKey;  // IdKey(RecNo)
  std::int32_t RecNo = 0;
  bool AutoContinue = false;
  bool MehrMasch = false;  // multi-machine work allowed
  bool Selected = false;
  double a_Soll_Qty = 0;   // planned quantity
  double h_Soll_Mit = 0;   // planned employee hours
  double h_Soll_Ress = 0;  // planned resource hours
};

class tAA_Proj_Liste : public TObSortedCollection<tAA_Proj_Eintrag, SortKeyPolicy<tAA_Proj_Eintrag>> {
 public:
  using TObSortedCollection::TObSortedCollection;

  // Replaces the list by the selected orders with their planned values
  // (Selected). A database error ends the load; the list keeps what it has.
  void LoadFromSelection();
  // Adds the selection's orders that the list does not hold yet, not
  // Selected and without planned hours; held orders keep their entries.
  void AddFromSelection();
  // Makes "##projsel" hold the Selected orders again, each with its list
  // index as sort number. True when the list has entries.
  bool WriteSelection() const;

  const tAA_Proj_Eintrag* FindProj(std::int32_t recNo) const;
  bool IsProjMehrMasch(std::int32_t recNo) const;
  bool IsProjSelected(std::int32_t recNo) const;
  double GetProjSollQty(std::int32_t recNo) const;
  double GetProjSollMit(std::int32_t recNo) const;
  double GetProjSollRess(std::int32_t recNo) const;
};

}  // namespace kalvex
