// Shift plans: the header of a plan (one row of tbl_schichtplan), its weekly
// rotation of up to 52 weeks, and a week row as tbl_sp_woche stores it.
// Durations are whole minutes; wage types, accounts, holiday levels and day
// rules are held by their numbers.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obtime.h"
#include "common/rules/wochenregeln.h"

namespace kalvex {

// One week of a plan's rotation: the day rule of each weekday.
class tSPlanWoche {
 public:
  std::int32_t Reserved1 = 0;  // two values that no reader fills
  std::int32_t Reserved2 = 0;
  IndexedArray<std::int32_t, 0, 6> Tag;  // day-rule Nummer, 0 Sunday .. 6 Saturday; 0 none

  void Assign(const tSPlanWoche& source) { *this = source; }
  void AssignTo(tSPlanWoche& target) const { target = *this; }
  void Clear() { *this = tSPlanWoche{}; }
  // No weekday has a day rule.
  bool IsEmpty() const;

  friend bool operator==(const tSPlanWoche&, const tSPlanWoche&) = default;
};

// The header of a shift plan.
class TSchichtPlan {
 public:
  std::int32_t Nummer = 0;
  std::string Bezeichnung;  // up to 255 characters
  std::string Kommentar;    // up to 255 characters
  std::int16_t Priority = 0;
  bool UseWochUeb = false;  // weekly overtime levels in use
  // Wage type, weekly limit (minutes) and account of each overtime level.
  IndexedArray<tWochenregeln_UebStdStufe, 1, 6> UebStufe;
  tObTime BonusWert;
  std::int32_t BonusSchwelle = 0;  // minutes
  std::uint8_t BonusKto = 0;
  bool MayAutoChange = false;
  bool ArbFeier = false;
  std::uint8_t ArbFeierBisStufe = 0;  // holiday level
  std::int32_t SollDiffWert = 0;      // minutes
  std::uint8_t SollDiffKto = 0;
  bool UseAutoShifter = false;
  std::int16_t AutoShifterValue = 0;  // minutes
  bool AutoShifterOnFree = false;
  std::string lfzUrlLA;  // wage types of continued pay: vacation, sickness, holidays
  std::string lfzKrLA;
  std::string lfzFeLA;
  std::int32_t LfzUrlStd = 0;  // minutes
  std::int32_t LfzKrStd = 0;
  std::int32_t LfzFeStd = 0;
  bool AllowBefore = false;
  bool AllowAfter = false;
  std::uint8_t ArbTage = 0;
  std::int32_t Arbeitsstunden = 0;  // minutes
  std::uint8_t TarifTage = 0;
  std::int32_t Tarifstunden = 0;  // minutes
  bool GuessEmpty = false;

  virtual ~TSchichtPlan() = default;
  TSchichtPlan() = default;
  TSchichtPlan(const TSchichtPlan&) = default;
  TSchichtPlan& operator=(const TSchichtPlan&) = default;

  void Assign(const TSchichtPlan& source) { *this = source; }
  void AssignTo(TSchichtPlan& target) const { target = *this; }
  // Every field 0, false or empty; a derived plan clears its own part too.
  virtual void Clear() { *this = TSchichtPlan{}; }

  friend bool operator==(const TSchichtPlan&, const TSchichtPlan&) = default;
};

// A shift plan with its rotation, week 1 to 52.
class TSchichtPlanAusw : public TSchichtPlan {
 public:
  IndexedArray<tSPlanWoche, 1, 52> Woche;

  using TSchichtPlan::Assign;
  void Assign(const TSchichtPlanAusw& source) { *this = source; }
  void AssignTo(TSchichtPlanAusw& target) const { target = *this; }
  void Clear() override;
  // The number of weeks with at least one day rule.
  int CountWochen() const;

  friend bool operator==(const TSchichtPlanAusw&, const TSchichtPlanAusw&) = default;
};

// One row of tbl_sp_woche as stored: day rules by RecNo.
class tSchichtwoche {
 public:
  std::int32_t SPID = 0;  // RecNo of the shift plan
  std::int32_t WocheNr = 0;
  std::int32_t Montag = 0;
  std::int32_t Dienstag = 0;
  std::int32_t Mittwoch = 0;
  std::int32_t Donnerstag = 0;
  std::int32_t Freitag = 0;
  std::int32_t Samstag = 0;
  std::int32_t Sonntag = 0;

  void Assign(const tSchichtwoche& source) { *this = source; }
  void AssignTo(tSchichtwoche& target) const { target = *this; }
  void Clear() { *this = tSchichtwoche{}; }

  friend bool operator==(const tSchichtwoche&, const tSchichtwoche&) = default;
};

}  // namespace kalvex
