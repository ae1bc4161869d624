/*
 * Loads employees and their time accounts from tbl_mit and tbl_mit_zkto into the records of
 * mitarbeiter.h. ReadMitarbeiter finds the row and hands the open query to
 * ReadMitarbeiterFromDataSet, which a caller with its own query can also use directly. While
 * copying, hour columns become minutes, and most references to accounts, wage types, week rules
 * and jobs are exchanged for the number of the row they point to, which costs further look-ups per
 * employee. Accounts are read separately, one by RecNo or all of an employee in one pass. Only the
 * employee copy turns an exception into false; the other functions let it through.
 */
#include "model/master/mitarbeiter_table.h"

#include <exception>

#include "common/base/basefunc.h"
#include "model/master/jobdescr.h"
#include "model/lookups/lohnart_io.h"
#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "model/access/reader_helpers.h"
#include "model/lookups/wochenregeln_io.h"
#include "model/master/zeitkonto_columns.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

// The order by RecNo settles duplicates: the lowest RecNo stands for the account.
// ReadMitZeitkonten keeps to the same rule, so both name the same row; change them only together.
std::int32_t GetMitZeitkontoRecNoByNummer(std::int32_t mitID, std::uint8_t nummer, db::Database* db) {
  if (mitID == 0 || nummer == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,MitID,Nummer FROM tbl_mit_zkto");
  q.Add(" WHERE MitID = :MitID");
  q.Add(" AND Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("MitID") = mitID;
  q.ParamByName("Nummer") = std::int32_t{nummer};
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetMitZeitkontoNummerByRecNo(std::int32_t recNo, db::Database* db) {
  // Copying one employee calls this seven times, and a reference that is not set (0) ends here
  // without a query.
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_mit_zkto");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenEmployeeRowByRecNo(q);
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

bool IsMitarbeiterProvisory(std::int32_t mitID, db::Database* db) {
  if (mitID == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT Provisory FROM tbl_mit");
  q.Add(" WHERE RecNo = :MitID");
  q.ParamByName("MitID") = mitID;
  q.Open();
  // The test for a row comes first, so the column is read only when there is one; an unknown
  // employee counts as not provisional.
  return !q.IsEmpty() && q.AsBool("Provisory");
}

// With RecNo 0 or no such row, m keeps its former content. Once a row is found, m is reset and
// filled, and the result is that of the copy.
bool ReadMitarbeiter(tMitarbeiter& m, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_mit");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  return ReadMitarbeiterFromDataSet(q, m);
}

namespace {

// An account reference (RecNo of a tbl_mit_zkto row) as its account number.
std::uint8_t KontoNummer(const db::Query& q, const char* column, db::Database* db) {
  // Account numbers run from 1 to 10 and fit the narrow type. A reference of 0, or one whose row
  // is gone, gives 0, which is no account's number.
  return static_cast<std::uint8_t>(GetMitZeitkontoNummerByRecNo(q.AsInt(column), db));
}

}  // namespace

// Copies the row the query stands on and does not move it, so the caller must have checked that
// there is one. The query has to supply every column named below, as SELECT * on tbl_mit does.
bool ReadMitarbeiterFromDataSet(const db::Query& q, tMitarbeiter& m) {
  try {
    db::Database* own = q.GetDatabase();  // the database of the row being read
    // Clear is virtual: for a tMitarbeiterAusw it also sets the Nummer of every account to 0, so
    // accounts have to be filled after this call. The values it presets for StammJN and
    // JahrAbMonat are replaced by the row's further down.
    m.Clear();
    m.RecNo = q.AsInt("RecNo");
    m.PersNr = ReadText(q, "PersNr");
    m.LohnPersNr = ReadText(q, "LohnPersNr");
    m.Nachname = ReadText(q, "Nachname");
    m.Vorname = ReadText(q, "Vorname");
    m.Anrede = ReadText(q, "Anrede");
    m.Titel = ReadText(q, "Titel");
    // The casts to std::uint8_t here and below keep the low 8 bits only: a stored 257 would arrive
    // as 1.
    m.Ausweistyp = static_cast<std::uint8_t>(q.AsInt("Ausweistyp"));
    m.AusweisKodierung = static_cast<std::uint8_t>(q.AsInt("AusweisKodierung"));
    // Badge numbers can exceed 2147483647, the limit of a 32-bit integer, so this column goes
    // through VarAsInt64 into a 64-bit field; the alternative number is held in 32 bits.
    m.AusweisNr = VarAsInt64(q.FieldByName("AusweisNr"));
    m.Alt_AusweisNr = q.AsInt("Alt_AusweisNr");
    m.Alt_AusweisAusg = static_cast<std::uint8_t>(q.AsInt("Alt_AusweisAusg"));
    // Read as bytes, not as text, into the fixed field of 16 characters. The field has no
    // terminator, so its users must go by its length.
    ShortStrToChars(ReadBytes(q, "AusweisData"), m.AusweisData.data(), m.AusweisData.size());
    m.AusweisDrDT = q.AsDateTime("AusweisDrDT");
    m.Abteilung = q.AsInt("Abteilung");
    m.StammKStID = q.AsInt("StammKStID");
    m.StammKTrID = q.AsInt("StammKTrID");
    m.Merkmale = TrimShortStr(ReadText(q, "Merkmale"));
    m.Strasse = ReadText(q, "Strasse");
    m.Land = ReadText(q, "Land");
    m.PLZ = ReadText(q, "PLZ");
    m.Ort = ReadText(q, "Ort");
    m.Telefon_beruf = ReadText(q, "Telefon_beruf");
    m.Telefax_beruf = ReadText(q, "Telefax_beruf");
    m.Mobil_beruf = ReadText(q, "Mobil_beruf");
    m.Telefon_privat = ReadText(q, "Telefon_privat");
    m.Telefax_privat = ReadText(q, "Telefax_privat");
    m.Mobil_privat = ReadText(q, "Mobil_privat");
    m.email1 = ReadText(q, "email1");
    m.email2 = ReadText(q, "email2");
    m.email1_privat = ReadText(q, "email1_privat");
    m.email2_privat = ReadText(q, "email2_privat");
    ReadDate(q, "Geburtsdatum", m.Geburtsdatum);
    m.Geburtsort = ReadText(q, "Geburtsort");
    m.Geburtsname = ReadText(q, "Geburtsname");
    m.Staatsangeh = ReadText(q, "Staatsangeh");
    m.Sprache = static_cast<std::uint8_t>(q.AsInt("Sprache"));
    m.Geschlecht = static_cast<std::uint8_t>(q.AsInt("Geschlecht"));
    m.BehindJN = q.AsBool("BehindJN");
    m.BehindGrad = q.AsDouble("BehindGrad");
    m.StammJN = q.AsBool("StammJN");
    m.AzubiJN = q.AsBool("AzubiJN");
    m.SGBNoCount = q.AsBool("SGBNoCount");
    m.Taetigkeit = ReadText(q, "Taetigkeit");
    m.JobKey = q.AsInt("JobKey");
    m.Infofeld1 = ReadText(q, "Infofeld1");
    m.Infofeld2 = ReadText(q, "Infofeld2");
    m.Vorgesetzter = q.AsInt("Vorgesetzter");
    m.VorgMail = ReadText(q, "VorgMail");
    m.Vertreter = q.AsInt("Vertreter");
    m.Provisory = q.AsBool("Provisory");
    m.FKWPID = q.AsInt("FKWPID");
    // A travel time of more than a day keeps only what exceeds whole days.
    m.Wegezeit.SetMinutesOfDay(ReadHoursAsMinutes(q, "Wegezeit"));
    m.Weg_Add = q.AsBool("Weg_Add");
    m.DefCalendar = q.AsInt("DefCalendar");
    m.DefPlusKto = KontoNummer(q, "DefPlusKto", nullptr);
    m.DefMinusKto = KontoNummer(q, "DefMinusKto", nullptr);
    m.CalcDOW = static_cast<std::uint8_t>(q.AsInt("CalcDOW"));
    m.Vorbuchen = q.AsBool("Vorbuchen");
    m.Nachbuchen = q.AsBool("Nachbuchen");
    m.UebStdGen = q.AsBool("UebStdGen");
    m.NoAutoKto = q.AsBool("NoAutoKto");
    m.NoRecording = q.AsBool("NoRecording");
    m.NoErrorcheck = q.AsBool("NoErrorcheck");
    m.NoAnwError = q.AsBool("NoAnwError");
    m.NoImport = q.AsBool("NoImport");
    m.NoExport = q.AsBool("NoExport");
    m.NoLohn = q.AsBool("NoLohn");
    m.NoDororaz = q.AsBool("NoDororaz");
    m.LohnID = q.AsInt("LohnID");
    m.LohnKSt = q.AsBool("LohnKSt");
    // The column is text but the record holds a number, so leading zeros are not kept: "0042" and
    // "42" both arrive as 42. The same goes for ACC_PIN below.
    m.ESS_PIN = ShortStrToInt(ReadText(q, "ESS_PIN"));
    m.Stundenlohn = q.AsDouble("Stundenlohn");
    // Stored in hours, held in minutes: 7.5 becomes 450. A new hour column needs the same reader,
    // or its value would be too small by a factor of 60.
    m.MonDiff = ReadHoursAsMinutes(q, "MonDiff");
    m.MonDiffKto = KontoNummer(q, "MonDiffKto", nullptr);
    m.AllDevices = q.AsBool("AllDevices");
    m.FixSoll = q.AsBool("FixSoll");
    m.FixSollwert = ReadHoursAsMinutes(q, "FixSollwert");
    // A wage type's number is text, an account's number an integer, hence the different field
    // types in this group. The look-ups run on the database the row came from, since a RecNo means
    // something only within its own database.
    m.FixSollOLA = GetLohnartNummerByRecNo(q.AsInt("FixSollOLA"), own);
    m.FixSollOKto = GetMitZeitkontoNummerByRecNo(q.AsInt("FixSollOKto"), own);
    m.FixSollULA = GetLohnartNummerByRecNo(q.AsInt("FixSollULA"), own);
    m.FixSollUKto = GetMitZeitkontoNummerByRecNo(q.AsInt("FixSollUKto"), own);
    m.UseEPlan = q.AsBool("UseEPlan");
    // The column is written EPPlanID, the field EPPLanID. Both this and EPTaetID below change from
    // the RecNo in the table to the Nummer in the record, so the values must not be used as row
    // keys afterwards.
    m.EPPLanID = GetWochenregelnNummerByRecNo(q.AsInt("EPPlanID"), nullptr);
    m.EPTaetID = GetJobDescrNummerByRecNo(q.AsInt("EPTaetID"), nullptr);
    m.EPPlanStandard = q.AsBool("EPPlanStandard");
    m.EPDefLocID = q.AsInt("EPDefLocID");
    m.EPTolMinsActive = q.AsBool("EPTolMinsActive");
    // The two tolerances are taken as stored, without the conversion from hours that MindSnip gets
    // below.
    m.EPTolMinsStart = q.AsInt("EPTolMinsStart");
    m.EPTolMinsFinish = q.AsInt("EPTolMinsFinish");
    m.EPDefVirtIst = q.AsBool("EPDefVirtIst");
    m.EPEnforceVirtIst = q.AsBool("EPEnforceVirtIst");
    m.MindSnip = ReadHoursAsMinutes(q, "MindSnip");
    m.MindSnipKto = GetMitZeitkontoNummerByRecNo(q.AsInt("MindSnipKto"), nullptr);
    m.MindSnipBProfID = q.AsInt("MindSnipBProfID");
    m.QuotaFactor = q.AsDouble("QuotaFactor");
    // A balance in days, so it is copied unchanged; the three Lfz values after it are hours and
    // become minutes.
    m.UrlSaldo = q.AsDouble("UrlSaldo");
    m.UrlSalDat = q.AsDateTime("UrlSalDat");
    m.LfzUrl = ReadHoursAsMinutes(q, "LfzUrl");
    m.LfzKrank = ReadHoursAsMinutes(q, "LfzKrank");
    m.LfzFeier = ReadHoursAsMinutes(q, "LfzFeier");
    m.JahrAbAbweich = q.AsBool("JahrAbAbweich");
    m.JahrAbMode = q.AsInt("JahrAbMode");
    m.JahrAbMonat = static_cast<std::uint8_t>(q.AsInt("JahrAbMonat"));
    ReadDate(q, "LastAbMon", m.LastAbMon);
    ReadDate(q, "LastAbJahr", m.LastAbJahr);
    m.ATab_Valid = q.AsBool("ATab_Valid");
    m.ATab_So = q.AsBool("ATab_So");
    m.ATab_Mo = q.AsBool("ATab_Mo");
    m.ATab_Di = q.AsBool("ATab_Di");
    m.ATab_Mi = q.AsBool("ATab_Mi");
    m.ATab_Do = q.AsBool("ATab_Do");
    m.ATab_Fr = q.AsBool("ATab_Fr");
    m.ATab_Sa = q.AsBool("ATab_Sa");
    m.NettoSaldo = q.AsBool("NettoSaldo");
    m.NettoSaldoKto = GetMitZeitkontoNummerByRecNo(q.AsInt("NettoSaldoKto"), nullptr);
    m.BDEPermitGlobal = q.AsBool("BDEPermitGlobal");
    m.BDEPermitTime = q.AsBool("BDEPermitTime");
    m.BDEPermitChange = q.AsBool("BDEPermitChange");
    m.BDEPermitManual = q.AsBool("BDEPermitManual");
    m.BDEBadgeOnly = q.AsBool("BDEBadgeOnly");
    m.BDEStundensatz_Extern = q.AsDouble("BDEStundensatz_Extern");
    m.BDEStundensatz_Intern = q.AsDouble("BDEStundensatz_Intern");
    m.BDEGemeinkosten_Intern = q.AsDouble("BDEGemeinkosten_Intern");
    m.BDEGemeinkosten_Extern = q.AsDouble("BDEGemeinkosten_Extern");
    m.BDEAutoKommt = q.AsBool("BDEAutoKommt");
    m.BDEAutoGeht = q.AsBool("BDEAutoGeht");
    m.ACC_PIN = ShortStrToInt(ReadText(q, "ACC_PIN"));
    m.Timezone = q.AsInt("Timezone");
    m.ESSGeneral = q.AsBool("ESSGeneral");
    m.ESSSoftTerm = q.AsBool("ESSSoftTerm");
    m.ESSRequests = q.AsBool("ESSRequests");
    m.ESSSelfEval = q.AsBool("ESSSelfEval");
    m.ESSWebGeneral = q.AsBool("ESSWebGeneral");
    m.ESSWebSoftTerm = q.AsBool("ESSWebSoftTerm");
    m.ESSWebRequests = q.AsBool("ESSWebRequests");
    m.ESSWebSelfEval = q.AsBool("ESSWebSelfEval");
    m.Provisory = q.AsBool("Provisory");
    return true;
  } catch (const std::exception& e) {
    // A row that cannot be copied reads as not found, as the callers treat a missing employee.
    LogFailureByResult("ReadMitarbeiterFromDataSet", e);
    // By now m has been reset and may hold the columns up to the one that failed, so after false
    // its content is neither the old employee nor a complete new one.
    return false;
  }
}

namespace {

// The columns of the current row of a tbl_mit_zkto query into the account;
// references are converted on the row's database.
void CopyMitZeitkonto(const db::Query& q, tMitZeitkonto& k, db::Database& database) {
  // Takes the database as well, because the account's limit groups refer to other accounts and
  // wage types by RecNo. The lines after it add the row's keys and its three dates.
  CopyZeitkontoColumns(q, k, database);
  k.RecNo = q.AsInt("RecNo");
  k.MitID = q.AsInt("MitID");
  k.SaldoDat = q.AsDateTime("SaldoDat");
  k.VortragDat = q.AsDateTime("VortragDat");
  k.GesamtDat = q.AsDateTime("GesamtDat");
}

}  // namespace

bool ReadMitZeitkonto(tMitZeitkonto& k, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  // One reference serves both the query and the conversion of the references, so that both work on
  // the same database. The account stays as it was when false is returned.
  db::Database& database = ModelDatabase(db);
  db::Query q(database);
  q.Add("SELECT * FROM tbl_mit_zkto");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  CopyMitZeitkonto(q, k, database);
  k.RecNo = recNo;
  return true;
}

// Reads all accounts with one query instead of one per number. Only entries marked in found are
// written; the others keep what the caller had in them, so found must be checked before an account
// is used. The result counts the accounts filled, 0 to 10, not the rows read.
std::int32_t ReadMitZeitkonten(std::int32_t mitID, IndexedArray<tMitZeitkonto, 1, 10>& accounts,
                               IndexedArray<bool, 1, 10>& found, db::Database* db) {
  // Done before the test of mitID, so the flags are valid for every result, including the early 0.
  for (bool& f : found) f = false;
  if (mitID == 0) return 0;
  db::Database& database = ModelDatabase(db);
  db::Query q(database);
  q.Add("SELECT * FROM tbl_mit_zkto");
  q.Add(" WHERE MitID = :MitID");
  q.Add(kOrderByRecNo);
  q.ParamByName("MitID") = mitID;
  OpenForEmployee(q, mitID);
  std::int32_t count = 0;
  for (; !q.Eof(); q.Next()) {
    const std::int32_t n = q.AsInt("Nummer");
    // The range is tested before found is indexed, as a number outside 1 to 10 has no slot. Rows
    // numbered 3, 3, 12 and 5 fill accounts 3 and 5 from the first and last row and give a count
    // of 2.
    if (n < 1 || n > 10 || found[n]) continue;  // the first row of a number, as GetMitZeitkontoRecNoByNummer
    CopyMitZeitkonto(q, accounts[n], database);
    // Set after the copy, so an exception in the copy leaves the account unmarked.
    found[n] = true;
    ++count;
  }
  return count;
}

}  // namespace kalvex
