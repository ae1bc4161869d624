// The three profiles a day rule is made of: the time profile (frame, core,
// night, rounding, capping and the day's time sections), the break profile
// and the valuation profile (value slots, counters, continued pay and the
// automatic account). Each is a header row with entry rows.
//
// References (wage types, accounts, holiday levels, day counters) are held
// as the RecNo the table stores; the day-rule reader converts them. Hour
// columns are held in whole minutes.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obtime.h"

namespace kalvex {

namespace db {
class Query;
}  // namespace db

// One time section of a time profile (tbl_zeitprof_entry).
class tZeitprofilEintrag {
 public:
  std::int32_t ProfID = 0;
  std::string Bezeichnung;
  std::uint8_t Typ = 0;  // 1 clock-time window, 2 duration
  tObTime Von;
  tObTime Bis;
  std::int32_t Dauer = 0;  // minutes
  std::int32_t Maximal = 0;
  std::int32_t Laenge = 0;
  std::int32_t Lohnart = 0;  // RecNo
  bool Normal = false;
  bool Feiertags = false;
  bool Exklusiv = false;
  tObTimeRange Kern;
  tObTimeRange Rahmen;
  bool KeinKern = false;
  bool KeinRahmen = false;

  void Assign(const tZeitprofilEintrag& source) { *this = source; }
  void AssignTo(tZeitprofilEintrag& target) const { target = *this; }
  friend bool operator==(const tZeitprofilEintrag&, const tZeitprofilEintrag&) = default;
};

// A time profile (tbl_zeitprofil).
class tZeitprofil {
 public:
  std::int32_t RecNo = 0;
  std::string Nummer;
  std::string Bezeichnung;
  std::string Kommentar;
  tObTimeRange Kern;
  tObTimeRange Rahmen;
  tObTimeRange Nacht;
  bool KeinKern = false;
  bool KeinRahmen = false;
  tObRound RundKommen;
  tObRound RundGehen;
  tObRound RundUntbr;
  tObRound RundUeber;
  tObRound RundMehr;
  tObRound RundFehl;
  tObTimeRangeExt KappBegin;
  tObTimeRangeExt KappEnde;
  std::int32_t ShiftEqualizer = 0;  // minutes
  bool AllowBefore = false;
  bool AllowAfter = false;
  std::uint8_t AnwSwitchMode = 0;
  tObTime AnwSwitchValue;

  void Assign(const tZeitprofil& source) { *this = source; }
  void AssignTo(tZeitprofil& target) const { target = *this; }
  friend bool operator==(const tZeitprofil&, const tZeitprofil&) = default;
};

// One break of a break profile (tbl_pausprof_entry).
class tPausenprofilEintrag {
 public:
  std::int32_t ProfID = 0;
  std::string Bezeichnung;
  std::uint8_t pTyp = 0;  // 1 fixed, 2 tolerant
  std::uint8_t zTyp = 0;  // 1 clock-time window, 2 duration
  tObTime Von;
  tObTime Bis;
  bool AbSchwelle = false;
  std::int32_t Ab = 0;  // minutes
  std::int32_t Maximal = 0;
  std::int32_t Dauer = 0;
  std::int32_t Schwelle = 0;
  std::int32_t MinLaenge = 0;
  bool Folgetag = false;
  std::int32_t Lohnart = 0;  // RecNo
  bool Normal = false;
  bool Feiertags = false;
  bool Exklusiv = false;

  void Assign(const tPausenprofilEintrag& source) { *this = source; }
  void AssignTo(tPausenprofilEintrag& target) const { target = *this; }
  friend bool operator==(const tPausenprofilEintrag&, const tPausenprofilEintrag&) = default;
};

// A break profile (tbl_pausprofil).
class tPausenprofil {
 public:
  std::int32_t RecNo = 0;
  std::string Nummer;
  std::string Bezeichnung;
  std::string Kommentar;

