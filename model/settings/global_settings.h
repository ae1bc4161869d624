// The general settings of one client: one row of tbl_settings in the main
// database plus the client's 30 leave reasons.
//
// The programs read client 1's row at start-up and insert a row of defaults
// when the client has none; they never change a row. Most fields belong to
// other programs of the suite and are only carried: read, copied and
// inserted unchanged.
//
// Wage types are held as their Nummer (at most 10 characters, empty = none)
// and the standard week rule as its Nummer, although the columns hold the
// RecNo of the referred row; reader and insert convert.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "common/rules/reasons.h"
#include "platform/datetime.h"

namespace kalvex {

namespace db {
class Database;
}

// Number of leave reasons a client carries in its settings (Nummer 0 to 29).
inline constexpr int kGehtgrundCount = 30;

class tGlobalSettings {
 public:
  // Sets the documented defaults; owned values are cleared in place, each
  // leave reason keeps its Nummer.
  void Clear();
  // Copies every field, owned values and leave reasons included.
  void AssignTo(tGlobalSettings& dest) const { dest = *this; }

  // Client and period closes.
  std::int32_t Mandant = 0;
  tObDateRange LastPerAb;
  std::int32_t LastPerAbBy = 0;
  TDateTime LastPerAbAm = 0;
  tObDate LastJahrAb;
  std::int32_t LastJahrAbBy = 0;
  TDateTime LastJahrAbAm = 0;

  // Leave reasons; element i holds the reason numbered i.
  std::array<tGehtgrund, kGehtgrundCount> Gehtgruende;

  // Wage types and the standard week rule of the attendance evaluation.
  std::string FehlLA;
  std::string SollLA;
  std::string LA_SollTg;
  std::string LA_Ist;
  std::string LA_Anw;
  std::string LA_AnwTg;
  std::string LA_Diff;
  std::string LA_Nacht;
  std::string LA_Ueber;
  std::string LA_Pausen;
  std::string LA_UrlaubGen;
  std::string LA_UrlaubGepl;
  std::string KurzarbLA;
  std::int32_t StdEWPlan = 0;

  // E-mail notifier.
  bool Mail_NotifierActive = false;
  std::string Mail_Server;
  std::uint16_t Mail_Port = 0;
  std::string Mail_Absender;
  bool Mail_Auth = false;
  std::string Mail_User;
  std::string Mail_Password;
  bool Mail_OptAbw = false;
  bool Mail_OptUrlaub = false;
  bool Mail_OptKrank = false;
  bool Mail_OptDienst = false;
  bool Mail_OptPrivat = false;
  bool Mail_OptAusnahme = false;
  bool Mail_OptSaldoOben = false;
  bool Mail_OptSaldoUnten = false;
  bool Mail_OptEintritt = false;
  bool Mail_OptAustritt = false;
  bool Mail_OptKern = false;
  bool Mail_OptRahmen = false;
  bool Mail_OptDirVorg = false;
  bool Mail_OptAbtLeiter = false;
  bool Mail_OptSelbst = false;

  // Interface of the BWare program and OEM reader ports.
  std::string BWare_DataPath;
  std::string BWare_ProgPath;
  bool BWare_Autoimport = false;
  std::int32_t BWare_FlagOffset = 0;
  std::uint8_t BWare_Version = 0;
  bool BWare_WriteBack = false;
  std::int32_t BWare_ExUserNr = 0;
  bool BWare_DoFix = false;
  tObTime BWare_FixTime;
  tObTime BWare_FixLength;
  std::uint8_t BWare_LohnSatzart = 0;
  std::int32_t BWare_UrlKat = 0;
  std::int32_t BWare_KrankKat = 0;
  std::int32_t BWare_ZeitKat = 0;
  bool BWare_UrlNoTrans = false;
  bool BWare_KrankNoTrans = false;
  bool BWare_ZeitNoTrans = false;
  std::int32_t BWare_OffPlMode = 0;
  std::string BWare_OffPlFilename;
  std::int32_t OEMRdPort1 = 0;
  std::int32_t OEMRdPort2 = 0;

