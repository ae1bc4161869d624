// Runwatch's job data: the six tables the three pages show, filled by the
// page jobs of job_views.h and read by the window's models.
//
//   Proj[0..2]  the orders of the levels 1 to 3 (RecNo, OwnerID link them)
//   Mit         employees with their presence state, by Nachname
//   Ress        resources with their state, by Bezeichnung
//   Erg         result rows of the last days, by Von, then by the page's key
// The name orders fold case the way the database does (FoldGerman). Texts
// are cut to the lengths the tables were designed with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"

namespace kalvex::runwatch {

struct JMProjRow {
  std::int32_t RecNo = 0;
  std::string Nummer;       // 30
  std::string Bezeichnung;  // 60
  std::int32_t EbeneID = 0;
  std::int32_t OwnerID = 0;
  std::int32_t OPos = 0;
  double Sollzeit = 0;  // hours
  double IstZeit = 0;
  double ZeitProzent = 0;
  double SollQty = 0;
  double IstQty = 0;
  double FertigProzent = 0;
  double SollKosten = 0;
  double IstKosten = 0;
  double KostenProzent = 0;
  std::int32_t TagIndex = 0;
  std::string Kurz;  // 10
  std::int32_t ebNr = 0;
};

struct JMMitRow {
  std::int32_t RecNo = 0;
  std::string PersNr;    // 15
  std::string Nachname;  // 50
  std::string Vorname;   // 50
  std::int32_t Order = 0;
  std::int32_t Status = 0;
  std::string StatusText;  // 80
};

struct JMRessRow {
  std::int32_t RecNo = 0;
  std::string Nummer;       // 20
  std::string Bezeichnung;  // 60
  std::int32_t Order = 0;
  std::int32_t Status = 0;
  std::string StatusText;  // 50
};

struct JMErgRow {
  std::int32_t RecNo = 0;
  std::int32_t ProjID = 0;
  std::int32_t MitID = 0;
  std::int32_t RessID = 0;
  std::string Nummer;       // 20
  std::string Bezeichnung;  // 255
  TDateTime Von = 0;
  TDateTime Bis = 0;
  std::int32_t Modus = 0;
  double Dauer = 0;  // hours
  bool Provisory = false;
  double Satz_Mit = 0;
  double Satz_Gem = 0;
  double Faktor_Zeit = 0;
  double Faktor_Wert = 0;
  double Qty_Good = 0;
  double Qty_Bad = 0;
  double Qty_Redo = 0;
  TDateTime CalcTime = 0;
};

// Which key links the result rows to a page's rows.
enum class ErgKey { ProjID, MitID, RessID };

class JobMonData {
 public:
  std::array<std::vector<JMProjRow>, 3> Proj;
  std::vector<JMMitRow> Mit;
  std::vector<JMRessRow> Ress;
  std::vector<JMErgRow> Erg;

  // Empties all six tables.
  void Empty();
  // The sort orders of the tables, after a fill.
  void SortMit();
  void SortRess();
  void SortErg(ErgKey key);
};

// "Bearbeiten", "Rüsten", "Fertig" or "???".
std::string ModusText(std::int32_t modus);

// The key of a result row for a page.
std::int32_t ErgKeyOf(const JMErgRow& row, ErgKey key);

}  // namespace kalvex::runwatch
