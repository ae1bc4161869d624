// Attendance slices of the employees: the spans of valued attendance that
// the attendance evaluation gives per day, each with the value factor that
// surcharges of the day raise (AddLohnartFaktor).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/collections.h"
#include "engine/production/sort_keys.h"
#include "platform/datetime.h"

namespace kalvex {

class tAA_MitZeit_Eintrag {
 public:
  tAA_MitZeit_Eintrag() = default;
  virtual ~tAA_MitZeit_Eintrag() = default;

  std::string SortKey;  // IdKey(MitID) + DateTimeKey(Von)
  std::int32_t MitID = 0;
  TDateTime Von = 0;
  TDateTime Bis = 0;
  TDateTime TagesEnde = 0;  // end of the day's valued attendance
  char VonArt = 'K';
  char BisArt = 'G';
  double Faktor_Wert = 0;  // value factor in percent
  double Satz_Mit = 0;
  double Satz_Gem = 0;
  bool Touched = false;  // working mark of one AddLohnartFaktor call
  bool Provisory = false;

  void MakeSortKey() { SortKey = IdKey(MitID) + DateTimeKey(Von); }
};

class tAA_MitZeit_Liste : public TObSortedCollection<tAA_MitZeit_Eintrag, SortKeyPolicy<tAA_MitZeit_Eintrag>> {
 public:
  using TObSortedCollection::TObSortedCollection;

  // Index of the employee's first slice (the first key with the id's
  // digits), or where it would go.
  std::int32_t FirstIndexOf(std::int32_t mitID) const;

  // Raises the value factor of the employee's slices where a wage-type line
  // with a value lies: a slice of the line's start day that lies wholly in
  // the line gets value added (a factor 0 counting as 100 first); one that
  // overlaps it partly is cut at the line's bounds and only the piece inside
  // is raised. A line or slice whose end lies before its start ends on the
  // next day. Each slice is raised at most once per call.
  void AddLohnartFaktor(std::int32_t mitID, TDateTime lineFrom, TDateTime lineTo, double value);
};

}  // namespace kalvex
