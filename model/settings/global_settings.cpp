/*
 * Resets, reads and inserts the settings row of a client in tbl_Settings. Reading by client number
 * goes through two look-ups, number to client RecNo and client RecNo to settings RecNo, before
 * ReadGlobalSettings loads the row. The columns are walked by VisitGlobalSettingsColumns, with a
 * ColumnReader for reading and an InsertBuilder for writing, while Mandant is handled separately
 * on both sides. After the row, the reader also fills the leave reasons, which come from their own
 * look-up. RecNo 0 means "not found" at each step.
 */
#include "model/settings/global_settings.h"

#include "common/data/database_defaults.h"
#include "model/settings/mandant.h"
#include "model/settings/global_settings_columns.h"
#include "model/settings/settings_columns.h"
#include "model/lookups/gehtgrund_io.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

tGlobalSettings GlobalSettings;

namespace {

// Used by Clear() and again by ReadGlobalSettings when the stored name is empty.
constexpr const char* kDefaultOffPlFilename = "standard.dta";

}  // namespace

// Resets field by field instead of assigning a fresh record, so a field without a line here keeps
// its old value. Add a line for each new field.
void tGlobalSettings::Clear() {
  Mandant = 0;
  LastPerAb.Clear();
  LastPerAbBy = 0;
  LastPerAbAm = 0;
  LastJahrAb.Clear();
  LastJahrAbBy = 0;
  LastJahrAbAm = 0;
  for (tGehtgrund& g : Gehtgruende) g.Clear();

  // Walks pointers to the members, so clear() acts on the fields themselves and not on copies. The
  // flag loops further down work the same way.
  for (std::string* la : {&FehlLA, &SollLA, &LA_SollTg, &LA_Ist, &LA_Anw, &LA_AnwTg, &LA_Diff,
                          &LA_Nacht, &LA_Ueber, &LA_Pausen, &LA_UrlaubGen, &LA_UrlaubGepl,
                          &KurzarbLA}) {
    la->clear();
  }
  StdEWPlan = 0;

  Mail_NotifierActive = false;
  Mail_Server.clear();
  Mail_Port = 0;
  Mail_Absender.clear();
  Mail_Auth = false;
  Mail_User.clear();
  Mail_Password.clear();
  for (bool* opt : {&Mail_OptAbw, &Mail_OptUrlaub, &Mail_OptKrank, &Mail_OptDienst,
                    &Mail_OptPrivat, &Mail_OptAusnahme, &Mail_OptSaldoOben, &Mail_OptSaldoUnten,
                    &Mail_OptEintritt, &Mail_OptAustritt, &Mail_OptKern, &Mail_OptRahmen,
                    &Mail_OptDirVorg, &Mail_OptAbtLeiter, &Mail_OptSelbst}) {
    *opt = false;
  }

  BWare_DataPath.clear();
  BWare_ProgPath.clear();
  BWare_Autoimport = false;
  BWare_FlagOffset = 3000;
  BWare_Version = 5;
  BWare_WriteBack = false;
  BWare_ExUserNr = 0;
  BWare_DoFix = false;
  BWare_FixTime.Clear();
  BWare_FixLength.Clear();
  BWare_LohnSatzart = 83;
  BWare_UrlKat = 4;
  BWare_KrankKat = 3;
  BWare_ZeitKat = 99;
  BWare_UrlNoTrans = false;
  BWare_KrankNoTrans = false;
  BWare_ZeitNoTrans = false;
  BWare_OffPlMode = 0;
  BWare_OffPlFilename = kDefaultOffPlFilename;
  OEMRdPort1 = 0;
  OEMRdPort2 = 0;

  for (std::string* t : {&Lohn_FirmenNr, &Lohn_BewDataPath, &Lohn_StammImpPath,
                         &Lohn_FehlDataPath, &Lohn_Mandant, &Lohn_Beratername, &Lohn_TParam1,
                         &Lohn_TParam2, &Lohn_TParam3, &Lohn_LAFilterLow, &Lohn_LAFilterHigh,
                         &Lohn_FAFilterLow, &Lohn_FAFilterHigh}) {
    t->clear();
  }
  Lohn_Beraternummer = 0;
  Lohn_FormatTyp = 0;
  Lohn_MonatSrc = 0;
  Lohn_PNrPrefix = 0;
  for (bool* b : {&Lohn_NoRecalc, &Lohn_AutoErrCheck, &Lohn_LAGrouped, &Lohn_Opt1, &Lohn_Opt2,
                  &Lohn_Opt3, &Lohn_Opt4, &Lohn_Opt5, &Lohn_UseLAFilter, &Lohn_UseFAFilter}) {
    *b = false;
  }
  Lohn_Param1 = 0;
  Lohn_Param2 = 0;
  Lohn_Param3 = 0;
  Lohn_Datum1.Clear();
  Lohn_Datum2.Clear();
  Lohn_Datum3.Clear();
  RecordOnlyValue = 185;

  BI_FirmenNr.clear();
  BI_NiederlNr.clear();
  BI_PerSrc = 0;
  BI_InPath.clear();
  BI_OutPath.clear();
  BI_ZKontoID = 0;
  BI_UKontoID = 0;
  BI_RUKontoID = 0;
  BI_DienstgangID = 0;
  BI_KurID = 0;

  CAP_OutPath.clear();
  CAP_Days = 28;
  CAP_GrpKumul = true;
  CAP_Mode = 0;
  AddonSP_Days = 28;
  BackupPath.clear();
  BackupAutoPath.clear();
  BackupOverwrite = false;
  BackupGenerations = 0;
  CloneErgPath.clear();
  CloneErgAutoPath.clear();

  DoubleFilter = false;
  // Two minutes, as a time value.
  DoubleFilterRange = EncodeTime(0, 2, 0, 0);
  ReportUnknown = false;
  ViewTimesMode = 0;
  DefaultKalID = 0;
  DefaultKalFerienID = 0;
  EventKalID = 0;
  UVerfallJN = false;
  UVerfallAuto = false;
  UVerfallDay = 0;
  UVerfallMonth = 0;
  UVerfallDone = false;
  UVerfallDoneID = 0;
  // One second past midnight on 1 January 1990, a date and a time of day added into one value.
  // JAStartDT below starts with the same moment.
  UVerfallDoneDT = EncodeDate(1990, 1, 1) + EncodeTime(0, 0, 1, 0);
  JourShowCoreVio = false;
  JourShowFrameVio = false;
  JourCoreVioFilter = 0.08;
  JourFrameVioFilter = 0.5;
  ImpExDataPath.clear();
  ReverseZeit = false;
  ReverseAbw = false;
  ReverseAusn = false;
  UseTotalAccounts = false;

  eplan_RestrictTime = false;
  eplan_WorkStart = 0;
  // The last millisecond of the day. Together with a start of 0 the default working time spans the
  // whole day.
  eplan_WorkFinish = EncodeTime(23, 59, 59, 999);
  eplan_WorkDaySun = false;
  eplan_WorkDayMon = true;
  eplan_WorkDayTue = true;
  eplan_WorkDayWed = true;
  eplan_WorkDayThu = true;
  eplan_WorkDayFri = true;
  eplan_WorkDaySat = false;
  eplan_WorkHoliday = false;
  eplan_TolMinsActive = false;
  eplan_TolMinsStart = 0;
  eplan_TolMinsFinish = 0;
  eplan_CheckSkills = false;
  eplan_ForceSkills = false;
  eplan_CheckWrkPl = false;

  JahrAbAbweich = false;
  JahrAbMode = 0;
  JahrAbMonat = 1;
  JAStartDT = EncodeDate(1990, 1, 1) + EncodeTime(0, 0, 1, 0);
  JahrAbKeinVerfallAustria = true;
  UrlPerAnspr = 0;

  FingerprintSupport = false;
  BackgroundMode = 0;
  UseCardPrinter = false;
  UseArchSW = false;
  ASW_Mode = 0;
  ASW_Inox_DrvName = "Inoxision ARCHIVE Color";
  ASW_Inox_ArchName = "Adpt_KalvexDemo";
  ASW_Inox_DokArt = "PZE-Personalakte";
  ASW_Inox_Bez = "PZE-Periodenabschluss";
  ASW_Inox_Beschr = "PZE-Abschluss";
  ASW_Inox_SStufe = "Normal";
  ASW_Inox_ArStat = "Offen";
  ASW_Inox_Zust = "Lohnbüro";
  ASW_Inox_AutoExec = true;
  ASW_Inox_CreateFTC = false;
  ASW_Inox_RemoveWS = false;
  // These texts pair by suffix with the ASW_Inox_ values above, such as ASWF_Inox_DokArt with
  // ASW_Inox_DokArt. Some, like ASWF_Inox_PNr, have no such partner among the defaults.
  ASWF_Inox_DokArt = "PZEArchiv.Dokumentenart";
  ASWF_Inox_Bez = "PZEArchiv.Bezeichnung";
  ASWF_Inox_Beschr = "PZEArchiv.Beschreibung";
  ASWF_Inox_PNr = "PZEArchiv.Personalnr";
  ASWF_Inox_NName = "PZEArchiv.Name";
  ASWF_Inox_VName = "PZEArchiv.Vorname";
  ASWF_Inox_Abt = "PZEArchiv.Abteilung";
  ASWF_Inox_AbrKr = "PZEArchiv.Abrechnungskreis";
  ASWF_Inox_PerAb = "PZEArchiv.Periodenabschluss";
  ASWF_Inox_SStufe = "PZEArchiv.Sicherheitsstufe#";
  ASWF_Inox_ArStat = "PZEArchiv.Archivstatus#";
  ASWF_Inox_Zust = "PZEArchiv.Zuständig#";
  ASWF_Inox_Erst = "PZEArchiv.Ersteller";
  ASWF_Inox_ArDat = "PZEArchiv.Archivierungsdatum";
  ASWF_Inox_AutoExec = "AutoExecute";
  ASWF_Inox_CreateFTC = "CreateFullTextChecked";
  ASWF_Inox_RemoveWS = "RemoveWhiteSpace";

  LastChangeTime = 0;
}

