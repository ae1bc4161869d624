// Leave reasons (why an employee leaves with a clock booking: a break, an
// errand, a doctor's visit), absence reasons (why a whole day is missed:
// vacation, sickness and the like), and the German texts of the absence
// categories and presence states that the programs show.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obtime.h"

namespace kalvex {

// One row of tbl_stamm_gehtgr.
class tGehtgrund {
 public:
  std::int32_t Nummer = 0;
  std::int32_t RecNo = 0;   // set by the leave-reason cache
  std::string Bezeichnung;  // up to 255 characters
  bool Paid = false;
  tObTime PaidMax;
  std::int32_t PaidMaxFollowID = 0;  // the reason that follows once PaidMax is used up
  std::int32_t Lohnart = 0;          // RecNo of the wage type, as stored
  std::int32_t Zeitkonto = 0;        // RecNo of the time account, as stored
  bool AutoStart = false;
  bool AutoStop = false;
  bool NormArbeit = false;
  bool Pausenersatz = false;
  bool DontCut = false;
  bool BDE_Continue = false;
  bool Round2nd = false;
  bool KumulReport = false;
  tObTime PlausLimit;

  void Assign(const tGehtgrund& source) { *this = source; }
  void AssignTo(tGehtgrund& target) const { target = *this; }
  // Every field to its empty value, RecNo included; Nummer stays.
  void Clear();

  friend bool operator==(const tGehtgrund&, const tGehtgrund&) = default;
};

// Absence categories (tFehlgrund::Art).
inline constexpr std::int32_t fgUrlaub = 0;
inline constexpr std::int32_t fgKrankheit = 1;
inline constexpr std::int32_t fgDienstlich = 2;
inline constexpr std::int32_t fgPrivat = 3;
inline constexpr std::int32_t fgWehrZivil = 4;
inline constexpr std::int32_t fgElternzeit = 5;

// One row of tbl_stamm_fehlgr.
class tFehlgrund {
 public:
  std::int32_t Nummer = 0;
  std::int32_t RecNo = 0;  // set by the absence-reason cache
  std::string Bezeichnung;
  std::string Bez_Kurz;
  std::string Kommentar;
  std::int32_t Art = 0;  // absence category 0..5
  bool InStunden = false;
  std::int32_t StundenLA = 0;  // RecNo of the wage type for hours
  bool InTagen = false;
  std::int32_t TageLA = 0;  // RecNo of the wage type for days
  bool Lfz = false;
  bool AbAnspr = false;
  IndexedArray<std::int32_t, 1, 4> AbzAnspr;
  bool AbzKonten = false;
  std::int32_t Zeitkonto = 0;  // RecNo of the time account
  std::string Kennzeichen;
  bool FehlSoll = false;
  bool UseMitLfz = false;
  bool AbwBew = false;
  bool IstBew = false;
  bool SollBew = false;
  bool NoKollAnw = false;
  bool CntWoUeb = false;
  std::int16_t BWare_TgArt = 0;

  void Assign(const tFehlgrund& source) { *this = source; }
  void AssignTo(tFehlgrund& target) const { target = *this; }
  // Every field to its empty value, Nummer and RecNo included.
  void Clear() { *this = tFehlgrund{}; }

  friend bool operator==(const tFehlgrund&, const tFehlgrund&) = default;
};

// Presence-state codes. The absence codes are 8 shifted left by the category.
inline constexpr std::int32_t asAnwesend = 1;
inline constexpr std::int32_t asArbeitsende = 2;
inline constexpr std::int32_t asMomentanAbwesend = 4;
inline constexpr std::int32_t asAbwesenheitBasis = 8;
inline constexpr std::int32_t asKeineInformationen = 512;
inline constexpr std::int32_t asBeschaeftigungBeendet = 1024;
inline constexpr std::int32_t asBereich = 32768;
inline constexpr std::int32_t asAnwesendAuftrag = 65537;

// "Urlaub" .. "Elternzeit" for 0..5, "unbekannt" otherwise.
std::string GetFehlgrundKategorieText(std::int32_t art);
// The text of a presence-state code, "unbekannt" for an unknown code.
std::string GetAnwStatusText(std::int32_t code);

}  // namespace kalvex
