// Time models: the simple description of a working week, one header row
// (tbl_zmsimple) and one row per weekday (tbl_zmsimple_entry, 0 = Sunday).
// Each day has frame and core time, a target with its wage type, rounding,
// a night band, up to three breaks, three overtime bands and a holiday wage
// type. The evaluation does not use them directly: the day-rule readers
// turn a model into a week rule and seven day rules.
//
// Wage types are held by Nummer, time accounts by number; the tables store
// RecNo values, converted on the main database when a day is read.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obtime.h"

namespace kalvex {

namespace db {
class Database;
}

// One break of a model day: the window in Start/End.
class tSimplePause : public tObTimeRange {
 public:
  std::int32_t Len = 0;  // minutes
  bool ML = false;       // the length is also the minimum length
  bool Immer = false;    // fixed; otherwise tolerant
  std::int32_t Schwelle = 0;  // minutes
  bool GrSchwelle = false;    // counts from its threshold on

  void Assign(const tSimplePause& source) { *this = source; }
  void AssignTo(tSimplePause& target) const { target = *this; }
  void Clear() { *this = tSimplePause{}; }

  friend bool operator==(const tSimplePause&, const tSimplePause&) = default;
};

// One overtime band of a model day: the window in Start/End (not used by
// the rule builder, which stacks the bands from the target on).
class tSimpleMehr : public tObTimeRange {
 public:
  std::int32_t Limit = 0;  // minutes
  std::string LA;          // wage-type Nummer
  std::int32_t Kto = 0;    // account number

  void Assign(const tSimpleMehr& source) { *this = source; }
  void AssignTo(tSimpleMehr& target) const { target = *this; }
  void Clear() { *this = tSimpleMehr{}; }

  friend bool operator==(const tSimpleMehr&, const tSimpleMehr&) = default;
};

class tZeitModellTag {
 public:
  std::int32_t RecNo = 0;
  std::int32_t ModID = 0;
  std::uint8_t ModDay = 0;  // 0 Sunday .. 6 Saturday
  tObTimeRange Rahmen;
  bool KeinRahmen = false;
  tObTimeRange Kern;
  bool KeinKern = false;
  std::int32_t Soll = 0;  // minutes
  std::string GrundLA;
  std::int32_t GrundLimMode = 0;
  tObRound Rund;
  tObTimeRange Nacht;
  std::string NachtLA;
  std::int32_t NachtKto = 0;
  bool NachtMorgens = false;  // the part of the band after midnight counts on this day too
  IndexedArray<tSimplePause, 1, 3> Pause;
  IndexedArray<tSimpleMehr, 1, 3> Mehr;
  std::string FeierLA;
  std::int32_t FeierKto = 0;

  void Assign(const tZeitModellTag& source) { *this = source; }
  void AssignTo(tZeitModellTag& target) const { target = *this; }
  void Clear() { *this = tZeitModellTag{}; }
  // Frame start 24:00:00 and night band 22:00-06:00; nothing else changes.
  void SetDefaults();

  friend bool operator==(const tZeitModellTag&, const tZeitModellTag&) = default;
};

class tZeitmodell {
 public:
  std::int32_t RecNo = 0;
  std::int32_t Nummer = 0;
  std::string Bezeichnung;
  std::string Kommentar;
  IndexedArray<tZeitModellTag, 0, 6> Tag;  // 0 Sunday .. 6 Saturday

  void Assign(const tZeitmodell& source) { *this = source; }
  void AssignTo(tZeitmodell& target) const { target = *this; }
  void Clear() { *this = tZeitmodell{}; }

  friend bool operator==(const tZeitmodell&, const tZeitmodell&) = default;
};

// A database left empty means the thread's main database. Database errors
// reach the caller; not found is no error.

// RecNo of the first model with that Nummer; 0 for Nummer <= 0 or none.
std::int32_t GetZeitmodellRecNoByNummer(std::int32_t nummer, db::Database* db = nullptr);
// Nummer of the model; 0 for RecNo 0 or none.
std::int32_t GetZeitmodellNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// Reads the day of a model into the record and answers its RecNo; 0 for
// modID 0 or no row (the record is then unchanged). The record is not
// cleared first. References are converted on the main database.
std::int32_t ReadZeitmodellTag(tZeitModellTag& tag, std::uint8_t modDay, std::int32_t modID,
                               db::Database* db = nullptr);
// Reads the header (Nummer, Bezeichnung, Kommentar; RecNo stays) and, unless
// headerOnly, the days Sunday to Saturday on the main database, stopping at
// the first missing day with false. False for RecNo 0 or no header row.
bool ReadZeitmodell(tZeitmodell& model, bool headerOnly, std::int32_t recNo, db::Database* db = nullptr);

}  // namespace kalvex
