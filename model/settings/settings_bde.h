// The production-data settings of one client: one row of tbl_settings_bde in
// the main database, plus the names of the three booking levels of the order
// tree. Most fields belong to other programs of the suite and are only
// carried. The fields named Spare... have no column: they are copied with the
// record and read by nothing.
//
// Colours are 24-bit values with red in the low byte (0xFF0000 is blue).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace kalvex {

struct tImportLevel {
  std::int32_t Level = 0;  // column ImportLevel<i>
  bool Spare = false;
};

struct tGlobalSettings_BDE {
  // Client and booking levels.
  std::int32_t Mandant = 0;
  std::string SpareText;
  // Element k-1 holds booking level k (1 to 3) of the order tree.
  std::array<std::string, 3> EbeneBezeichnung;
  std::array<std::string, 3> EbeneBezPlural;
  std::array<std::string, 3> EbeneKurz;

  // Order import and export, data import and export.
  std::string ProjectImportPath;
  std::int32_t ProjectImportType = 0;
  bool SpareImportFlag = false;
  bool ProjectImportArchive = false;
  std::string ProjectImportArchPath;
  std::int32_t ProjectImportDefStatus = 0;
  bool ProjectImportMultiple = false;
  std::string ProjectExportPath;
  std::int32_t ProjectExportType = 0;
  std::string DataExport1Path;
  std::int32_t DataExport1Type = 0;
  std::string DataExport2Path;
  std::int32_t DataExport2Type = 0;
  std::string ZeitenExportPath;
  std::string DataImport1Path;
  std::int32_t DataImport1Type = 0;
  std::int32_t DataImport1CSet = 0;
  std::string DataImport2Path;
  std::int32_t DataImport2Type = 0;
  std::int32_t DataImport2CSet = 0;

  // Booking terminals and new master data.
  bool NotManual = false;
  bool ForceIdentify = false;
  bool NotClient = false;
  bool Autostart = false;
  std::array<bool, 4> SpareTerminalFlags{};
  std::uint8_t DefErfTiefe = 0;
  bool DefErfStueck = false;
  std::array<bool, 2> SpareErfFlags{};
  bool PrintPrefix = false;
  bool DefAutoContinue = false;
  bool ChkAutoContinue = false;
  bool DefGenStamm = false;
  bool DefMehrMasch = false;
  bool DefBDEPermit = false;
  std::int32_t SpareNumber = 0;
  bool LowestOnly = false;
  bool OneLevelOnly = false;
  std::array<bool, 10> SpareLevelFlags{};
  // Element i-1 holds ImportLevel<i>, i = 1 to 10.
  std::array<tImportLevel, 10> ImportLevel{};
  bool SpareImportLevelFlag = false;
  bool GenStamm = false;
  bool GenStammNoSkip = false;

  // Production-order evaluation.
  bool MehrMasch = false;
  std::int32_t MMMode = 0;
  bool MultiJobRess = false;
  std::int32_t MJRMode = 0;
  bool BarcodeFromRecNo = false;
  bool DirektBuchOK = false;
  bool Fertigbuchung = false;
  std::int32_t FertigMode = 0;
  std::int32_t FertigQtyModeFertig = 0;
  std::int32_t FertigQtyModeEnde = 0;
  bool IgnoreBreaks = false;
  TDateTime MMMinimum = 0;
  bool RecalcExpanded = false;
  bool ExtraCheckDate = false;
  double ExtraCheckDateDays = 0;
  bool NoBarcodePrinting = false;
  bool FillSetupTime = false;
  std::int32_t RecalcMode = 0;
  std::int32_t RecalcFixedDays = 0;
  std::int32_t CombinedSetTarget = 0;