  // Payroll export.
  std::string Lohn_FirmenNr;
  std::string Lohn_BewDataPath;
  std::string Lohn_StammImpPath;
  std::string Lohn_FehlDataPath;
  std::string Lohn_Mandant;
  std::int32_t Lohn_Beraternummer = 0;
  std::string Lohn_Beratername;
  std::int32_t Lohn_FormatTyp = 0;
  std::int32_t Lohn_MonatSrc = 0;
  std::uint8_t Lohn_PNrPrefix = 0;
  bool Lohn_NoRecalc = false;
  bool Lohn_AutoErrCheck = false;
  bool Lohn_LAGrouped = false;
  bool Lohn_Opt1 = false;
  bool Lohn_Opt2 = false;
  bool Lohn_Opt3 = false;
  bool Lohn_Opt4 = false;
  bool Lohn_Opt5 = false;
  std::int32_t Lohn_Param1 = 0;
  std::int32_t Lohn_Param2 = 0;
  std::int32_t Lohn_Param3 = 0;
  tObDate Lohn_Datum1;
  tObDate Lohn_Datum2;
  tObDate Lohn_Datum3;
  std::string Lohn_TParam1;
  std::string Lohn_TParam2;
  std::string Lohn_TParam3;
  bool Lohn_UseLAFilter = false;
  std::string Lohn_LAFilterLow;
  std::string Lohn_LAFilterHigh;
  bool Lohn_UseFAFilter = false;
  std::string Lohn_FAFilterLow;
  std::string Lohn_FAFilterHigh;
  std::int32_t RecordOnlyValue = 0;  // no column; copied, read by nothing

  // Interface of the BI program.
  std::string BI_FirmenNr;
  std::string BI_NiederlNr;
  std::int32_t BI_PerSrc = 0;
  std::string BI_InPath;
  std::string BI_OutPath;
  std::int32_t BI_ZKontoID = 0;
  std::int32_t BI_UKontoID = 0;
  std::int32_t BI_RUKontoID = 0;
  std::int32_t BI_DienstgangID = 0;
  std::int32_t BI_KurID = 0;

  // Add-on exports, backup and result copies.
  std::string CAP_OutPath;
  std::int32_t CAP_Days = 0;
  bool CAP_GrpKumul = false;
  std::int32_t CAP_Mode = 0;
  std::int32_t AddonSP_Days = 0;
  std::string BackupPath;
  std::string BackupAutoPath;
  bool BackupOverwrite = false;
  std::int32_t BackupGenerations = 0;
  std::string CloneErgPath;
  std::string CloneErgAutoPath;

  // Evaluation, calendars and journal.
  bool DoubleFilter = false;
  TDateTime DoubleFilterRange = 0;
  bool ReportUnknown = false;
  std::int32_t ViewTimesMode = 0;
  std::int32_t DefaultKalID = 0;
  // Read, written and kept with the other settings, but used nowhere. It
  // would be a fallback (an absence reason for business-calendar days that
  // name none, or a default school-holiday calendar), and the evaluation's
  // calendar step has none: it reads only the day's own calendar entry, so
  // using this value would change evaluated results. The column stays so
  // that a stored value survives.
  std::int32_t DefaultKalFerienID = 0;
  // Business calendar of the event entries Selfdesk shows; 0 = none.
  std::int32_t EventKalID = 0;
  bool UVerfallJN = false;
  bool UVerfallAuto = false;
  std::uint8_t UVerfallDay = 0;
  std::uint8_t UVerfallMonth = 0;
  bool UVerfallDone = false;
  std::int32_t UVerfallDoneID = 0;
  TDateTime UVerfallDoneDT = 0;
  bool JourShowCoreVio = false;
  bool JourShowFrameVio = false;
  double JourCoreVioFilter = 0;
  double JourFrameVioFilter = 0;
  std::string ImpExDataPath;
  bool ReverseZeit = false;
  bool ReverseAbw = false;
  bool ReverseAusn = false;
  bool UseTotalAccounts = false;

