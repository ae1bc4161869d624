// The columns of the settings bde record, listed once for reader, insert and
// tests (see settings_columns.h for the walkers).
#pragma once

#include "model/settings/settings_bde.h"

namespace kalvex {

// Every settings column of tbl_settings_bde in the table's order; Mandant is
// left to the caller.
template <class S, class W>
void VisitSettingsBDEColumns(S& s, W& w) {
  // With a ColumnReader each call fills the field from the column; with an InsertBuilder, where
  // the record is const, it collects the field's value under the column's name. A column added
  // here therefore takes part in both directions at once. The last number of a Text call is the
  // column's length: the insert cuts to it, while the reader ignores it and cuts to its own
  // default field length.
  w.Text("ProjectImportPath", s.ProjectImportPath, 255);
  w.Int("ProjectImportType", s.ProjectImportType);
  w.Bool("ProjectImportArchive", s.ProjectImportArchive);
  w.Text("ProjectImportArchPath", s.ProjectImportArchPath, 255);
  w.Int("ProjectImportDefStatus", s.ProjectImportDefStatus);
  w.Bool("ProjectImportMultiple", s.ProjectImportMultiple);
  w.Text("ProjectExportPath", s.ProjectExportPath, 255);
  w.Int("ProjectExportType", s.ProjectExportType);
  // The order differs from the order of the fields in the record. That does no harm, because the
  // reader fetches by name and the insert writes its column and parameter lists in the same order.
  w.Text("DataImport1Path", s.DataImport1Path, 255);
  w.Int("DataImport1Type", s.DataImport1Type);
  w.Int("DataImport1CSet", s.DataImport1CSet);
  w.Text("DataImport2Path", s.DataImport2Path, 255);
  w.Int("DataImport2Type", s.DataImport2Type);
  w.Int("DataImport2CSet", s.DataImport2CSet);
  w.Text("DataExport1Path", s.DataExport1Path, 255);
  w.Int("DataExport1Type", s.DataExport1Type);
  w.Text("DataExport2Path", s.DataExport2Path, 255);
  w.Int("DataExport2Type", s.DataExport2Type);
  w.Text("ZeitenExportPath", s.ZeitenExportPath, 255);
  w.Bool("ForceIdentify", s.ForceIdentify);
  w.Bool("NotManual", s.NotManual);
  w.Bool("NotClient", s.NotClient);
  w.Bool("Autostart", s.Autostart);
  w.Bool("PrintPrefix", s.PrintPrefix);
  w.Bool("DefAutoContinue", s.DefAutoContinue);
  w.Bool("ChkAutoContinue", s.ChkAutoContinue);
  // The field is a std::uint8_t, which cannot bind to the std::int32_t reference of the reader's
  // Int. Unsigned widens it to 64 bits for the insert and narrows it again on reading, so a column
  // value of 257 would arrive as 1.
  w.Unsigned("DefErfTiefe", s.DefErfTiefe);
  w.Bool("DefErfStueck", s.DefErfStueck);
  w.Bool("DefMehrMasch", s.DefMehrMasch);
  w.Bool("DefGenStamm", s.DefGenStamm);
  w.Bool("DefBDEPermit", s.DefBDEPermit);
  w.Bool("LowestOnly", s.LowestOnly);
  w.Bool("OneLevelOnly", s.OneLevelOnly);
  w.Bool("MehrMasch", s.MehrMasch);
  w.Bool("GenStamm", s.GenStamm);
  // The names are written out because the walkers take a plain column name. Entry i must name
  // column i + 1, so entry 0 is ImportLevel1 and entry 9 is ImportLevel10; a swapped pair would
  // exchange two levels without any error.
  static const char* const kImportLevel[10] = {
      "ImportLevel1", "ImportLevel2", "ImportLevel3", "ImportLevel4", "ImportLevel5",
      "ImportLevel6", "ImportLevel7", "ImportLevel8", "ImportLevel9", "ImportLevel10"};
  // Only Level has a column; Spare keeps the false it gets from Clear when a row is read.
  for (int i = 0; i < 10; ++i) w.Int(kImportLevel[i], s.ImportLevel[i].Level);
  w.Bool("ExportAtBegin", s.ExportAtBegin);
  w.Bool("ExportAtEnd", s.ExportAtEnd);
  w.Bool("BWAutoImp", s.BWAutoImp);
  w.Bool("BWImpAutoClean", s.BWImpAutoClean);
  w.Int("BWMitDest", s.BWMitDest);
  w.Int("BWRuestDest", s.BWRuestDest);
  w.Int("BWRessDest", s.BWRessDest);
  w.Bool("BWMitDestEarly", s.BWMitDestEarly);
  w.Bool("BWRuestDestEarly", s.BWRuestDestEarly);
  w.Bool("BWRessDestEarly", s.BWRessDestEarly);
  w.Int("BWInterface", s.BWInterface);
  w.Text("BWProgPath", s.BWProgPath, 255);
  w.Int("PPSBeginMode", s.PPSBeginMode);
  w.Int("PPSEndMode", s.PPSEndMode);
  w.Int("PPSProjDelMode", s.PPSProjDelMode);
  w.Bool("PPSRepWaste", s.PPSRepWaste);
  w.Bool("PPSNoZeroQty", s.PPSNoZeroQty);
  w.Int("BWfzMode", s.BWfzMode);
  w.Bool("PPSAlwaysQty", s.PPSAlwaysQty);
  w.Int("BWExUserNr", s.BWExUserNr);
  w.Bool("PPSExUseMeta", s.PPSExUseMeta);
  w.Bool("PPSExExpanded", s.PPSExExpanded);
  w.Bool("PPSExUsePrepPath", s.PPSExUsePrepPath);
  w.Text("PPSExPrepPath", s.PPSExPrepPath, 255);
  w.Bool("PPSMultiJobSideImport", s.PPSMultiJobSideImport);
  w.Text("PPSMultiJobImportPath", s.PPSMultiJobImportPath, 255);
  w.Bool("PPSMultiJobDoArchive", s.PPSMultiJobDoArchive);
  w.Text("PPSMultiJobArchivePath", s.PPSMultiJobArchivePath, 255);
  w.Bool("PPSMultiJobUseSeq", s.PPSMultiJobUseSeq);
  w.Bool("PPSMultiJobUseKeys", s.PPSMultiJobUseKeys);
  w.Bool("PPSMJKeysNumerical", s.PPSMJKeysNumerical);
  static const char* const kMJKey[10] = {"PPSMJKey1", "PPSMJKey2", "PPSMJKey3", "PPSMJKey4",
                                         "PPSMJKey5", "PPSMJKey6", "PPSMJKey7", "PPSMJKey8",
                                         "PPSMJKey9", "PPSMJKey10"};
  // The same pairing as for the import levels: PPSMJKey[0] belongs to PPSMJKey1. All ten keys are
  // written on every insert, unused ones as empty texts, each cut to 30 characters.
  for (int i = 0; i < 10; ++i) w.Text(kMJKey[i], s.PPSMJKey[i], 30);
  w.Text("SAP_LogicalSystem", s.SAP_LogicalSystem, 10);
  // Stored as text, so leading zeros survive: "010" stays "010". A value of four characters loses
  // one on insert.
  w.Text("SAP_MANDT", s.SAP_MANDT, 3);
  w.Text("SAP_IDocAufImp", s.SAP_IDocAufImp, 30);
  w.Text("SAP_MESAufImp", s.SAP_MESAufImp, 30);
  w.Text("SAP_DocNumAufImp", s.SAP_DocNumAufImp, 16);
  w.Text("SAP_DocRelAufImp", s.SAP_DocRelAufImp, 4);
  w.Int("SAP_ImpChkRessMode", s.SAP_ImpChkRessMode);
  w.Text("SAP_IDocErgExp", s.SAP_IDocErgExp, 30);
  w.Text("SAP_MESErgExp", s.SAP_MESErgExp, 30);
  w.Text("SAP_DocNumErgExp", s.SAP_DocNumErgExp, 16);
  w.Text("SAP_DocRelErgExp", s.SAP_DocRelErgExp, 4);
  w.Int("SAP_ExpMitRessMode", s.SAP_ExpMitRessMode);
  // The RCV and SND groups have the same column lengths, 10, 2, 2 and 10, so a change to one
  // length usually concerns its counterpart too.
  w.Text("SAP_RCVPOR", s.SAP_RCVPOR, 10);
  w.Text("SAP_RCVPRT", s.SAP_RCVPRT, 2);
  w.Text("SAP_RCVPFC", s.SAP_RCVPFC, 2);
  w.Text("SAP_RCVPRN", s.SAP_RCVPRN, 10);
  w.Text("SAP_SNDPOR", s.SAP_SNDPOR, 10);
  w.Text("SAP_SNDPRT", s.SAP_SNDPRT, 2);
  w.Text("SAP_SNDPFC", s.SAP_SNDPFC, 2);
  w.Text("SAP_SNDPRN", s.SAP_SNDPRN, 10);
  w.Bool("SAP_PNrAsTagID", s.SAP_PNrAsTagID);
  w.Bool("SAP_NoFinishRep", s.SAP_NoFinishRep);
  w.Int("SAP_FinConfL20", s.SAP_FinConfL20);
  // Clear sets this field to 1, but the row's value replaces that: a stored 0 is read as 0.
  w.Int("SAP_FinConfL40", s.SAP_FinConfL40);
  w.Bool("SAP_RepBeginOnly", s.SAP_RepBeginOnly);
  w.Bool("GenStammNoSkip", s.GenStammNoSkip);
  w.Bool("MultiJobRess", s.MultiJobRess);
  w.Bool("BarcodeFromRecNo", s.BarcodeFromRecNo);
  w.Bool("DirektBuchOK", s.DirektBuchOK);
  w.Bool("IgnoreBreaks", s.IgnoreBreaks);
  w.Int("CombinedSetTarget", s.CombinedSetTarget);
  w.Bool("ExtraCheckDate", s.ExtraCheckDate);
  // A Double, so the column may hold part of a day; the default is 92.
  w.Double("ExtraCheckDateDays", s.ExtraCheckDateDays);
  // From here on each background colour is followed by its text colour. For JMActive, JMDoneOdd
  // and JMDoneEven the reader replaces a background below 1 with the default after this walk;
  // their text colours are kept as stored.
  w.Int("DefColor_JMActive", s.DefColor_JMActive);
  w.Int("DefTextColor_JMActive", s.DefTextColor_JMActive);
  w.Int("DefColor_JMDoneOdd", s.DefColor_JMDoneOdd);
  w.Int("DefTextColor_JMDoneOdd", s.DefTextColor_JMDoneOdd);
  w.Int("DefColor_JMDoneEven", s.DefColor_JMDoneEven);
  w.Int("DefTextColor_JMDoneEven", s.DefTextColor_JMDoneEven);
  // After the walk the reader also turns a position below 1 into the default 185.
  w.Int("DefSplitPos", s.DefSplitPos);
  // The insert binds a time value here, not a full date and time, while the reader takes the
  // column through its date-time conversion. The default is one second.
  w.Time("MMMinimum", s.MMMinimum);
  // The background colours from here to JMGehtgrund get no replacement after reading, so a stored
  // 0 stays 0 even where Clear had set another colour.
  w.Int("DefColor_JMUrlaub", s.DefColor_JMUrlaub);
  w.Int("DefTextColor_JMUrlaub", s.DefTextColor_JMUrlaub);
  w.Int("DefColor_JMKrank", s.DefColor_JMKrank);
  w.Int("DefTextColor_JMKrank", s.DefTextColor_JMKrank);
  w.Int("DefColor_JMDienst", s.DefColor_JMDienst);
  w.Int("DefTextColor_JMDienst", s.DefTextColor_JMDienst);
  w.Int("DefColor_JMPrivat", s.DefColor_JMPrivat);
  w.Int("DefTextColor_JMPrivat", s.DefTextColor_JMPrivat);
  w.Int("DefColor_JMWehrZiv", s.DefColor_JMWehrZiv);
  w.Int("DefTextColor_JMWehrZiv", s.DefTextColor_JMWehrZiv);
  w.Int("DefColor_JMErzieh", s.DefColor_JMErzieh);
  w.Int("DefTextColor_JMErzieh", s.DefTextColor_JMErzieh);
  w.Int("DefColor_JMInactive", s.DefColor_JMInactive);
  w.Int("DefTextColor_JMInactive", s.DefTextColor_JMInactive);
  w.Int("DefColor_JMAbwesend", s.DefColor_JMAbwesend);
  w.Int("DefTextColor_JMAbwesend", s.DefTextColor_JMAbwesend);
  w.Int("DefColor_JMGehtgrund", s.DefColor_JMGehtgrund);
  w.Int("DefTextColor_JMGehtgrund", s.DefTextColor_JMGehtgrund);
  w.Int("MMMode", s.MMMode);
  w.Int("MJRMode", s.MJRMode);
  w.Int("DisplayDays", s.DisplayDays);
  w.Bool("DoubleFilter", s.DoubleFilter);
  // A time value like MMMinimum; the default is two minutes.
  w.Time("DoubleFilterRange", s.DoubleFilterRange);
  w.Bool("ReportUnknown", s.ReportUnknown);
  w.Bool("ReportQtyMismatch", s.ReportQtyMismatch);
  // Works together with FertigMode. If this flag is false and the mode is 1, both IsFertigMode1
  // and IsFertigMode0 answer false; if the mode is 0, IsFertigMode0 answers true whatever the flag
  // says.
  w.Bool("Fertigbuchung", s.Fertigbuchung);
  w.Int("FertigMode", s.FertigMode);
  w.Int("FertigQtyModeEnde", s.FertigQtyModeEnde);
  w.Int("FertigQtyModeFertig", s.FertigQtyModeFertig);
  w.Bool("ReportMissingBegin", s.ReportMissingBegin);
  w.Bool("RecalcExpanded", s.RecalcExpanded);
  w.Int("RecalcMode", s.RecalcMode);
  w.Int("RecalcFixedDays", s.RecalcFixedDays);
  w.Bool("ReportMissingEnd", s.ReportMissingEnd);
  // A plain number with the default 18, unlike DoubleFilterRange, which is a time value; the two
  // need different walker methods.
  w.Double("ReportMissingEndRange", s.ReportMissingEndRange);
  w.Bool("ReportOpenJobs", s.ReportOpenJobs);
  w.Bool("ReportQtyFirstLast", s.ReportQtyFirstLast);
  w.Bool("ReportQtyGain", s.ReportQtyGain);
  w.Bool("ReportQtyGeneral", s.ReportQtyGeneral);
  w.Bool("ReportNoFirstError", s.ReportNoFirstError);
  w.Bool("ReportSeqError", s.ReportSeqError);
  w.Int("MainSortingMode", s.MainSortingMode);
  w.Bool("NoBarcodePrinting", s.NoBarcodePrinting);
  w.Bool("SupportManualCreation", s.SupportManualCreation);
  // LastChangeTime is left out on purpose of the list: the database sets it, and
  // ReadGlobalSettingsBDE fetches it separately. If it were listed here, every insert would write
  // it.
  w.Bool("FillSetupTime", s.FillSetupTime);
}

}  // namespace kalvex