  void Assign(const tPausenprofil& source) { *this = source; }
  void AssignTo(tPausenprofil& target) const { target = *this; }
  friend bool operator==(const tPausenprofil&, const tPausenprofil&) = default;
};

// One value slot of a valuation profile (tbl_bewprof_entry).
class tBewertprofilEintrag {
 public:
  std::int32_t ProfID = 0;
  std::string Bezeichnung;
  std::uint8_t Typ = 0;  // 1 clock-time window, 2 duration
  tObTime Von;
  tObTime Bis;
  std::int32_t Ab = 0;  // minutes
  std::int32_t Maximal = 0;
  std::int32_t Laenge = 0;
  bool Folgetag = false;
  bool Normal = false;
  bool Feiertags = false;
  std::int32_t FStufe = 0;  // RecNo of the holiday level
  bool Exklusiv = false;
  std::int32_t Schwelle = 0;  // minutes
  bool AbSchwelle = false;
  bool BisSchwelle = false;
  bool Gen = false;
  std::int32_t Lohnart = 0;  // RecNo
  std::int32_t Konto = 0;    // RecNo of the account master
  bool UseWennVoll = false;
  std::int32_t WennVollKto = 0;
  bool UseWeek = false;
  bool WeekSo = false;
  bool WeekMo = false;
  bool WeekDi = false;
  bool WeekMi = false;
  bool WeekDo = false;
  bool WeekFr = false;
  bool WeekSa = false;
  double Faktor = 0;

  void Assign(const tBewertprofilEintrag& source) { *this = source; }
  void AssignTo(tBewertprofilEintrag& target) const { target = *this; }
  friend bool operator==(const tBewertprofilEintrag&, const tBewertprofilEintrag&) = default;
};

// A valuation profile (tbl_bewprofil).
class tBewertprofil {
 public:
  std::int32_t RecNo = 0;
  std::string Nummer;
  std::string Bezeichnung;
  std::string Kommentar;
  std::int32_t CntToInc1 = 0;  // RecNo of day-counter descriptions
  std::int32_t CntToInc2 = 0;
  std::int32_t CntToInc3 = 0;
  std::int32_t CntToInc4 = 0;
  std::int32_t CntToInc5 = 0;
  std::int32_t LfzUrlLA = 0;  // RecNo of wage types
  std::int32_t LfzKrLA = 0;
  std::int32_t LfzFeLA = 0;
  std::int32_t LfzUrlStd = 0;  // minutes
  std::int32_t LfzKrStd = 0;
  std::int32_t LfzFeStd = 0;
  std::int32_t AutoAusKto = 0;  // RecNo of the account master
  bool UseAutoKto = false;
  std::int32_t AutoKto = 0;     // RecNo of the account master
  std::int32_t AutoKtoStd = 0;  // minutes
  std::int32_t AutoKtoLA = 0;   // RecNo of a wage type
  std::int32_t MehrFilter = 0;  // minutes
  bool MehrFilterAb = false;

  void Assign(const tBewertprofil& source) { *this = source; }
  void AssignTo(tBewertprofil& target) const { target = *this; }
  friend bool operator==(const tBewertprofil&, const tBewertprofil&) = default;
};

// The readers run on the thread's main database. Each answers true when the
// row exists; false for a RecNo of 0 (the valuation readers: not above 0)
// or no row, the record then unchanged. Entry readers leave the entry's own
// RecNo alone; ReadZeitprofil and ReadBewertprofil set the profile's RecNo,
// ReadPausenprofil does not. Database errors reach the caller.
bool ReadZeitprofilEintrag(tZeitprofilEintrag& entry, std::int32_t recNo);
bool ReadZeitprofil(tZeitprofil& profile, std::int32_t recNo);
bool ReadPausenprofilEintrag(tPausenprofilEintrag& entry, std::int32_t recNo);
bool ReadPausenprofil(tPausenprofil& profile, std::int32_t recNo);
bool ReadBewertprofilEintrag(tBewertprofilEintrag& entry, std::int32_t recNo);
bool ReadBewertprofil(tBewertprofil& profile, std::int32_t recNo);

// The columns of the current row of a query on the entry's table ("SELECT
// *") into the entry, as the entry readers above fill it: for readers that
// take all entries of a profile in one statement.
void CopyZeitprofilEintrag(const db::Query& q, tZeitprofilEintrag& entry);
void CopyPausenprofilEintrag(const db::Query& q, tPausenprofilEintrag& entry);
void CopyBewertprofilEintrag(const db::Query& q, tBewertprofilEintrag& entry);

}  // namespace kalvex
