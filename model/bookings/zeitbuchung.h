// Clock bookings (tbl_zeit_pze: come, go, go with a leave reason) and
// production bookings of employees on orders (tbl_zeit_bde). The records
// carry no RecNo: the readers take it beside the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/datetime.h"

namespace kalvex {

// Booking kinds besides the leave reasons 0 to 29.
inline constexpr std::uint8_t kBuchungKommen = 'K';
inline constexpr std::uint8_t kBuchungGehen = 'G';

// The lines of a memo column, in order.
using TextLines = std::vector<std::string>;

// Splits a memo text at CR LF, LF or CR; a final line break opens no line.
TextLines TextToLines(std::string_view text);
// The lines joined by LF.
std::string LinesToText(const TextLines& lines);

// One clock booking.
class tZeitbuchung_PZE {
 public:
  std::int32_t MitID = 0;
  std::int64_t AusweisNr = 0;
  std::int32_t MandNr = 0;
  tObDate Datum;
  tObTime Zeit;
  std::uint8_t Art = 0;  // 'K', 'G' or the leave reason 0 to 29
  std::uint8_t Herkunft = 0;
  tObDate Org_Datum;
  tObTime Org_Zeit;
  std::uint8_t Org_Art = 0;
  bool Changed = false;
  TDateTime Changed_On = 0;
  std::int32_t Changed_By = 0;
  bool Gen_Zeit = false;
  tObTime Gen_Uhrzeit;
  bool Gen_Zuschlag = false;
  std::uint8_t Sonder_Kto = 0;  // number 1 to 10 of the employee's time account, 0 none
  std::uint8_t Status = 0;
  std::int32_t Device_ID = 0;

  void Assign(const tZeitbuchung_PZE& source) { *this = source; }
  void AssignTo(tZeitbuchung_PZE& target) const { target = *this; }
  void Clear() { *this = tZeitbuchung_PZE{}; }

  friend bool operator==(const tZeitbuchung_PZE&, const tZeitbuchung_PZE&) = default;
};

// One production booking.
class tZeitbuchung_BDE {
 public:
  std::int32_t MitID = 0;
  std::int64_t AusweisNr = 0;
  std::int32_t MandNr = 0;
  tObDate Datum;
  tObTime Zeit;
  std::uint8_t Art = 0;  // a letter
  std::uint8_t Herkunft = 0;
  std::int32_t ProjID = 0;   // RecNo of the order node
  std::int32_t EbeneID = 0;  // RecNo of the level
  double QtyGood = 0;
  double QtyBad = 0;
  double QtyRedo = 0;
  TextLines Beschreibung;
  tObDate Org_Datum;
  tObTime Org_Zeit;
  std::uint8_t Org_Art = 0;
  bool Changed = false;
  TDateTime Changed_On = 0;
  std::int32_t Changed_By = 0;
  std::uint8_t Status = 0;
  std::int32_t Device_ID = 0;
  bool Checked = false;

  void Assign(const tZeitbuchung_BDE& source) { *this = source; }
  void AssignTo(tZeitbuchung_BDE& target) const { target = *this; }
  void Clear() { *this = tZeitbuchung_BDE{}; }

  // Date and time of day as one date-time value.
  TDateTime GetDateTime() const;

  friend bool operator==(const tZeitbuchung_BDE&, const tZeitbuchung_BDE&) = default;
};

}  // namespace kalvex
