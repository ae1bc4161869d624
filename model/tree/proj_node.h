// A node of the order tree (tbl_proj_level) in memory, and one result row of
// the production-order evaluation (tbl_erg_bde). The node carries no RecNo:
// the table access passes it beside the record.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "model/tree/bde_std_kst.h"
#include "platform/datetime.h"

namespace kalvex {

// The open states 0 to 7, joined for a "Status IN (...)" test; status 8 is
// a closed node.
inline const std::string ProjOpenStatusList = "0,1,2,3,4,5,6,7";
inline constexpr std::int32_t kProjStatusClosed = 8;

// What every node of the tree has: identity in the tree, texts, switches,
// host references, the plan block and the planned period.
class tBDEBaseNode {
 public:
  std::string Nummer;
  std::string Bezeichnung;
  std::string Bez2;
  std::string Kostenstelle;  // the cost centre's Nummer (stored as its RecNo)
  // The memo as stored, byte for byte, line breaks included.
  std::string Beschreibung;
  TBDEStdKst Soll;
  tBDEZeitraum SollZeitraum;
  std::int32_t Status = 0;  // 0 to 7 open, 8 closed
  bool Sammelauftrag = false;
  std::int32_t OwnerID = 0;  // RecNo of the parent
  std::int32_t OPos = 0;     // position among the siblings
  std::int32_t Set_LFT = 0;
  std::int32_t Set_RGT = 0;
  std::int32_t EbeneID = 0;  // RecNo of the level
  double Soll_MehrMaschFak = 0;
  std::uint8_t Erf_Tiefe = 0;
  bool Erf_Stueck = false;
  bool GenMissing = false;
  bool MehrMasch = false;
  bool AutoContinue = false;
  bool DataBackEnd = false;
  bool DataBackTemp = false;
  bool IsPermanent = false;
  std::string ForeignKey;
  std::string HostPosNr;
  std::string HostArtikelNr;
  std::string HostSchrittNr;
  std::string HostPlanNr;
  std::string HostSubPosNr;
  std::string HostSequence;
  std::string HostTemplKey;

  tBDEBaseNode() = default;
  tBDEBaseNode(const tBDEBaseNode&) = default;
  tBDEBaseNode& operator=(const tBDEBaseNode&) = default;
  virtual ~tBDEBaseNode() = default;

  void AssignBase(const tBDEBaseNode& source) { tBDEBaseNode::operator=(source); }
  virtual void Clear();
  // Recomputes the derived values of the blocks.
  virtual void CalcKosten();

  bool operator==(const tBDEBaseNode&) const = default;
};

// A node of the order tree with its actual values.
class tProject_BDE : public tBDEBaseNode {
 public:
  std::int32_t LeiterID = 0;
  TBDEStdKst Ist;
  tBDEZeitraum IstZeitraum;
  double Ist_MehrMaschFak = 0;
  bool LagerEntValid = false;
  TDateTime LagerEntDatum = 0;
  bool LagerZugValid = false;
  TDateTime LagerZugDatum = 0;
  bool Imported = false;
  TDateTime LastChangeTime = 0;  // read only
  bool RecalcedFlag = false;     // written only: the blocks have been calculated
  tObDate RecalcDatum;           // read only, from RecalcTime
  tObTime RecalcZeit;
  bool ManualChanged = false;  // written only
  double a_Rep_Qty_Good = 0;
  double a_Rep_Qty_Bad = 0;
  double a_Rep_Qty_ReDo = 0;

  void Assign(const tProject_BDE& source) { *this = source; }
  void AssignTo(tProject_BDE& target) const { target = *this; }
  void Clear() override;
  // Both blocks, then the node counts as calculated.
  void CalcKosten() override;

  bool operator==(const tProject_BDE&) const = default;
};

// One result row of the production-order evaluation.
class tErgebnisData_BDE {
 public:
  std::int32_t ProjID = 0;  // 0 = none
  std::int32_t MitID = 0;
  std::int32_t RessID = 0;
  TDateTime Von = 0;
  TDateTime Bis = 0;
  double Dauer = 0;  // hours
  bool Provisory = false;
  std::uint8_t VonArt = 0;
  std::uint8_t BisArt = 0;
  std::uint8_t Modus = 0;
  double Satz_Mit = 0;
  double Satz_Gem = 0;
  double Faktor_Zeit = 0;
  double Faktor_Wert = 0;
  double Qty_Good = 0;
  double Qty_Bad = 0;
  double Qty_Redo = 0;
  double Qty_Parallel = 0;
  double Zeit_Parallel = 0;

  void Assign(const tErgebnisData_BDE& source) { *this = source; }
  void AssignTo(tErgebnisData_BDE& target) const { target = *this; }
  void Clear() { *this = tErgebnisData_BDE{}; }

  friend bool operator==(const tErgebnisData_BDE&, const tErgebnisData_BDE&) = default;
};

}  // namespace kalvex
