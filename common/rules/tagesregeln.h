// The day rule: everything the attendance evaluation needs to know about one
// working day of a time model: the day's time sections with frame and core,
// night band, rounding, capping, breaks and valuation entries. The business
// data model fills it from a day profile and its time, break and valuation
// profiles, or builds one from a simple time model.
//
// Wage types are held by Nummer (text of up to 10 characters), accounts and
// holiday levels by number; hour amounts in whole minutes.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obtime.h"

namespace kalvex {

// Of what kind a section or valuation entry is. An entry is defined when it
// applies on normal days or on holidays; the searches skip undefined ones.
class tKindOfTime {
 public:
  bool Uhrzeit = false;    // a clock-time window; otherwise a duration
  bool Normal = false;     // applies on normal working days
  bool Feier = false;      // applies on public holidays
  bool Exclusive = false;

  void Assign(const tKindOfTime& source) { *this = source; }
  void AssignTo(tKindOfTime& target) const { target = *this; }
  void Clear() { *this = tKindOfTime{}; }

  bool IsUhrzeit() const { return Uhrzeit; }
  bool IsNormal() const { return Normal; }
  bool IsFeier() const { return Feier; }
  bool IsExclusive() const { return Exclusive; }
  bool IsDefined() const { return Normal || Feier; }
  bool IsUndefined() const { return !IsDefined(); }
  bool IsSet(bool uhrzeit, bool normal, bool feier, bool exclusive) const;

  // The type code of the tables: 0 undefined, 1 clock-time window, 2 duration.
  int To_zTyp() const;
  // 1: clock time on normal days; 2: duration on normal days; else undefined.
  // Feier and Exclusive always become false.
  tKindOfTime& From_zTyp(int code);

  tKindOfTime& SetUhrzeit(bool value);
  tKindOfTime& SetNormal(bool value);
  tKindOfTime& SetFeier(bool value);
  tKindOfTime& SetExclusive(bool value);
  tKindOfTime& SetAll(bool uhrzeit, bool normal, bool feier, bool exclusive);

  // The legacy kind code 0..12: odd codes clock-time windows, even durations.
  int GetOldValue() const;
  // Codes outside 1..12 clear all four flags.
  tKindOfTime& SetByOldValue(int code);

  friend bool operator==(const tKindOfTime&, const tKindOfTime&) = default;
};

class tKindOfBreak {
 public:
  bool Defined = false;
  bool AbSchwelle = false;  // applies only from a threshold of attendance on
  bool Tolerant = false;    // otherwise fixed

  void Assign(const tKindOfBreak& source) { *this = source; }
  void AssignTo(tKindOfBreak& target) const { target = *this; }
  void Clear() { *this = tKindOfBreak{}; }

  bool IsDefined() const { return Defined; }
  bool IsAbSchwelle() const { return AbSchwelle; }
  bool IsTolerant() const { return Tolerant; }
  bool IsFixed() const { return !Tolerant; }
  tKindOfBreak& SetAbSchwelle(bool value);

  // The break-type code of the tables: 1 fixed, 2 tolerant, -1 undefined.
  int To_pTyp() const;
  // 1 fixed, 2 tolerant, anything else undefined; AbSchwelle stays.
  tKindOfBreak& From_pTyp(int code);

  friend bool operator==(const tKindOfBreak&, const tKindOfBreak&) = default;
};

// A section of the day.
class tTagesregeln_Abschnitt {
 public:
  tKindOfTime Kind;
  tObTimeRange Range;  // the window; for a duration: duration in Start, maximum in End
  tObTime Laenge;
  std::string Lohnart;
  tObTimeRange Rahmen;  // the section's own frame
  bool KeinRahmen = false;
  tObTimeRange Kern;  // the section's own core time
  bool KeinKern = false;

  void Assign(const tTagesregeln_Abschnitt& source) { *this = source; }
  void AssignTo(tTagesregeln_Abschnitt& target) const { target = *this; }
  void Clear() { *this = tTagesregeln_Abschnitt{}; }
  // Fills the durations of Range: 0 when undefined, the window's length for a
  // clock-time section, the duration held in Range.Start otherwise.
  void CalcDuration();

  friend bool operator==(const tTagesregeln_Abschnitt&, const tTagesregeln_Abschnitt&) = default;
};

// A break; its Abschnitt says when and how long, its frame and core stay empty.
class tTagesregeln_Pause {
 public:
  tKindOfBreak Kind;
  tTagesregeln_Abschnitt Abschnitt;
  tObTime Schwelle;  // attendance threshold
  tObTime MinLaenge;
  bool Folgetag = false;

