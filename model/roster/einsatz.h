// Deployments: up to three shifts of an employee on one day (one row of
// tbl_einsatz) and the days of one month. The deployment plan gives days
// their rules ahead of the profiles; shifts that meet are joined first.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"

namespace kalvex {

// One shift of a deployment day.
class tEinsatz {
 public:
  bool Active = false;
  tObTimeRange Range;      // start and end of the shift
  std::int32_t TaetID = 0;  // activity
  std::int32_t LocID = 0;   // location (tbl_stamm_location)
  std::string Kommentar;    // up to 255 characters

  void Assign(const tEinsatz& source) { *this = source; }
  void AssignTo(tEinsatz& target) const { target = *this; }
  void Clear() { *this = tEinsatz{}; }
  // Switched on and with a time range: a slot marked active whose range is
  // 00:00-00:00 plans nothing.
  bool IsActive() const { return Active && !Range.IsEmpty(); }

  friend bool operator==(const tEinsatz&, const tEinsatz&) = default;
};

// The deployment day of one employee.
class tEinsatzTag {
 public:
  std::int32_t MitID = 0;
  tObDate Datum;
  std::int32_t WocheID = 0;
  bool TolMinsActive = false;
  std::int32_t TolMinsStart = 0;   // tolerance before the first shift, minutes
  std::int32_t TolMinsFinish = 0;  // tolerance after the last shift, minutes
  bool VirtIstActive = false;
  IndexedArray<tEinsatz, 1, 3> Einsatz;  // the shifts in slot order

  void Assign(const tEinsatzTag& source) { *this = source; }
  void AssignTo(tEinsatzTag& target) const { target = *this; }
  void Clear() { *this = tEinsatzTag{}; }

  // The number of slots that plan a shift (0 to 3).
  int CountEinsaetze() const;
  bool IsEmpty() const { return CountEinsaetze() == 0; }
  // Joins shifts that follow each other with less than two minutes between
  // them: a slot takes the end of the next one, which is absorbed (its
  // activity, location and comment are dropped). At most two passes; slots
  // keep their order and an empty slot between two shifts stays.
  void Compact();

  friend bool operator==(const tEinsatzTag&, const tEinsatzTag&) = default;
};

// The deployment plan of one employee for one month.
class TEinsatzPlan {
 public:
  std::string Text13;  // two texts of 13 and 10 characters that no reader fills
  std::string Text10;
  std::uint8_t Month = 0;  // 1..12
  std::uint16_t Year = 0;
  IndexedArray<tEinsatzTag, 1, 31> Days;  // index = day of the month

  void Assign(const TEinsatzPlan& source) { *this = source; }
  void AssignTo(TEinsatzPlan& target) const { target = *this; }
  void Clear() { *this = TEinsatzPlan{}; }
  void Compact();

  friend bool operator==(const TEinsatzPlan&, const TEinsatzPlan&) = default;
};

}  // namespace kalvex
