// Levels of the order tree (tbl_stamm_ebene): the level record, the counts
// and look-ups by position, the insert of one level and the reset to the two
// default levels. The look-ups by number and the booking-level marks are in
// ebene_io.h.
#pragma once

#include <cstdint>
#include <string>

namespace kalvex {

namespace db {
class Database;
}

// One row of tbl_stamm_ebene; it carries no RecNo.
class tEbene_BDE {
 public:
  std::int32_t Nummer = 0;  // 1 = top level
  std::string Bezeichnung;
  std::string Bez_Plural;
  std::string Kurz;
  bool GenStamm = false;
  std::int32_t ErfEbene = 0;  // booking-level mark: 0 none, 1, 2 or 3
  bool UseTemplates = false;
  bool ImportForceBC = false;

  void Assign(const tEbene_BDE& source) { *this = source; }
  void AssignTo(tEbene_BDE& target) const { target = *this; }
  void Clear() { *this = tEbene_BDE{}; }

  friend bool operator==(const tEbene_BDE&, const tEbene_BDE&) = default;
};

// The numbers the reset gives its two levels.
inline constexpr std::int32_t kDefaultEbeneProjekt = 1;
inline constexpr std::int32_t kDefaultEbeneArbeitsvorgang = 2;

// Largest level number; 0 without levels. Database errors reach the caller.
std::int32_t GetMaxEbeneNummer(db::Database* db = nullptr);
// Number of levels.
std::int32_t GetEbenenCount(db::Database* db = nullptr);
// The Nummer of the index-th level in number order (index 1 is the first);
// 0 for an index of 0 or above 10, or when there are fewer levels.
std::int32_t GetEbeneNummerByIndex(std::uint32_t index, db::Database* db = nullptr);

// Inserts the level on the main database; false on any error.
bool InsertEbene(const tEbene_BDE& ebene);

// Replaces every level by the two default levels, 1 "Projekt" and 2
// "Arbeitsvorgang", in one transaction: a failure leaves the table as it was.
// Deleting a level would delete its nodes and their bookings, so while any
// node of the order tree or any template uses a level nothing is touched and
// the answer is false.
bool InitDefaultEbenen();

}  // namespace kalvex