  void Assign(const tTagesregeln_Pause& source) { *this = source; }
  void AssignTo(tTagesregeln_Pause& target) const { target = *this; }
  void Clear() { *this = tTagesregeln_Pause{}; }

  friend bool operator==(const tTagesregeln_Pause&, const tTagesregeln_Pause&) = default;
};

// A valuation entry: which time is booked onto which wage type and account.
class tTagesregeln_Werte {
 public:
  tKindOfTime Kind;
  tObTimeRange Range;  // window, or start and maximum of an amount
  tObTime Laenge;
  std::string Lohnart;
  tObTime Schwelle;
  bool AbSchwelle = false;
  bool BisSchwelle = false;
  bool Gen = false;
  std::uint8_t FStufe = 0;  // holiday level
  bool Folgetag = false;
  std::int32_t Konto = 0;  // time account
  bool UseWennVoll = false;
  bool UseWeek = false;
  IndexedArray<bool, 0, 6> Week;  // 0 Sunday .. 6 Saturday

  // Reading 0 gives 1.0, writing 0 stores 1.0.
  double Faktor() const { return faktor_ == 0.0 ? 1.0 : faktor_; }
  void SetFaktor(double value) { faktor_ = value == 0.0 ? 1.0 : value; }

  void Assign(const tTagesregeln_Werte& source) { *this = source; }
  void AssignTo(tTagesregeln_Werte& target) const { target = *this; }
  void Clear();

  friend bool operator==(const tTagesregeln_Werte&, const tTagesregeln_Werte&) = default;

 private:
  double faktor_ = 0.0;
};

class tTagesregeln {
 public:
  std::int32_t Nummer = 0;
  std::string Bezeichnung;
  std::string Kommentar;
  IndexedArray<tTagesregeln_Abschnitt, 1, 10> Abschnitte;
  // Set by the evaluation on the day rules it derives for single days: then
  // HasFullDayRahmen answers false.
  bool NoFullDayRahmen = false;
  std::uint8_t AnwSwitchMode = 0;  // rule of FindAbschnittByTime: 0 or 1
  tObTime AnwSwitchValue;          // limit of mode 1
  tObTimeRange GleitBeginn;        // frame start .. core start
  tObTimeRange GleitEnde;          // core end .. frame end
  bool KeinRahmen = false;
  bool KeinKern = false;
  tObTimeRange Nacht;
  // Rounding of arrivals, departures, interruptions and overtime.
  IndexedArray<tObRound, 1, 4> Rundungen;
  tObRound RundMehr;
  tObRound RundFehl;
  IndexedArray<tTagesregeln_Pause, 1, 10> Pausen;
  IndexedArray<tTagesregeln_Werte, 1, 50> Werte;
  bool UseAutoKto = false;
  std::uint8_t AutoKto = 0;
  std::int32_t AutoKtoStd = 0;  // minutes
  std::string AutoKtoLA;
  tObTimeRangeExt KappBeginn;
  tObTimeRangeExt KappEnde;
  std::int32_t ShiftEqualizer = 0;  // minutes
  IndexedArray<bool, 1, 5> CntToInc;
  std::int32_t MehrFilter = 0;  // minutes
  bool MehrFilterAb = false;
  std::string LfzUrlLA;
  std::string LfzKrLA;
  std::string LfzFeLA;
  std::int32_t LfzUrlStd = 0;  // minutes
  std::int32_t LfzKrStd = 0;
  std::int32_t LfzFeStd = 0;
  std::uint8_t AutoAusKto = 0;
  bool AllowBefore = false;
  bool AllowAfter = false;

  void Assign(const tTagesregeln& source) { *this = source; }
  void AssignTo(tTagesregeln& target) const { target = *this; }
  void Clear() { *this = tTagesregeln{}; }
  // Clear, then night 22:00-06:00 and every rounding rule to the nearest
  // minute (step 00:01:00, 30 seconds rounding up).
  void SetDefaults();

  int CountDefinedAbschnitte() const;
  int CountExclusiveAbschnitte() const;
  // The clock-time section 1..10 to which a clock time belongs, 0 for none.
  int FindAbschnittByTime(const tObTime& time) const;
  // The clock-time section that overlaps the window most (the lower index
  // on equal overlaps), 0 for none.
  int FindAbschnittByRange(const tObTimeRange& window) const;
  bool HasFullDayRahmen() const;
  bool HasFullDayKern() const;

  friend bool operator==(const tTagesregeln&, const tTagesregeln&) = default;
};

}  // namespace kalvex
