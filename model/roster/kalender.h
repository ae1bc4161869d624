// Entries of a business calendar (one row of tbl_bkal_entry): public
// holidays, company holidays, days with another target time and the like,
// each spanning a date-time range.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obdate.h"
#include "common/core/obtime.h"

namespace kalvex {

class tBetrKalEntry {
 public:
  std::int32_t KalID = 0;  // the calendar
  std::int32_t Art = 0;    // entry kind, see GetKalEntryArtText
  tObDate VonDatum;        // date and time parts of Von and Bis
  tObDate BisDatum;
  tObTime VonZeit;
  tObTime BisZeit;
  std::string Bezeichnung;  // up to 255 characters
  std::string Text2;        // up to 255 characters; no reader fills it
  std::uint8_t Stufe = 0;
  bool AuchAnw = false;
  bool NoOverride = false;
  bool Halb = false;
  bool RestFill = false;
  std::int32_t FehlArt = 0;
  bool UseFestSoll = false;
  double FestSoll = 0;  // a fixed target as stored
  bool FestSollNurGr = false;

  void Assign(const tBetrKalEntry& source) { *this = source; }
  void AssignTo(tBetrKalEntry& target) const { target = *this; }

  friend bool operator==(const tBetrKalEntry&, const tBetrKalEntry&) = default;
};

// The name of an entry kind 0 to 9; "unbekannte Art" for any other.
std::string GetKalEntryArtText(std::int32_t art);

}  // namespace kalvex
