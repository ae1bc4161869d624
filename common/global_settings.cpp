/*
 * Moves one client's settings between a tGlobalSettings object and its row in tbl_settings, and
 * puts an object into its starting state. One column list, VisitColumns, serves both directions:
 * ReadGlobalSettings runs it with a ColumnReader, InsertGlobalSettings with an InsertBuilder.
 * Reading by client number goes through two lookups, from the number to the client's RecNo and
 * from there to the settings RecNo. RecNo 0 stands for "not found" throughout and ends the chain
 * with false. The leave reasons are no columns of this row and are filled in after it from their
 * own table.
 */
#include "common/global_settings.h"

#include "common/database_defaults.h"
#include "common/mandant.h"
#include "common/settings_columns.h"
#include "model/gehtgrund_io.h"
#include "platform/db/query.h"

namespace kalvex {

// One object for the whole process, with no lock here. The functions below work on the object they
// are handed and never touch this one by themselves.
tGlobalSettings GlobalSettings;

namespace {

// Every column of tbl_settings that has a field, in the table's order (the
// year-close columns as the insert lists them). Mandant is left to the caller:
// the reader copies it, the insert takes the client argument.
template <class S, class W>
void VisitColumns(S& s, W& w) {
  // S is deduced as tGlobalSettings for the reader and as const tGlobalSettings for the insert, so
  // the same line assigns the field in one case and only reads it in the other. A column added
  // here is read and inserted from then on, so it must exist in the table; its starting value has
  // to be added to Clear separately. A method that one of the two visitors lacks shows up as a
  // compile error.
  w.ObDate("LastPerAbVon", s.LastPerAb.From);
  w.ObDate("LastPerAbBis", s.LastPerAb.To);
  w.DateTime("LastPerAbAm", s.LastPerAbAm);
  w.Int("LastPerAbBy", s.LastPerAbBy);
  w.ObDate("LastJahrAb", s.LastJahrAb);
  w.DateTime("LastJahrAbAm", s.LastJahrAbAm);
  w.Int("LastJahrAbBy", s.LastJahrAbBy);
  w.WageType("FehlLA", s.FehlLA);
  w.WageType("SollLA", s.SollLA);
  // The string names the column and the second argument the field, so their spelling may differ,
  // as here in the case of one letter. Renaming a field is harmless; changing the string changes
  // the SQL.
  w.WageType("KurzArbLA", s.KurzarbLA);
  w.WeekRule("StdEWPlan", s.StdEWPlan);
  w.Bool("Mail_NotifierActive", s.Mail_NotifierActive);
  w.Text("Mail_Server", s.Mail_Server, 80);
  w.Unsigned("Mail_Port", s.Mail_Port);
  w.Text("Mail_Absender", s.Mail_Absender, 80);
  w.Bool("Mail_Auth", s.Mail_Auth);
  w.Text("Mail_User", s.Mail_User, 50);
  w.Text("Mail_Password", s.Mail_Password, 50);
  w.Bool("Mail_OptAbw", s.Mail_OptAbw);
  w.Bool("Mail_OptUrlaub", s.Mail_OptUrlaub);
  w.Bool("Mail_OptKrank", s.Mail_OptKrank);
  w.Bool("Mail_OptDienst", s.Mail_OptDienst);
  w.Bool("Mail_OptPrivat", s.Mail_OptPrivat);
  w.Bool("Mail_OptAusnahme", s.Mail_OptAusnahme);
  w.Bool("Mail_OptSaldoOben", s.Mail_OptSaldoOben);
  w.Bool("Mail_OptSaldoUnten", s.Mail_OptSaldoUnten);
  w.Bool("Mail_OptEintritt", s.Mail_OptEintritt);
  w.Bool("Mail_OptAustritt", s.Mail_OptAustritt);
  w.Bool("Mail_OptKern", s.Mail_OptKern);
  w.Bool("Mail_OptRahmen", s.Mail_OptRahmen);
  w.Bool("Mail_OptDirVorg", s.Mail_OptDirVorg);
  w.Bool("Mail_OptAbtLeiter", s.Mail_OptAbtLeiter);
  w.Bool("Mail_OptSelbst", s.Mail_OptSelbst);
  w.Text("BWare_DataPath", s.BWare_DataPath, 255);
  w.Text("BWare_ProgPath", s.BWare_ProgPath, 255);
  w.Bool("BWare_Autoimport", s.BWare_Autoimport);
  w.Int("BWare_FlagOffset", s.BWare_FlagOffset);
  w.Unsigned("BWare_Version", s.BWare_Version);
  w.Bool("BWare_WriteBack", s.BWare_WriteBack);
  w.Int("BWare_ExUserNr", s.BWare_ExUserNr);
  w.Bool("BWare_DoFix", s.BWare_DoFix);
  w.ObTime("BWare_FixTime", s.BWare_FixTime);
  w.ObTime("BWare_FixLength", s.BWare_FixLength);
  w.Unsigned("BWare_LohnSatzart", s.BWare_LohnSatzart);
  w.Int("BWare_UrlKat", s.BWare_UrlKat);
  w.Int("BWare_KrankKat", s.BWare_KrankKat);
  w.Int("BWare_ZeitKat", s.BWare_ZeitKat);
  w.Bool("BWare_UrlNoTrans", s.BWare_UrlNoTrans);
  w.Bool("BWare_KrankNoTrans", s.BWare_KrankNoTrans);
  w.Bool("BWare_ZeitNoTrans", s.BWare_ZeitNoTrans);
  w.Int("BWare_OffPlMode", s.BWare_OffPlMode);
  w.Text("BWare_OffPlFilename", s.BWare_OffPlFilename, 255);
  w.Int("OEMRdPort1", s.OEMRdPort1);
  w.Int("OEMRdPort2", s.OEMRdPort2);
  w.Text("Lohn_FirmenNr", s.Lohn_FirmenNr, 20);
  w.Text("Lohn_BewDataPath", s.Lohn_BewDataPath, 255);
  w.Text("Lohn_StammImpPath", s.Lohn_StammImpPath, 255);
  w.Text("Lohn_FehlDataPath", s.Lohn_FehlDataPath, 255);
  w.Text("Lohn_Mandant", s.Lohn_Mandant, 50);
  w.Int("Lohn_Beraternummer", s.Lohn_Beraternummer);
  w.Text("Lohn_Beratername", s.Lohn_Beratername, 50);
  w.Int("Lohn_FormatTyp", s.Lohn_FormatTyp);
  w.Int("Lohn_MonatSrc", s.Lohn_MonatSrc);
  w.Unsigned("Lohn_PNrPrefix", s.Lohn_PNrPrefix);
  w.Bool("Lohn_NoRecalc", s.Lohn_NoRecalc);
  w.Bool("Lohn_AutoErrCheck", s.Lohn_AutoErrCheck);
  w.Bool("Lohn_LAGrouped", s.Lohn_LAGrouped);
  w.Bool("Lohn_Opt1", s.Lohn_Opt1);
  w.Bool("Lohn_Opt2", s.Lohn_Opt2);
  w.Bool("Lohn_Opt3", s.Lohn_Opt3);
  w.Bool("Lohn_Opt4", s.Lohn_Opt4);
  w.Bool("Lohn_Opt5", s.Lohn_Opt5);
  w.Int("Lohn_Param1", s.Lohn_Param1);
  w.Int("Lohn_Param2", s.Lohn_Param2);
  w.Int("Lohn_Param3", s.Lohn_Param3);
  w.ObDate("Lohn_Datum1", s.Lohn_Datum1);
  w.ObDate("Lohn_Datum2", s.Lohn_Datum2);
  w.ObDate("Lohn_Datum3", s.Lohn_Datum3);
  w.Text("Lohn_TParam1", s.Lohn_TParam1, 50);
  w.Text("Lohn_TParam2", s.Lohn_TParam2, 50);
  w.Text("Lohn_TParam3", s.Lohn_TParam3, 50);
  w.Bool("Lohn_UseLAFilter", s.Lohn_UseLAFilter);
  w.Text("Lohn_LAFilterLow", s.Lohn_LAFilterLow, 10);
  w.Text("Lohn_LAFilterHigh", s.Lohn_LAFilterHigh, 10);
  w.Bool("Lohn_UseFAFilter", s.Lohn_UseFAFilter);
  w.Text("Lohn_FAFilterLow", s.Lohn_FAFilterLow, 20);
  w.Text("Lohn_FAFilterHigh", s.Lohn_FAFilterHigh, 20);
  w.WageType("LA_Anw", s.LA_Anw);
  w.WageType("LA_AnwTg", s.LA_AnwTg);
  w.WageType("LA_SollTg", s.LA_SollTg);
  w.WageType("LA_Ist", s.LA_Ist);
  w.WageType("LA_Diff", s.LA_Diff);
  w.WageType("LA_Nacht", s.LA_Nacht);
  w.WageType("LA_Ueber", s.LA_Ueber);
  w.WageType("LA_Pausen", s.LA_Pausen);
  w.WageType("LA_UrlaubGen", s.LA_UrlaubGen);
  w.WageType("LA_UrlaubGepl", s.LA_UrlaubGepl);
  w.Text("BI_FirmenNr", s.BI_FirmenNr, 20);
  w.Text("BI_NiederlNr", s.BI_NiederlNr, 20);
  w.Int("BI_PerSrc", s.BI_PerSrc);
  w.Text("BI_InPath", s.BI_InPath, 255);
  w.Text("BI_OutPath", s.BI_OutPath, 255);
  w.Int("BI_ZKontoID", s.BI_ZKontoID);
  w.Int("BI_UKontoID", s.BI_UKontoID);
  w.Int("BI_RUKontoID", s.BI_RUKontoID);
  w.Int("BI_DienstgangID", s.BI_DienstgangID);
  w.Int("BI_KurID", s.BI_KurID);
  w.Text("CAP_OutPath", s.CAP_OutPath, 255);
  w.Int("CAP_Days", s.CAP_Days);
  w.Bool("CAP_GrpKumul", s.CAP_GrpKumul);
  w.Int("CAP_Mode", s.CAP_Mode);
  w.Int("AddonSP_Days", s.AddonSP_Days);
  w.Text("BackupPath", s.BackupPath, 255);
  w.Text("BackupAutoPath", s.BackupAutoPath, 255);
  w.Bool("BackupOverwrite", s.BackupOverwrite);
  w.Int("BackupGenerations", s.BackupGenerations);
  w.Text("CloneErgPath", s.CloneErgPath, 255);
  w.Text("CloneErgAutoPath", s.CloneErgAutoPath, 255);
  w.Bool("DoubleFilter", s.DoubleFilter);
  w.Time("DoubleFilterRange", s.DoubleFilterRange);
  w.Bool("ReportUnknown", s.ReportUnknown);
  w.Int("ViewTimesMode", s.ViewTimesMode);
  w.Bool("JourShowCoreVio", s.JourShowCoreVio);
  w.Bool("JourShowFrameVio", s.JourShowFrameVio);
  w.Double("JourCoreVioFilter", s.JourCoreVioFilter);
  w.Double("JourFrameVioFilter", s.JourFrameVioFilter);
  w.Text("ImpExDataPath", s.ImpExDataPath, 255);
  w.Int("DefaultKalID", s.DefaultKalID);
  w.Int("DefaultKalFerienID", s.DefaultKalFerienID);
  w.Int("EventKalID", s.EventKalID);
  w.Bool("UVerfallJN", s.UVerfallJN);
  w.Bool("UVerfallAuto", s.UVerfallAuto);
  w.Unsigned("UVerfallDay", s.UVerfallDay);
  w.Unsigned("UVerfallMonth", s.UVerfallMonth);
  w.Bool("UVerfallDone", s.UVerfallDone);
  w.Int("UVerfallDoneID", s.UVerfallDoneID);
  w.DateTime("UVerfallDoneDT", s.UVerfallDoneDT);
  w.Bool("ReverseZeit", s.ReverseZeit);
  w.Bool("ReverseAbw", s.ReverseAbw);
  w.Bool("ReverseAusn", s.ReverseAusn);
  w.Bool("UseTotalAccounts", s.UseTotalAccounts);
  w.Bool("eplan_RestrictTime", s.eplan_RestrictTime);
  w.Time("eplan_WorkStart", s.eplan_WorkStart);
  w.Time("eplan_WorkFinish", s.eplan_WorkFinish);
  w.Bool("eplan_WorkDaySun", s.eplan_WorkDaySun);
  w.Bool("eplan_WorkDayMon", s.eplan_WorkDayMon);
  w.Bool("eplan_WorkDayTue", s.eplan_WorkDayTue);
  w.Bool("eplan_WorkDayWed", s.eplan_WorkDayWed);
  w.Bool("eplan_WorkDayThu", s.eplan_WorkDayThu);
  w.Bool("eplan_WorkDayFri", s.eplan_WorkDayFri);
  w.Bool("eplan_WorkDaySat", s.eplan_WorkDaySat);
  w.Bool("eplan_WorkHoliday", s.eplan_WorkHoliday);
  w.Bool("eplan_TolMinsActive", s.eplan_TolMinsActive);
  w.Int("eplan_TolMinsStart", s.eplan_TolMinsStart);
  w.Int("eplan_TolMinsFinish", s.eplan_TolMinsFinish);
  w.Bool("eplan_CheckSkills", s.eplan_CheckSkills);
  w.Bool("eplan_ForceSkills", s.eplan_ForceSkills);
  w.Bool("eplan_CheckWrkPl", s.eplan_CheckWrkPl);
  w.Bool("JahrAbAbweich", s.JahrAbAbweich);
  w.Int("JahrAbMode", s.JahrAbMode);
  w.Unsigned("JahrAbMonat", s.JahrAbMonat);
  w.Bool("JahrAbKeinVerfallAustria", s.JahrAbKeinVerfallAustria);
  w.DateTime("JAStartDT", s.JAStartDT);
  w.Double("UrlPerAnspr", s.UrlPerAnspr);
  w.Bool("FingerprintSupport", s.FingerprintSupport);
  w.Int("BackgroundMode", s.BackgroundMode);
  w.Bool("UseCardPrinter", s.UseCardPrinter);
  w.Bool("UseArchSW", s.UseArchSW);
  w.Int("ASW_Mode", s.ASW_Mode);
  w.Text("ASW_Inox_DrvName", s.ASW_Inox_DrvName, 60);
  w.Text("ASW_Inox_ArchName", s.ASW_Inox_ArchName, 60);
  w.Text("ASW_Inox_DokArt", s.ASW_Inox_DokArt, 60);
  w.Text("ASW_Inox_Bez", s.ASW_Inox_Bez, 60);
  w.Text("ASW_Inox_Beschr", s.ASW_Inox_Beschr, 60);
  w.Text("ASW_Inox_SStufe", s.ASW_Inox_SStufe, 60);
  w.Text("ASW_Inox_ArStat", s.ASW_Inox_ArStat, 60);
  w.Text("ASW_Inox_Zust", s.ASW_Inox_Zust, 60);
  w.Bool("ASW_Inox_AutoExec", s.ASW_Inox_AutoExec);
  w.Bool("ASW_Inox_CreateFTC", s.ASW_Inox_CreateFTC);
  w.Bool("ASW_Inox_RemoveWS", s.ASW_Inox_RemoveWS);
  w.Text("ASWF_Inox_DokArt", s.ASWF_Inox_DokArt, 30);
  w.Text("ASWF_Inox_Bez", s.ASWF_Inox_Bez, 30);
  w.Text("ASWF_Inox_Beschr", s.ASWF_Inox_Beschr, 30);
  w.Text("ASWF_Inox_PNr", s.ASWF_Inox_PNr, 30);
  w.Text("ASWF_Inox_NName", s.ASWF_Inox_NName, 30);
  w.Text("ASWF_Inox_VName", s.ASWF_Inox_VName, 30);
  w.Text("ASWF_Inox_Abt", s.ASWF_Inox_Abt, 30);
  w.Text("ASWF_Inox_AbrKr", s.ASWF_Inox_AbrKr, 30);
  w.Text("ASWF_Inox_PerAb", s.ASWF_Inox_PerAb, 30);
  w.Text("ASWF_Inox_SStufe", s.ASWF_Inox_SStufe, 30);
  w.Text("ASWF_Inox_ArStat", s.ASWF_Inox_ArStat, 30);
  w.Text("ASWF_Inox_Zust", s.ASWF_Inox_Zust, 30);
  w.Text("ASWF_Inox_Erst", s.ASWF_Inox_Erst, 30);
  w.Text("ASWF_Inox_ArDat", s.ASWF_Inox_ArDat, 30);
  // Text, although the ASW_ column with the same ending is a Bool: ASW_Inox_AutoExec holds true or
  // false, this one a name such as "AutoExecute". The same goes for the two columns that follow.
  w.Text("ASWF_Inox_AutoExec", s.ASWF_Inox_AutoExec, 30);
  w.Text("ASWF_Inox_CreateFTC", s.ASWF_Inox_CreateFTC, 30);
  w.Text("ASWF_Inox_RemoveWS", s.ASWF_Inox_RemoveWS, 30);
}

// Shared by Clear and ReadGlobalSettings, so a cleared object and a row with an empty file name
// end up with the same name.
constexpr const char* kDefaultOffPlFilename = "standard.dta";

}  // namespace

// Sets each field that VisitColumns lists, plus the four it does not: Mandant, Gehtgruende,
// RecordOnlyValue and LastChangeTime. Cleared does not mean zero: BWare_Version becomes 5 and
// CAP_GrpKumul true, so zeroing the fields instead would give other settings. ReadGlobalSettings
// does not call this, so a field without a column keeps its old value across a read.
void tGlobalSettings::Clear() {
  Mandant = 0;
  LastPerAb.Clear();
  LastPerAbBy = 0;
  LastPerAbAm = 0;
  LastJahrAb.Clear();
  LastJahrAbBy = 0;
  LastJahrAbAm = 0;
  // The entries get no number of their own here; ReadGlobalSettings sets Nummer to the array
  // index.
  for (tGehtgrund& g : Gehtgruende) g.Clear();

  // The wage types are kept as text, so none is the empty string and not 0. A new wage type field
  // has to join this list, or it keeps its old value when the object is reused.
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
  // Pointers, so that the loop writes to the members themselves; a list of plain bool values would
  // only change copies.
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
  // Not in VisitColumns, so an insert leaves it out and a read does not change it. An object that
  // is only read and never cleared does not get this value from here.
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
  // Two minutes, as hours, minutes, seconds and milliseconds. The range is set although the filter
  // itself starts switched off.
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
  // A cleared object carries 1 January 1990, 00:00:01, here and in JAStartDT, while LastPerAbAm
  // and LastJahrAbAm are 0. A comparison with 0 therefore does not recognise this one as unset.
  // Date and time can be added because the day is the whole part of a TDateTime and the time its
  // fraction.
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
  // The last millisecond of the day. Together with the start of 0 the window covers 00:00 to
  // 23:59:59.999; a full 24 hours would be 1.0, which already belongs to the next day.
  eplan_WorkFinish = EncodeTime(23, 59, 59, 999);
  // The starting week is Monday to Friday. Holidays have a flag of their own, independent of the
  // weekday flags.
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
  // Starts at 1, a real month, whereas UVerfallDay and UVerfallMonth start at 0, which is no
  // calendar date.
  JahrAbMonat = 1;
  JAStartDT = EncodeDate(1990, 1, 1) + EncodeTime(0, 0, 1, 0);
  JahrAbKeinVerfallAustria = true;
  UrlPerAnspr = 0;

  FingerprintSupport = false;
  BackgroundMode = 0;
  UseCardPrinter = false;
  UseArchSW = false;
  ASW_Mode = 0;
  // These texts are starting values only: they reach the table when a cleared object is inserted,
  // and a later read replaces them with what the row holds.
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
  // Names, where the ASW_ fields above hold the values: ASW_Inox_SStufe is "Normal" and
  // ASWF_Inox_SStufe is "PZEArchiv.Sicherheitsstufe#". The prefix and the # at the end of three of
  // them are part of the stored text.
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

// Finds the settings row by the client's RecNo, not by the client number users see;
// ReadGlobalSettingsByMandant translates that first. Gives 0 when the client has no row, but
// throws DbError when no database is set.
std::int32_t GetGlobalSettingsRecNo(std::int32_t mandantRecNo, db::Database* db) {
  // Answered before MainDatabaseOr is called, so RecNo 0 gives 0 even with no database connected.
  if (mandantRecNo == 0) return 0;
  db::Query q(MainDatabaseOr(db));
  // The unquoted name matches tbl_settings in any case: PostgreSQL folds it to lower case and
  // SQLite ignores case.
  q.Add("SELECT RecNo,Mandant FROM tbl_Settings");
  q.Add(" WHERE Mandant = :Mandant");
  q.ParamByName("Mandant") = mandantRecNo;
  q.Open();
  // Relies on one row per client. There is no ORDER BY, so with two rows the database decides
  // which one comes first.
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

// On false the object is untouched, since both tests come before the first assignment. An
// exception on the way can leave it partly filled.
bool ReadGlobalSettings(tGlobalSettings& settings, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(MainDatabaseOr(db));
  q.Add("SELECT * FROM tbl_Settings");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;

  ColumnReader reader(q);
  // Read outside VisitColumns because the insert must not take this value from the object.
  reader.Int("Mandant", settings.Mandant);
  VisitColumns(settings, reader);
  // The object then differs from its row: inserting it for another client writes "standard.dta"
  // and not the empty name.
  if (settings.BWare_OffPlFilename.empty()) settings.BWare_OffPlFilename = kDefaultOffPlFilename;
  // Kept out of VisitColumns as well, so an insert does not copy the source row's change time into
  // the new row.
  settings.LastChangeTime = q.AsDateTime("LastChangeTime");
  // The reader works on this query, so a further column has to be fetched above this line.
  q.Close();

  // The leave reasons always come from the main database (or its cache),
  // whatever database the row was read from.
  for (int i = 0; i < kGehtgrundCount; ++i) {
    // The index is the number looked up: slot 3 holds the leave reason with number 3. The caller's
    // db is deliberately not passed on. The cast keeps the number intact only while
    // kGehtgrundCount is at most 256.
    const std::int32_t gehtgrundRecNo = GetGehtgrundRecNoByNummer(static_cast<std::uint8_t>(i));
    tGehtgrund& g = settings.Gehtgruende[static_cast<std::size_t>(i)];
    g.Clear();
    // Set after Clear and before the lookup result is used, so a number without a record still
    // leaves a slot that knows its number, with its other fields cleared.
    g.Nummer = i;
    if (gehtgrundRecNo != 0) ReadGehtgrund(g, gehtgrundRecNo);
  }
  return true;
}

// Client number 7 may lead to client RecNo 42 and that to settings RecNo 15, whose row is then
// read. The same db goes into all three steps, because a RecNo means nothing in another database.
// False does not tell which step found nothing.
bool ReadGlobalSettingsByMandant(tGlobalSettings& settings, std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return false;
  const std::int32_t mandantRecNo = GetMandantRecNoByNummer(nummer, db);
  if (mandantRecNo == 0) return false;
  const std::int32_t recNo = GetGlobalSettingsRecNo(mandantRecNo, db);
  if (recNo == 0) return false;
  return ReadGlobalSettings(settings, recNo, db);
}

// Adds a row without looking for an existing one; a caller that wants one row per client checks
// with GetGlobalSettingsRecNo first. The leave reasons and the new row's RecNo are not part of the
// insert.
bool InsertGlobalSettings(const tGlobalSettings& settings, std::int32_t mandantRecNo,
                          db::Database* db) {
  if (mandantRecNo == 0) return false;
  try {
    InsertBuilder insert;
    // The argument decides, not settings.Mandant: an object read for client RecNo 12 and inserted
    // with 30 gives client 30 a copy of those settings.
    insert.Int("Mandant", mandantRecNo);
    VisitColumns(settings, insert);
    // Inside the try, so a missing database gives false here, whereas the read functions let that
    // DbError through.
    db::Query q(MainDatabaseOr(db));
    insert.BuildInsert(q, "tbl_settings");
    q.ExecSQL();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kalvex
