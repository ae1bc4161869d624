// Exception days (tbl_ausnahme): for one employee and a date range, one
// aspect of the attendance evaluation is overridden; the kind (Art, 0 to 17)
// says which. The records, their sorted list and the names of the kinds.
// Durations are whole minutes here; the table holds them in hours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/collections.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/datetime.h"

namespace kalvex {

inline constexpr std::size_t kAusnahmeArtCount = 18;
inline constexpr std::size_t kAusnahmeKommentarMax = 80;

// The names of the exception kinds 0 to 17, as the requests show them.
extern const std::array<std::string_view, kAusnahmeArtCount> AusnahmeArtNamen;
// The name of kind 0 to 17; "<unbekannt>" for any other.
std::string GetAusnahmeArtText(std::uint32_t art);

// The fields an exception shares with an exception request.
class tBasisAusnahme {
 public:
  std::int32_t MitID = 0;
  std::int32_t RecNo = 0;
  tObDateRange Zeitraum;  // Von..Bis; a null Bis is an open end
  std::uint8_t Art = 0;   // kind 0 to 17
  std::string Kommentar;  // up to 255 characters; 80 when written
  std::int32_t man_Plan = 0;
  std::int32_t man_ZProf = 0;
  std::int32_t man_BProf = 0;
  std::int32_t man_PProf = 0;
  std::uint8_t man_Art = 0;
  std::uint8_t man_SWo = 0;
  bool man_NoSAut = false;
  std::int32_t alt_Abteilung = 0;  // RecNo of the department
  std::int32_t alt_KostSt = 0;
  std::int32_t alt_Pause = 0;    // minutes
  std::int32_t alt_PauseAb = 0;  // minutes
  std::int32_t alt_Kalender = 0;
  std::int32_t AccChg_Source = 0;
  std::int32_t AccChg_Dest = 0;
  std::int32_t AccChg_Amount = 0;  // minutes
  std::int32_t AccChg_LA = 0;
  bool AccChg_Recalc = false;
  bool AccChg_Restart = false;
  std::int32_t Account1_Off = 0;
  std::int32_t Account2_Off = 0;
  std::int32_t Account3_Off = 0;
  std::int32_t add_NettoZeit = 0;  // minutes
  std::int32_t add_BewZeit = 0;    // minutes
  std::int32_t add_BewLA = 0;
  bool add_BewDecr = false;
  // Simulated bookings on these weekdays (see SimTag for the index).
  bool Sim_So = false;
  bool Sim_Mo = false;
  bool Sim_Di = false;
  bool Sim_Mi = false;
  bool Sim_Do = false;
  bool Sim_Fr = false;
  bool Sim_Sa = false;
  tObTime Sim_Time1;
  tObTime Sim_Time2;
  tObTime Sim_Time3;
  tObTime Sim_Time4;
  std::uint8_t Sim_Kind1 = 0;
  std::uint8_t Sim_Kind2 = 0;
  std::uint8_t Sim_Kind3 = 0;
  std::uint8_t Sim_Kind4 = 0;
  bool Sim_Fe = false;
  bool Sim_HalbTage = false;
  bool Sim_Anw1 = false;
  bool Sim_Anw2 = false;
  bool Gen_TBegin = false;
  bool Gen_TEnd = false;
  bool Gen_BewBegin = false;
  bool Gen_BewEnd = false;
  std::uint8_t PaidBreakKind = 0;
  tObTime PaidBreakLen;  // a length: minutes of the day
  tObTime Bonus_From;
  tObTime Bonus_To;
  std::int32_t EventAttID = 0;
  std::uint8_t Status = 0;
  std::string SortKey;

  tBasisAusnahme() = default;
  tBasisAusnahme(const tBasisAusnahme&) = default;
  tBasisAusnahme& operator=(const tBasisAusnahme&) = default;
  virtual ~tBasisAusnahme() = default;

  // Copies the shared fields; a derived record keeps its own.
  void Assign(const tBasisAusnahme& source) { *this = source; }
  void AssignTo(tBasisAusnahme& target) const { target = *this; }
  virtual void Clear();

  // The simulation flag of a weekday, 0 = Sunday to 6 = Saturday.
  bool& SimTag(int weekday);
  bool SimTag(int weekday) const;

  // Start "yymmdd", end "yymmdd", then the kind as decimal text.
  void MakeSortKey();
  // Kommentar := its first 80 characters (not bytes).
  void TrimKommentar();

  friend bool operator==(const tBasisAusnahme&, const tBasisAusnahme&) = default;
};

// An exception as stored, with its change stamp.
class tAusnahme : public tBasisAusnahme {
 public:
  bool Changed = false;
  TDateTime Changed_On = 0;
  std::int32_t Changed_By = 0;  // as wide as its column, so a user number is never cut

  using tBasisAusnahme::Assign;
  void Assign(const tAusnahme& source) { *this = source; }
  void AssignTo(tAusnahme& target) const { target = *this; }
  void Clear() override;

  friend bool operator==(const tAusnahme&, const tAusnahme&) = default;
};

struct AusnahmeSortKey {
  static std::string_view KeyOf(const tAusnahme& a) { return a.SortKey; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

// Exceptions in key order. Several with equal dates and kind are all kept,
// each new one in front of its equals.
class tAusn_Liste : public TObSortedCollection<tAusnahme, AusnahmeSortKey> {
 public:
  explicit tAusn_Liste(std::int32_t aLimit = 0, std::int32_t aDelta = 0) : TObSortedCollection(aLimit, aDelta) {
    SetDuplicates(true);
  }
};

}  // namespace kalvex
