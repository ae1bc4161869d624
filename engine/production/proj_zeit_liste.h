// Order slices: the time an employee or a resource spent on an order, as
// booked and, after the run, as valued. A slice carries the order's planned
// values and its booked quantities, so that shared time can be divided by
// them (multi-machine distribution) and the result rows need no look-up.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/collections.h"
#include "engine/production/sort_keys.h"
#include "model/bookings/zeitbuchung.h"
#include "platform/datetime.h"

namespace kalvex {

class tAA_Ress_Eintrag;

// Modus of a slice, from the kind of its starting booking.
inline constexpr std::uint8_t kModusBearbeitung = 0;  // 'A', 'M'
inline constexpr std::uint8_t kModusRuesten = 1;      // 'R'
inline constexpr std::uint8_t kModusFertig = 2;       // 'F'

class tAA_MitRessProjZeit_Eintrag {
 public:
  tAA_MitRessProjZeit_Eintrag() = default;
  virtual ~tAA_MitRessProjZeit_Eintrag() = default;
  tAA_MitRessProjZeit_Eintrag(const tAA_MitRessProjZeit_Eintrag&) = default;
  tAA_MitRessProjZeit_Eintrag& operator=(const tAA_MitRessProjZeit_Eintrag&) = default;

  std::string SortKey;  // IdKey(ID) + DateTimeKey(Von) + IdKey(ProjID)
  std::int32_t ID = 0;  // MitID, or RessID when IsRess
  bool IsRess = false;
  TDateTime Von = 0;
  TDateTime Bis = 0;
  std::int32_t DauerSek = 0;
  std::int32_t DauerMin = 0;
  char VonArt = 0;  // kind of the starting booking, 0 when none
  char BisArt = 0;  // kind of the ending booking, 0 when none
  std::uint8_t Modus = kModusBearbeitung;
  double Faktor_Wert = 0;  // value factor in percent
  double Faktor_Zeit = 0;  // time factor, 1.0 = full time
  double Satz_Mit = 0;
  double Satz_Gem = 0;
  std::int32_t ProjID = 0;
  std::int32_t BuchungID = 0;  // RecNo of the starting booking
  TextLines Texte;             // the booking's Beschreibung
  double Soll_Qty = 0;
  bool HasQty = false;
  double Qty_Good = 0;
  double Qty_Bad = 0;
  double Qty_Redo = 0;
  double Qty_Parallel = 0;  // weights of the slices sharing its time
  double h_Soll_Mit = 0;
  double h_Soll_Ress = 0;
  double Zeit_Parallel = 0;  // stays 0; stored as a column
  bool Provisory = false;
  bool OpenEnd = false;     // no end found: Von + 2 days
  bool EndByOther = false;  // ended by a booking that does not finish this work
  bool Done = false;        // working mark of the later phases

  void AssignTo(tAA_MitRessProjZeit_Eintrag& target) const { target = *this; }
  void Clear() { *this = tAA_MitRessProjZeit_Eintrag{}; }

  void MakeSortKey() { SortKey = IdKey(ID) + DateTimeKey(Von) + IdKey(ProjID); }
  // Whole seconds from Von to Bis, 0 when Bis is not after Von.
  void CalcDauerSek();
  // The seconds from Von to Bis in minutes, from 30 s rounded up.
  void CalcDauerMin();
  // The booked quantity (with always, or HasQty), else the planned quantity,
  // else 1.0: the weight by which shared time is divided.
  double GetQtyWeight(bool always) const;
  // The planned hours of employees and resources, 1.0 when there are none.
  double GetSollStunden() const;
  // A resource slice of a resource that checks plausibility is cut to its
  // PlausibleLimit hours.
  void LimitToPlausible(const tAA_Ress_Eintrag* ress);
};

class tAA_MitRessProjZeit_Liste
    : public TObSortedCollection<tAA_MitRessProjZeit_Eintrag, SortKeyPolicy<tAA_MitRessProjZeit_Eintrag>> {
 public:
  using TObSortedCollection::TObSortedCollection;

  void ClearDone();
  // Index of the id's first slice (the first key with its digits), or
  // where it would go. Employee and resource slices of one id share it.
  std::int32_t FirstIndexOf(std::int32_t id) const;
};

}  // namespace kalvex
