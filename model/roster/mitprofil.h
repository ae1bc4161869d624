// The assignment of a profile to an employee over a date range (one row of
// tbl_mit_profile): which shift plan, week rule, day rule or time model
// gives the employee's days their rules.
#pragma once

#include <cstdint>

#include "common/core/obdate.h"

namespace kalvex {

// Kinds of assigned profile the evaluation knows.
inline constexpr std::int32_t kProfilArtSchichtplan = 4;
inline constexpr std::int32_t kProfilArtWochenregel = 5;
inline constexpr std::int32_t kProfilArtTagesregel = 6;
inline constexpr std::int32_t kProfilArtZeitmodell = 7;

class tMitProfil {
 public:
  std::int32_t MitID = 0;
  std::int32_t Profil_ID = 0;   // RecNo of the assigned profile
  std::int32_t Profil_Art = 0;  // see the kinds above
  tObDateRange Zeitraum;        // Von..Bis; a null Bis is an open end
  std::int32_t Startwoche = 0;  // first week of a shift plan's rotation
  std::int32_t DisKto1 = 0;     // accounts switched off (RecNo of the account master)
  std::int32_t DisKto2 = 0;
  std::int32_t DisKto3 = 0;

  void Assign(const tMitProfil& source) { *this = source; }
  void AssignTo(tMitProfil& target) const { target = *this; }
  void Clear() { *this = tMitProfil{}; }

  friend bool operator==(const tMitProfil&, const tMitProfil&) = default;
};

}  // namespace kalvex