// Expects the client's RecNo; a client number must go through GetMandantRecNoByNummer first, as
// ReadGlobalSettingsByMandant does.
std::int32_t GetGlobalSettingsRecNo(std::int32_t mandantRecNo, db::Database* db) {
  if (mandantRecNo == 0) return 0;
  db::Query q(MainDatabaseOr(db));
  q.Add("SELECT RecNo,Mandant FROM tbl_Settings");
  q.Add(" WHERE Mandant = :Mandant");
  q.ParamByName("Mandant") = mandantRecNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadGlobalSettings(tGlobalSettings& settings, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(MainDatabaseOr(db));
  q.Add("SELECT * FROM tbl_Settings");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  // Leaves before the first assignment, so a missing row does not change the record.
  if (q.IsEmpty()) return false;

  ColumnReader reader(q);
  reader.Int("Mandant", settings.Mandant);
  VisitGlobalSettingsColumns(settings, reader);
  // An empty name in the row is replaced in the record only; the table is not written.
  if (settings.BWare_OffPlFilename.empty()) settings.BWare_OffPlFilename = kDefaultOffPlFilename;
  // Has to be fetched before the query is closed on the next line.
  settings.LastChangeTime = q.AsDateTime("LastChangeTime");
  q.Close();

  // The leave reasons always come from the main database (or its cache),
  // whatever database the row was read from.
  for (int i = 0; i < kGehtgrundCount; ++i) {
    // The loop index is the reason's number, so slot 3 holds reason 3. The cast to a byte requires
    // kGehtgrundCount to stay at 256 or below.
    const std::int32_t gehtgrundRecNo = GetGehtgrundRecNoByNummer(static_cast<std::uint8_t>(i));
    tGehtgrund& g = settings.Gehtgruende[static_cast<std::size_t>(i)];
    // Needed because a reason that is not found is not read: its slot would otherwise keep the
    // content of an earlier load. Such a slot ends up cleared, with only its number set.
    g.Clear();
    g.Nummer = i;
    if (gehtgrundRecNo != 0) ReadGehtgrund(g, gehtgrundRecNo);
  }
  return true;
}

// Hands db to each step, so client, settings RecNo and row are looked up in the same database.
// Database errors are not caught here, unlike in the insert.
bool ReadGlobalSettingsByMandant(tGlobalSettings& settings, std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return false;
  const std::int32_t mandantRecNo = GetMandantRecNoByNummer(nummer, db);
  if (mandantRecNo == 0) return false;
  const std::int32_t recNo = GetGlobalSettingsRecNo(mandantRecNo, db);
  if (recNo == 0) return false;
  return ReadGlobalSettings(settings, recNo, db);
}

bool InsertGlobalSettings(const tGlobalSettings& settings, std::int32_t mandantRecNo,
                          db::Database* db) {
  if (mandantRecNo == 0) return false;
  try {
    InsertBuilder insert;
    // Writes the client given by the argument; settings.Mandant is not used, so one record can
    // serve as the template for several clients.
    insert.Int("Mandant", mandantRecNo);
    VisitGlobalSettingsColumns(settings, insert);
    // Created inside the try block, so an error while setting up the query also ends in false.
    db::Query q(MainDatabaseOr(db));
    insert.BuildInsert(q, "tbl_settings");
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // Seeding reads false as not written and goes on; the cleared record stays in use.
    LogFailureByResult("InsertGlobalSettings", e);
    return false;
  }
}

}  // namespace kalvex
