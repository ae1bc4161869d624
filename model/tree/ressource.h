// Resources (tbl_stamm_ress), their bookings on orders (tbl_zeit_ress), the
// resource state of a day from its last booking, and the availability of a
// resource over a date range by weekdays and a date window. Writing resource
// bookings is the server's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/datetime.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

class tRessource {
 public:
  std::int32_t RecNo = 0;
  std::string Nummer;
  std::string Bezeichnung;
  std::string Bez2;
  std::string Kurz;
  std::int32_t Kind = 0;
  std::int32_t Gruppe = 0;   // resource group
  std::int64_t Ausweis = 0;  // badge
  bool Userless = false;
  std::string Beschreibung;  // the memo as stored
  double CapacityTime = 0;
  std::int32_t CapacityQty = 0;
  bool AvailRestrDays = false;  // only on the weekdays allowed below
  bool AvailSo = false;
  bool AvailMo = false;
  bool AvailDi = false;
  bool AvailMi = false;
  bool AvailDo = false;
  bool AvailFr = false;
  bool AvailSa = false;
  bool AvailRestrDate = false;  // only within AvailZeitraum
  tObDateRange AvailZeitraum;
  double Stundensatz_Extern = 0;
  double Stundensatz_Intern = 0;
  double Gemeinkosten_Intern = 0;
  double Gemeinkosten_Extern = 0;
  bool MultiJob = false;
  bool CheckPlausible = false;
  std::int32_t PlausibleLimit = 0;
  bool NeedsOperator = false;

  void Assign(const tRessource& source) { *this = source; }
  void AssignTo(tRessource& target) const { target = *this; }
  // The weekday's flag, 0 = Sunday to 6 = Saturday; false for any other day.
  bool AvailOn(int weekday) const;

  friend bool operator==(const tRessource&, const tRessource&) = default;
};

// Booking kinds that decide the resource state.
inline constexpr std::uint8_t kRessBelegt = 'A';

class tRessBuchung_BDE {
 public:
  std::int32_t RessID = 0;
  std::int64_t AusweisNr = 0;
  std::int32_t MandNr = 0;
  tObDate Datum;
  tObTime Zeit;
  std::uint8_t Art = 0;  // the code of a letter
  std::uint8_t Herkunft = 0;
  std::int32_t ProjID = 0;
  std::int32_t EbeneID = 0;
  double QtyGood = 0;
  double QtyBad = 0;
  double QtyRedo = 0;
  tObDate Org_Datum;
  tObTime Org_Zeit;
  std::uint8_t Org_Art = 0;
  bool Changed = false;
  TDateTime Changed_On = 0;
  std::int32_t Changed_By = 0;
  std::uint8_t Status = 0;
  std::int32_t Device_ID = 0;

  void Assign(const tRessBuchung_BDE& source) { *this = source; }
  void AssignTo(tRessBuchung_BDE& target) const { target = *this; }
  void Clear() { *this = tRessBuchung_BDE{}; }

  friend bool operator==(const tRessBuchung_BDE&, const tRessBuchung_BDE&) = default;
};

// Resource states.
inline constexpr std::int32_t kRessStatusVerfuegbar = 1;
inline constexpr std::int32_t kRessStatusNichtVerfuegbar = 2;
inline constexpr std::int32_t kRessStatusBelegt = 3;

// Reads the resource; false for RecNo 0, while not connected, or when there
// is no such resource. A database error passes to the caller.
bool ReadRessource(tRessource& ressource, std::int32_t recNo, db::Database* db = nullptr);
// The resource's bookings of the range (both days included) by date, time
// and RECNO (of two at the same second the later-written comes last). query
// is reset first; false for RessID 0 or on an error.
bool OpenRessBuchungen(std::int32_t ressID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                       db::Database* db = nullptr);
// Copies the current row; false on any error.
bool ReadRessBuchungFromDataSet(const db::Query& query, tRessBuchung_BDE& booking);
// The state by the day's last booking: 'A' busy (3); 'E', 'F', 'H'
// available (1); anything else, no booking or an error 0.
std::int32_t GetRessStatus(std::int32_t ressID, const tObDate& datum, db::Database* db = nullptr);
// GetRessStatus of every resource booked on the day, in one statement; the
// others are 0. An error answers no state at all, as the single reader
// answers 0 on an error.
std::unordered_map<std::int32_t, std::int32_t> GetRessStatusOfDay(const tObDate& datum, db::Database* db = nullptr);
// The state that a last booking of this kind decides (GetRessStatus's rule).
std::int32_t RessStatusOfLastBooking(std::uint8_t art);
// "Verfügbar", "Nicht verfügbar", "Belegt" or "unbekannt"; also into text.
std::string GetRessStatusText(std::int32_t status, std::string& text);
std::string GetRessStatusText(std::int32_t status);
// Whether the resource may work in the range: on an allowed weekday that the
// range contains, and within its date window where it has one.
bool IsRessAvailable(std::int32_t ressID, const tObDateRange& range, db::Database* db = nullptr);
// IsRessAvailable's rule over a resource already read; only the
// availability fields count.
bool IsRessAvailableIn(const tRessource& ressource, const tObDateRange& range);
// The availability columns of the current row, by name, into the record.
void ReadRessAvailability(const db::Query& query, tRessource& ressource);

}  // namespace kalvex
