// The week rule: which day rule applies on each weekday, the weekly target
// and tariff values, weekly overtime levels, weekend rules, continued-pay
// wage types and account rules. Hour amounts are whole minutes; day rules,
// wage types and accounts are held by their numbers.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"

namespace kalvex {

// One weekly overtime level; it also serves the shift plans.
class tWochenregeln_UebStdStufe {
 public:
  bool Aktiv = false;
  std::string LA;        // wage type the overtime of this level is booked onto
  std::int32_t Lim = 0;  // weekly limit, minutes
  std::uint8_t Kto = 0;  // time account

  void Assign(const tWochenregeln_UebStdStufe& source) { *this = source; }
  void AssignTo(tWochenregeln_UebStdStufe& target) const { target = *this; }
  void Clear() { *this = tWochenregeln_UebStdStufe{}; }

  friend bool operator==(const tWochenregeln_UebStdStufe&, const tWochenregeln_UebStdStufe&) = default;
};

// One weekend rule: a time window on a weekday.
class tWochenregeln_Wochenende {
 public:
  std::uint8_t Kind = 0;  // 0 no rule; 1 the default; the evaluation knows more
  std::uint8_t Day = 0;   // 0 Sunday .. 6 Saturday
  tObTimeRange Range;

  void Assign(const tWochenregeln_Wochenende& source) { *this = source; }
  void AssignTo(tWochenregeln_Wochenende& target) const { target = *this; }
  void Clear() { *this = tWochenregeln_Wochenende{}; }

  friend bool operator==(const tWochenregeln_Wochenende&, const tWochenregeln_Wochenende&) = default;
};

class tWochenregeln {
 public:
  std::int32_t Nummer = 0;
  std::string Bezeichnung;
  std::string Kommentar;
  IndexedArray<std::int32_t, 0, 6> Tagesregeln;  // day-rule number, 0 Sunday .. 6 Saturday
  std::int32_t UebWochLim = 0;                   // minutes
  std::uint8_t ArbTage = 0;
  std::int32_t Arbeitsstunden = 0;  // minutes
  std::uint8_t TarifTage = 0;
  std::int32_t Tarifstunden = 0;  // minutes
  IndexedArray<tWochenregeln_Wochenende, 0, 2> Wochenende;
  tObDate GueltigAb;
  tObDate GueltigBis;
  bool UseWochUeb = false;
  IndexedArray<tWochenregeln_UebStdStufe, 1, 6> UebStdStufen;
  tObTime BonusWert;
  std::int32_t BonusSchwelle = 0;  // minutes
  std::uint8_t BonusKto = 0;
  bool ArbFeier = false;
  std::uint8_t ArbFeierBisStufe = 0;
  std::string LfzUrlLA;
  std::string LfzKrLA;
  std::string LfzFeLA;
  std::int32_t LfzUrlStd = 0;  // minutes
  std::int32_t LfzKrStd = 0;
  std::int32_t LfzFeStd = 0;
  bool AllowBefore = false;
  bool AllowAfter = false;
  bool WeekBased = false;
  std::uint8_t WeekBasedKto = 0;
  std::int32_t SollDiffWert = 0;  // minutes
  std::uint8_t SollDiffKto = 0;
  // Accounts switched off; filled only in week rules built in memory.
  IndexedArray<std::int32_t, 1, 3> AccountsOff;

  void Assign(const tWochenregeln& source) { *this = source; }
  void AssignTo(tWochenregeln& target) const { target = *this; }
  void Clear() { *this = tWochenregeln{}; }
  // Clear, then Saturday and Sunday 00:00-24:00 as weekend rules 0 and 1,
  // valid from 1 January of today's year without end.
  void SetDefaults();
  // The same with the given day as today.
  void SetDefaults(const tObDate& today);

  friend bool operator==(const tWochenregeln&, const tWochenregeln&) = default;
};

}  // namespace kalvex