  // Interfaces to other systems.
  bool PPSRepWaste = false;
  bool PPSNoZeroQty = false;
  bool PPSAlwaysQty = false;
  bool PPSExUseMeta = false;
  bool PPSExUsePrepPath = false;
  std::string PPSExPrepPath;
  bool PPSExExpanded = false;
  bool ExportAtBegin = false;
  bool ExportAtEnd = false;
  std::int32_t PPSBeginMode = 0;
  std::int32_t PPSEndMode = 0;
  std::int32_t PPSProjDelMode = 0;
  bool PPSMultiJobSideImport = false;
  std::string PPSMultiJobImportPath;
  bool PPSMultiJobDoArchive = false;
  std::string PPSMultiJobArchivePath;
  bool PPSMultiJobUseSeq = false;
  bool PPSMultiJobUseKeys = false;
  bool PPSMJKeysNumerical = false;
  // Element i-1 holds PPSMJKey<i>, i = 1 to 10.
  std::array<std::string, 10> PPSMJKey;
  bool BWAutoImp = false;
  bool BWImpAutoClean = false;
  std::int32_t BWExUserNr = 0;
  std::int32_t BWMitDest = 0;
  std::int32_t BWRuestDest = 0;
  std::int32_t BWRessDest = 0;
  bool BWMitDestEarly = false;
  bool BWRuestDestEarly = false;
  bool BWRessDestEarly = false;
  std::int32_t BWInterface = 0;
  std::string BWProgPath;
  std::int32_t BWfzMode = 0;
  std::string SAP_LogicalSystem;
  std::string SAP_MANDT;
  std::string SAP_IDocAufImp;
  std::string SAP_MESAufImp;
  std::string SAP_DocNumAufImp;
  std::string SAP_DocRelAufImp;
  std::int32_t SAP_ImpChkRessMode = 0;
  std::string SAP_IDocErgExp;
  std::string SAP_MESErgExp;
  std::string SAP_DocNumErgExp;
  std::string SAP_DocRelErgExp;
  std::int32_t SAP_ExpMitRessMode = 0;
  std::string SAP_RCVPOR;
  std::string SAP_RCVPRT;
  std::string SAP_RCVPFC;
  std::string SAP_RCVPRN;
  std::string SAP_SNDPOR;
  std::string SAP_SNDPRT;
  std::string SAP_SNDPFC;
  std::string SAP_SNDPRN;
  bool SAP_PNrAsTagID = false;
  bool SAP_NoFinishRep = false;
  std::int32_t SAP_FinConfL20 = 0;
  std::int32_t SAP_FinConfL40 = 0;
  bool SAP_RepBeginOnly = false;

  // Default colours of Runwatch: background colours, then text colours.
  std::int32_t DefColor_JMActive = 0;
  std::int32_t DefColor_JMDoneOdd = 0;
  std::int32_t DefColor_JMDoneEven = 0;
  std::int32_t DefColor_JMInactive = 0;
  std::int32_t DefColor_JMAbwesend = 0;
  std::int32_t DefColor_JMGehtgrund = 0;
  std::int32_t DefColor_JMUrlaub = 0;
  std::int32_t DefColor_JMKrank = 0;
  std::int32_t DefColor_JMDienst = 0;
  std::int32_t DefColor_JMPrivat = 0;
  std::int32_t DefColor_JMWehrZiv = 0;
  std::int32_t DefColor_JMErzieh = 0;
  std::int32_t DefTextColor_JMActive = 0;
  std::int32_t DefTextColor_JMDoneOdd = 0;
  std::int32_t DefTextColor_JMDoneEven = 0;
  std::int32_t DefTextColor_JMInactive = 0;
  std::int32_t DefTextColor_JMAbwesend = 0;
  std::int32_t DefTextColor_JMGehtgrund = 0;
  std::int32_t DefTextColor_JMUrlaub = 0;
  std::int32_t DefTextColor_JMKrank = 0;
  std::int32_t DefTextColor_JMDienst = 0;
  std::int32_t DefTextColor_JMPrivat = 0;
  std::int32_t DefTextColor_JMWehrZiv = 0;
  std::int32_t DefTextColor_JMErzieh = 0;

  // Display and checks.
  std::int32_t DefSplitPos = 0;
  std::int32_t DisplayDays = 0;
  bool DoubleFilter = false;
  TDateTime DoubleFilterRange = 0;
  bool ReportUnknown = false;
  bool ReportQtyMismatch = false;
  bool ReportMissingBegin = false;
  bool ReportMissingEnd = false;
  double ReportMissingEndRange = 0;
  bool ReportOpenJobs = false;
  bool ReportQtyFirstLast = false;
  bool ReportQtyGain = false;
  bool ReportQtyGeneral = false;
  bool ReportNoFirstError = false;
  bool ReportSeqError = false;
  std::int32_t MainSortingMode = 0;
  TDateTime LastChangeTime = 0;  // set by the database; never written
  bool SupportManualCreation = false;

  // The documented defaults; level names and spare fields become empty.
  void Clear();
  void AssignTo(tGlobalSettings_BDE& dest) const { dest = *this; }
  // Switches the generation of master data on (in memory only).
  void EnableGenStamm();
};

extern tGlobalSettings_BDE GlobalSettings_BDE;

// Completion bookings in mode 1 (Fertigbuchung set and FertigMode 1).
bool IsFertigMode1();
// FertigMode 0, whatever Fertigbuchung says.
bool IsFertigMode0();

// All on the main database. Look-up and reader let database errors reach the
// caller; the insert answers false on any error.
std::int32_t GetGlobalSettingsBDERecNo(std::int32_t mandantRecNo);
// Clears the record and reads the row, then the booking-level names. False
// without a row (record unchanged) or when no level is marked as booking
// level (the columns are read all the same).
bool ReadGlobalSettingsBDE(tGlobalSettings_BDE& settings, std::int32_t recNo);
bool ReadGlobalSettingsBDEByMandant(tGlobalSettings_BDE& settings, std::int32_t nummer);
bool InsertGlobalSettingsBDE(const tGlobalSettings_BDE& settings, std::int32_t mandantRecNo);

}  // namespace kalvex
