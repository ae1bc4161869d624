/*
 * Writes employee data back to tbl_mit, either the whole row in one UPDATE or the self-service PIN
 * alone. The text of the big statement is generated from a single list of column names, and each
 * name doubles as the name of its parameter. UpdateMitarbeiter first turns the record's values
 * into column form, looking up RecNos on the same database that takes the write, and then binds
 * them by position. The order of the column list and that of the value array therefore have to
 * agree. Both writers log a std::exception and answer false instead of passing it on.
 */
#include "model/master/mitarbeiter_update.h"

#include <exception>
#include <string>
#include <vector>

#include "common/base/basefunc.h"
#include "common/base/server_texts.h"
#include "model/access/model_database.h"
#include "model/lookups/lohnart_io.h"
#include "model/lookups/wochenregeln_io.h"
#include "model/master/jobdescr.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// Every column of the row in statement order. The deployment plan's switch
// UseEPlan is written once: PostgreSQL refuses a column assigned twice.
const std::vector<const char*>& Columns() {
  // The order here is a contract with the value array in UpdateMitarbeiter: entry i names the
  // column that receives value i. Two names swapped on one side only would still pass the size
  // checks and store each value in the other's column. A new column needs its name here, its value
  // at the same position there, and the count raised in both checks.
  static const std::vector<const char*> columns = {
      "PersNr", "LohnPersNr", "Nachname", "Vorname", "Ausweistyp", "AusweisKodierung", "AusweisNr",
      "Alt_AusweisNr", "Alt_AusweisAusg", "AusweisData", "AusweisDrDT", "Strasse", "Land", "PLZ", "Ort",
      "Telefon_beruf", "Telefax_beruf", "Mobil_beruf", "Telefon_privat", "Telefax_privat", "Mobil_privat", "email1",
      "email2", "email1_privat", "email2_privat", "Geburtsdatum", "Geburtsort", "Geburtsname", "Geschlecht",
      "Anrede", "Titel", "Staatsangeh", "Sprache", "BehindJN", "BehindGrad", "StammJN", "AzubiJN", "SGBNoCount",
      "Infofeld1", "Infofeld2", "Taetigkeit", "JobKey", "Abteilung", "StammKStID", "StammKTrID", "Vorgesetzter",
      "VorgMail", "Vertreter", "FKWPID", "Wegezeit", "Weg_Add", "DefCalendar", "DefPlusKto", "DefMinusKto",
      "CalcDOW", "Vorbuchen", "Nachbuchen", "UebStdGen", "NoRecording", "NoErrorcheck", "NoAnwError", "NoImport",
      "NoExport", "NoDororaz", "NoLohn", "NoAutoKto", "LohnID", "LohnKSt", "ESS_PIN", "Stundenlohn", "MonDiff",
      "MonDiffKto", "AllDevices", "FixSoll", "FixSollwert", "FixSollOKto", "FixSollOLA", "FixSollUKto",
      "FixSollULA", "DefaultWP", "MindSnip", "MindSnipKto", "MindSnipBProfID", "QuotaFactor", "UrlSaldo",
      "UrlSalDat", "LfzUrl", "LfzKrank", "LfzFeier", "JahrAbAbweich", "JahrAbMode", "JahrAbMonat", "LastAbMon",
      "LastAbJahr", "ATab_Valid", "ATab_Mo", "ATab_Di", "ATab_Mi", "ATab_Do", "ATab_Fr", "ATab_Sa", "ATab_So",
      "NettoSaldo", "NettoSaldoKto", "BDEPermitGlobal", "BDEPermitTime", "BDEPermitChange", "BDEPermitManual",
      "BDEBadgeOnly", "BDEStundensatz_Intern", "BDEStundensatz_Extern", "BDEGemeinkosten_Intern",
      "BDEGemeinkosten_Extern", "BDEAutoKommt", "BDEAutoGeht", "ACC_PIN", "Timezone", "UseEPlan", "EPTaetID",
      "EPPlanID", "EPPlanStandard", "EPDefLocID", "EPTolMinsActive", "EPTolMinsStart", "EPTolMinsFinish",
      "EPDefVirtIst", "EPEnforceVirtIst", "Merkmale", "ESSGeneral", "ESSSoftTerm", "ESSRequests", "ESSSelfEval",
      "ESSWebGeneral", "ESSWebSoftTerm", "ESSWebRequests", "ESSWebSelfEval", "Provisory"};
  return columns;
}

