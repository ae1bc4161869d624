// Absences (tbl_abwesenheit) with the per-employee absence cache, and the
// process-wide cache of absence reasons (tbl_stamm_fehlgr).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/collections.h"
#include "common/core/obdate.h"
#include "common/rules/reasons.h"
#include "platform/datetime.h"

namespace kalvex {

// One absence of an employee.
class tAbwesenheit {
 public:
  std::int32_t MitID = 0;
  std::int32_t RecNo = 0;
  tObDateRange Zeitraum;  // Von..Bis, both days included; a null Bis is an open end
  double Tage = 0;
  std::string Kommentar;  // up to 255 characters
  std::int32_t Art = 0;   // the absence reason's Nummer
  std::string Periode_Nr;  // up to 4 characters
  std::int16_t Buch_Nr = 0;
  std::int16_t SatzArt = 0;
  std::uint8_t UebMon = 0;
  std::uint8_t UebJahr = 0;
  bool Changed = false;
  TDateTime Changed_On = 0;
  std::int32_t Changed_By = 0;  // as wide as its column, so a user number is never cut
  std::uint8_t Status = 0;
  bool Transferred = false;
  bool ToRetransfer = false;
  std::string SortKey;

  void Assign(const tAbwesenheit& source) { *this = source; }
  void AssignTo(tAbwesenheit& target) const { target = *this; }
  void Clear() { *this = tAbwesenheit{}; }

  // Start "yymmdd", end "yymmdd", then the reason number as decimal text:
  // the cache orders by start, end, then reason number compared as text.
  void MakeSortKey();

  friend bool operator==(const tAbwesenheit&, const tAbwesenheit&) = default;
};

struct AbwesenheitSortKey {
  static std::string_view KeyOf(const tAbwesenheit& a) { return a.SortKey; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

// The absences of one employee in key order. A second absence with the same
// start, end and reason is refused: the first one read stays.
class tAbw_Cache : public TObSortedCollection<tAbwesenheit, AbwesenheitSortKey> {
 public:
  using TObSortedCollection::TObSortedCollection;
};

struct FehlgrundNummerKey {
  static std::int32_t KeyOf(const tFehlgrund& f) { return f.Nummer; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

// Absence reasons by Nummer, each number once.
class tFG_Cache : public TObSortedCollection<tFehlgrund, FehlgrundNummerKey> {
 public:
  using TObSortedCollection::TObSortedCollection;
};

}  // namespace kalvex
