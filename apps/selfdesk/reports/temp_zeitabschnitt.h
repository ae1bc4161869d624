// One time section of the journal's "##ezeiten" in memory, with its two
// ends, and the joining of sections around a summed leave reason.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::selfdesk {

// One end of a section: start or stop.
struct tZeitabschnittElement_temp {
  std::uint8_t Kind = 0;
  TDateTime Eff = 0;  // time of day as a date-time fraction
  bool Eff_Valid = false;
  std::uint8_t Eff_Dist = 0;
  TDateTime Org = 0;
  std::uint8_t Mark = 0;
  bool Vio = false;
  double Vio_Qty = 0;
  TDateTime Due = 0;

  void AssignTo(tZeitabschnittElement_temp& target) const { target = *this; }
  void Clear() { *this = {}; }
};

struct tZeitabschnitt_temp {
  std::int32_t RecNo = 0;
  std::int32_t DayID = 0;
  tZeitabschnittElement_temp Start;
  tZeitabschnittElement_temp Stop;
  double Stunden = 0;
  std::string Comment;
  bool Closed = false;

  void AssignTo(tZeitabschnitt_temp& target) const { target = *this; }
  void Clear() { *this = {}; }

  // The row of "##ezeiten" on db; false for RecNo 0 or no row.
  bool Load(db::Database& db, std::int32_t recNo);
  // Writes every column back to the row recNo; false on an error.
  bool Save(db::Database& db, std::int32_t recNo) const;
};

void DeleteTempZeitabschnitt(db::Database& db, std::int32_t recNo);

// Walks "##ezeiten" in its walk order and joins a section with the next one
// of the same day when all four ends are valid and the first one stopped
// with kind: the first takes the second's stop and hours, the second goes.
// A chain of such sections becomes one.
void MergeTempZeitabschnitte(db::Database& db, std::uint8_t kind);

}  // namespace kalvex::selfdesk