// Built on the first call and kept for the life of the process, since the text depends on nothing
// but the column list.
const std::string& UpdateSQL() {
  static const std::string sql = [] {
    std::string text = "UPDATE tbl_mit\r\nSET\r\n";
    const auto& columns = Columns();
    // Each pass adds one assignment such as " PersNr = :PersNr" followed by a comma. With 137
    // columns the last pass has i = 136, and 137 < 137 is false, so " Provisory = :Provisory" ends
    // without a comma and WHERE can follow.
    for (std::size_t i = 0; i < columns.size(); ++i)
      text += std::string(" ") + columns[i] + " = :" + columns[i] + (i + 1 < columns.size() ? ",\r\n" : "\r\n");
    return text + "WHERE\r\n RecNo = :RECNO";
  }();
  return sql;
}

// Used for the birth date and the two LastAb dates, so that an unset date reaches the table as
// NULL and not as some date value.
Value DateOrNull(const tObDate& d) { return d.IsNull() ? Value::Null() : Value::Date(d.GetDateTime()); }


// The account number as the RecNo of the employee's account row.
Value Konto(std::int32_t recNo, std::int32_t nummer, db::Database& db) {
  // The employee's RecNo goes in as mitID, so number 3 finds this employee's own account 3 and not
  // someone else's. Number 0, and a number without an account row, both give 0, which is then
  // stored as the reference.
  return GetMitZeitkontoRecNoByNummer(recNo, static_cast<std::uint8_t>(nummer), &db);
}

}  // namespace