  // Roster planning.
  bool eplan_RestrictTime = false;
  TDateTime eplan_WorkStart = 0;
  TDateTime eplan_WorkFinish = 0;
  bool eplan_WorkDaySun = false;
  bool eplan_WorkDayMon = false;
  bool eplan_WorkDayTue = false;
  bool eplan_WorkDayWed = false;
  bool eplan_WorkDayThu = false;
  bool eplan_WorkDayFri = false;
  bool eplan_WorkDaySat = false;
  bool eplan_WorkHoliday = false;
  bool eplan_TolMinsActive = false;
  std::int32_t eplan_TolMinsStart = 0;
  std::int32_t eplan_TolMinsFinish = 0;
  bool eplan_CheckSkills = false;
  bool eplan_ForceSkills = false;
  bool eplan_CheckWrkPl = false;

  // Year close and vacation.
  bool JahrAbAbweich = false;
  std::int32_t JahrAbMode = 0;
  std::uint8_t JahrAbMonat = 0;
  TDateTime JAStartDT = 0;
  bool JahrAbKeinVerfallAustria = false;
  double UrlPerAnspr = 0;

  // Devices and document archive.
  bool FingerprintSupport = false;
  std::int32_t BackgroundMode = 0;
  bool UseCardPrinter = false;
  bool UseArchSW = false;
  std::int32_t ASW_Mode = 0;
  std::string ASW_Inox_DrvName;
  std::string ASW_Inox_ArchName;
  std::string ASW_Inox_DokArt;
  std::string ASW_Inox_Bez;
  std::string ASW_Inox_Beschr;
  std::string ASW_Inox_SStufe;
  std::string ASW_Inox_ArStat;
  std::string ASW_Inox_Zust;
  bool ASW_Inox_AutoExec = false;
  bool ASW_Inox_CreateFTC = false;
  bool ASW_Inox_RemoveWS = false;
  std::string ASWF_Inox_DokArt;
  std::string ASWF_Inox_Bez;
  std::string ASWF_Inox_Beschr;
  std::string ASWF_Inox_PNr;
  std::string ASWF_Inox_NName;
  std::string ASWF_Inox_VName;
  std::string ASWF_Inox_Abt;
  std::string ASWF_Inox_AbrKr;
  std::string ASWF_Inox_PerAb;
  std::string ASWF_Inox_SStufe;
  std::string ASWF_Inox_ArStat;
  std::string ASWF_Inox_Zust;
  std::string ASWF_Inox_Erst;
  std::string ASWF_Inox_ArDat;
  std::string ASWF_Inox_AutoExec;
  std::string ASWF_Inox_CreateFTC;
  std::string ASWF_Inox_RemoveWS;

  // Stamp of the row's last change, set by the database; never written.
  TDateTime LastChangeTime = 0;
};

// The process-wide settings of the current client (client 1 after start-up).
extern tGlobalSettings GlobalSettings;

// RecNo of the client's settings row; 0 for client 0 or when it has none.
std::int32_t GetGlobalSettingsRecNo(std::int32_t mandantRecNo, db::Database* db = nullptr);

// Reads the row into the record and then fills the 30 leave reasons from the
// main database. False (record unchanged) for RecNo 0 or a missing row.
// Database errors reach the caller.
bool ReadGlobalSettings(tGlobalSettings& settings, std::int32_t recNo, db::Database* db = nullptr);

// Client Nummer -> client RecNo -> settings RecNo -> ReadGlobalSettings.
bool ReadGlobalSettingsByMandant(tGlobalSettings& settings, std::int32_t nummer, db::Database* db = nullptr);

// Inserts a row for the client from the record; every error answers false.
bool InsertGlobalSettings(const tGlobalSettings& settings, std::int32_t mandantRecNo,
                          db::Database* db = nullptr);

}  // namespace kalvex
