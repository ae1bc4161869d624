// Hour records (tbl_stdnachweis): hours an employee reports for an order on
// a day, without start and end times, and their reader.
#pragma once

#include <cstdint>
#include <memory>

#include "common/core/obdate.h"
#include "model/bookings/zeitbuchung.h"
#include "platform/datetime.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

class tStundennachweis_BDE {
 public:
  std::int32_t MitID = 0;
  std::int64_t AusweisNr = 0;  // the column is unsigned 32-bit
  std::int32_t MandNr = 0;
  tObDate Datum;
  double Stunden = 0;
  std::uint8_t Herkunft = 0;
  std::int32_t ProjID = 0;
  std::int32_t EbeneID = 0;
  double QtyGood = 0;
  double QtyBad = 0;
  double QtyRedo = 0;
  TextLines Beschreibung;
  tObDate Org_Datum;
  double Org_Stunden = 0;
  bool Changed = false;
  TDateTime Changed_On = 0;
  std::int32_t Changed_By = 0;
  std::uint8_t Status = 0;
  std::int32_t Device_ID = 0;

  void AssignTo(tStundennachweis_BDE& target) const { target = *this; }
  void Clear() { *this = tStundennachweis_BDE{}; }

  friend bool operator==(const tStundennachweis_BDE&, const tStundennachweis_BDE&) = default;
};

// The employee's hour records of the range (both days included), ordered by
// Datum, Stunden and RecNo (records of equal hours in the order written).
// query is reset first; false, with no query, for MitID 0 or on an error.
bool OpenStundennachweise(std::int32_t mitID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                          db::Database* db = nullptr);
// Copies the current row by column name; false at the end, or when a column
// is missing or cannot be read.
bool ReadStundennachweis(const db::Query& query, tStundennachweis_BDE& record);

}  // namespace kalvex
