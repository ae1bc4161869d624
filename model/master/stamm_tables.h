// The small master tables of the attendance data: the time-account master
// (tbl_stamm_zkto), the holiday levels (tbl_stamm_fstufe) and the day-counter
// descriptions (tbl_stamm_dcntdescr). Their readers turn the RecNo stored
// elsewhere into the numbers the evaluation works with. Functions without a
// database argument read the thread's main database. Database errors reach
// the caller; not found is 0, empty or false.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"

namespace kalvex {

namespace db {
class Database;
}

// The account's name; "Zeitkonto <n>" when the master has no row for it;
// empty for a number <= 0 (no query).
std::string GetZeitkontoBezeichnung(std::int32_t nummer, db::Database* db = nullptr);
// The account number of a master row; 0 for RecNo 0 or none.
std::int32_t GetZeitkontoNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// The account's three wage types (Nummer) for balance, plus and minus time.
// False for RecNo 0 (outputs untouched); else true, with three empty texts
// when there is no row.
bool GetZeitkontoLohnarten(std::int32_t recNo, std::string& standLA, std::string& plusLA, std::string& minusLA,
                           db::Database* db = nullptr);

// The balance, plus and minus wage type of one account's master row.
struct tZeitkontoLohnarten {
  std::string StandLA;
  std::string PlusLA;
  std::string MinusLA;
};
// The wage types of accounts 1..10 in one query: each as GetZeitkontoLohnarten
// gives them for the first master row (by RecNo) of its number, empty for an
// account without a master row.
void ReadZeitkontenLohnarten(IndexedArray<tZeitkontoLohnarten, 1, 10>& accounts, db::Database* db = nullptr);

// The level's Nummer; 0 for RecNo 0 or none.
std::uint8_t GetFeiertagsstufeNummerByRecNo(std::int32_t recNo);
// The continued-pay wage types of a level (RecNo as stored); 0 when none.
std::int32_t GetFeiertagsstufeLfzLAStd(std::uint8_t nummer);
std::int32_t GetFeiertagsstufeLfzLATg(std::uint8_t nummer);

// The day counter's Nummer; 0 for RecNo 0 or none.
std::uint8_t GetDaycounterNummerByRecNo(std::int32_t recNo);

}  // namespace kalvex