// The argument recNo, not the record, decides which row is written and whose accounts are looked
// up.
bool UpdateMitarbeiter(const tMitarbeiter& m, std::int32_t recNo, db::Database* database) {
  if (recNo == 0) return false;
  try {
    // Resolved inside the try block, so a failure to get the database also ends in false. The
    // look-ups below are handed this same database, because the RecNos they return must be valid
    // where the row is written.
    db::Database& db = ModelDatabase(database);
    db::Query q(db);
    q.SetSQL(UpdateSQL());
    // Looked up once because two columns take it, DefaultWP and EPPlanID.
    const std::int32_t weekRule = GetWochenregelnRecNoByNummer(m.EPPLanID, &db);
    // One value for each name in Columns(), in the same order. The record holds minutes, account
    // numbers, wage-type numbers and a job number where the table holds hours and RecNos, so these
    // are converted on the way in. The PINs are bound as padded text because a number would lose
    // its leading zeros.
    const Value values[] = {
        m.PersNr, m.LohnPersNr, m.Nachname, m.Vorname, static_cast<std::int32_t>(m.Ausweistyp),
        static_cast<std::int32_t>(m.AusweisKodierung), m.AusweisNr, m.Alt_AusweisNr,
        static_cast<std::int32_t>(m.Alt_AusweisAusg),
        Value::Bytes(CharsToShortStr(m.AusweisData.data(), m.AusweisData.size())), Value::DateTime(m.AusweisDrDT),
        m.Strasse, m.Land, m.PLZ, m.Ort, m.Telefon_beruf, m.Telefax_beruf, m.Mobil_beruf, m.Telefon_privat,
        m.Telefax_privat, m.Mobil_privat, m.email1, m.email2, m.email1_privat, m.email2_privat,
        DateOrNull(m.Geburtsdatum), m.Geburtsort, m.Geburtsname, static_cast<std::int32_t>(m.Geschlecht), m.Anrede,
        m.Titel, m.Staatsangeh, static_cast<std::int32_t>(m.Sprache), m.BehindJN, m.BehindGrad, m.StammJN,
        m.AzubiJN, m.SGBNoCount, m.Infofeld1, m.Infofeld2, m.Taetigkeit, m.JobKey, m.Abteilung, m.StammKStID,
        m.StammKTrID, m.Vorgesetzter, m.VorgMail, m.Vertreter, m.FKWPID,
        MinutesToHours(m.Wegezeit.GetMinutes()), m.Weg_Add, m.DefCalendar, Konto(recNo, m.DefPlusKto, db),
        Konto(recNo, m.DefMinusKto, db), static_cast<std::int32_t>(m.CalcDOW), m.Vorbuchen, m.Nachbuchen,
        m.UebStdGen, m.NoRecording, m.NoErrorcheck, m.NoAnwError, m.NoImport, m.NoExport, m.NoDororaz, m.NoLohn,
        m.NoAutoKto, m.LohnID, m.LohnKSt, PadLeftZero(std::to_string(m.ESS_PIN), 6), m.Stundenlohn,
        MinutesToHours(m.MonDiff), Konto(recNo, m.MonDiffKto, db), m.AllDevices, m.FixSoll,
        MinutesToHours(m.FixSollwert), Konto(recNo, m.FixSollOKto, db), GetLohnartRecNoByNummer(m.FixSollOLA, &db),
        Konto(recNo, m.FixSollUKto, db), GetLohnartRecNoByNummer(m.FixSollULA, &db), weekRule,
        MinutesToHours(m.MindSnip), Konto(recNo, m.MindSnipKto, db), m.MindSnipBProfID, m.QuotaFactor, m.UrlSaldo,
        Value::DateTime(m.UrlSalDat), MinutesToHours(m.LfzUrl), MinutesToHours(m.LfzKrank),
        MinutesToHours(m.LfzFeier), m.JahrAbAbweich, m.JahrAbMode, static_cast<std::int32_t>(m.JahrAbMonat),
        DateOrNull(m.LastAbMon), DateOrNull(m.LastAbJahr), m.ATab_Valid, m.ATab_Mo, m.ATab_Di, m.ATab_Mi, m.ATab_Do,
        m.ATab_Fr, m.ATab_Sa, m.ATab_So, m.NettoSaldo, Konto(recNo, m.NettoSaldoKto, db), m.BDEPermitGlobal,
        m.BDEPermitTime, m.BDEPermitChange, m.BDEPermitManual, m.BDEBadgeOnly, m.BDEStundensatz_Intern,
        m.BDEStundensatz_Extern, m.BDEGemeinkosten_Intern, m.BDEGemeinkosten_Extern, m.BDEAutoKommt, m.BDEAutoGeht,
        PadLeftZero(std::to_string(m.ACC_PIN), 6), m.Timezone, m.UseEPlan, GetJobDescrRecNoByNummer(m.EPTaetID, &db),
        weekRule, m.EPPlanStandard, m.EPDefLocID, m.EPTolMinsActive, m.EPTolMinsStart, m.EPTolMinsFinish,
        m.EPDefVirtIst, m.EPEnforceVirtIst, m.Merkmale, m.ESSGeneral, m.ESSSoftTerm, m.ESSRequests, m.ESSSelfEval,
        m.ESSWebGeneral, m.ESSWebSoftTerm, m.ESSWebRequests, m.ESSWebSelfEval, m.Provisory};
    // Stops the build when a value is added or dropped without adapting the count.
    static_assert(sizeof(values) / sizeof(values[0]) == 137);
    const auto& columns = Columns();
    // The column list is a vector, so its size can only be checked at run time. The check must
    // come before the loop, which would read past the end of values if there were more names than
    // values.
    if (columns.size() != 137) return false;
    // Position pairs value and name, the name then finds the parameter: i = 0 binds m.PersNr to
    // :PersNr, i = 136 binds m.Provisory to :Provisory.
    for (std::size_t i = 0; i < columns.size(); ++i) q.ParamByName(columns[i]) = values[i];
    // The key is not in the column list, so the loop does not cover it.
    q.ParamByName("RECNO") = recNo;
    // The row count is not looked at here: a recNo without a row still answers true, unlike in
    // UpdateMitarbeiterESSPIN.
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The PIN change answers false with its own result code; one statement leaves the row as it was.
    LogFailureByResult("UpdateMitarbeiter", e);
    return false;
  }
}

// Needs no loaded record and leaves the other columns alone, so a PIN change cannot write back
// stale values of the rest of the row.
bool UpdateMitarbeiterESSPIN(std::int32_t pin, std::int32_t recNo, db::Database* database) {
  if (recNo == 0) return false;
  try {
    db::Query q(ModelDatabase(database));
    q.Add("UPDATE tbl_mit SET ESS_PIN = :ESS_PIN");
    q.Add(" WHERE RecNo = :RECNO");
    // Same padding as in UpdateMitarbeiter, so both writers store the same text for the same PIN.
    q.ParamByName("ESS_PIN") = PadLeftZero(std::to_string(pin), 6);
    q.ParamByName("RECNO") = recNo;
    // A recNo that matches no row raises no error but changes 0 rows, and the comparison turns
    // that into false.
    return q.ExecSQL() == 1;
  } catch (const std::exception& e) {
    // The PIN change answers false with its own result code; one statement leaves the row as it was.
    LogFailureByResult("UpdateMitarbeiterESSPIN", e);
    return false;
  }
}

}  // namespace kalvex
