// The employee: one row of tbl_mit in memory, the employee as the attendance
// evaluation sees it (with its ten time accounts, four vacation accounts and
// five day counters), one employment period, and one period close with the
// accounts as they stood at the close.
//
// Hour amounts of the tables are held in whole minutes. References that the
// tables store as the RecNo of another row are held as that row's number
// (account 1..10, wage-type Nummer, week-rule and job Nummer).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/datetime.h"

namespace kalvex {

// One time account of an employee (a row of tbl_mit_zkto). The limit groups
// say where time beyond a limit goes: account, wage type, factor, combined.
class tMitZeitkonto {
 public:
  std::int32_t MitID = 0;
  std::int32_t RecNo = 0;
  std::int32_t Nummer = 0;  // 1..10
  bool InUse = false;
  std::int32_t Saldo = 0;  // minutes
  TDateTime SaldoDat = 0;
  std::uint8_t VorfilterArt = 0;
  std::int32_t Vorfilter = 0;
  std::int32_t TagAnteil = 0;
  std::int32_t ZuLimit = 0;
  std::int32_t ZuSumme = 0;
  std::int32_t EntLimit = 0;
  std::int32_t EntSumme = 0;
  bool Umspeichern = false;
  std::uint8_t Umsp_Kto = 0;
  double Umsp_Fak = 0;
  bool VorMind_Off = false;
  bool LimOSollDiff = false;

  bool PerLimO_aktiv = false;
  std::int32_t PerLimO = 0;
  std::int32_t PerLimO_Kto = 0;
  std::string PerLimO_LA;
  double PerLimO_Fak = 0;
  bool PerLimO_Komb = false;

  bool PerLimU_aktiv = false;
  std::int32_t PerLimU = 0;
  std::int32_t PerLimU_Kto = 0;
  std::string PerLimU_LA;
  double PerLimU_Fak = 0;
  bool PerLimU_Komb = false;

  std::int32_t VorVortrag = 0;  // filled by the period-close readers only
  std::int32_t Vortrag = 0;
  TDateTime VortragDat = 0;

  bool VorLimO_aktiv = false;
  std::int32_t VorLimO = 0;
  std::int32_t VorLimO_Kto = 0;
  std::string VorLimO_LA;
  double VorLimO_Fak = 0;
  bool VorLimO_Komb = false;

  bool VorLimU_aktiv = false;
  std::int32_t VorLimU = 0;
  std::int32_t VorLimU_Kto = 0;
  std::string VorLimU_LA;
  double VorLimU_Fak = 0;
  bool VorLimU_Komb = false;

  bool UseGesLim = false;
  TDateTime GesamtDat = 0;
  std::int32_t GesLimO_Kto = 0;
  std::string GesLimO_LA;
  double GesLimO_Fak = 0;
  bool GesLimO_Komb = false;
  std::int32_t GesLimU_Kto = 0;
  std::string GesLimU_LA;
  double GesLimU_Fak = 0;
  bool GesLimU_Komb = false;

  // 600000 minutes (10000 hours) stand for "no limit".
  static constexpr std::int32_t kNoLimit = 600000;

  void AssignTo(tMitZeitkonto& target) const { target = *this; }
  void Assign(const tMitZeitkonto& source) { *this = source; }
  // Only the number goes: the evaluation reuses the object and sets the
  // number itself, the rest is overwritten by the next read.
  void Clear() { Nummer = 0; }

  bool GetPerLimO_aktiv() const { return PerLimO_aktiv; }
  bool GetPerLimU_aktiv() const { return PerLimU_aktiv; }
  bool GetVorLimO_aktiv() const { return VorLimO_aktiv; }
  bool GetVorLimU_aktiv() const { return VorLimU_aktiv; }
  // The limit in force: the stored one when active, else no limit.
  std::int32_t GetPerLimO() const { return PerLimO_aktiv ? PerLimO : kNoLimit; }
  std::int32_t GetPerLimU() const { return PerLimU_aktiv ? PerLimU : -kNoLimit; }
  std::int32_t GetVorLimO() const { return VorLimO_aktiv ? VorLimO : kNoLimit; }
  std::int32_t GetVorLimU() const { return VorLimU_aktiv ? VorLimU : -kNoLimit; }

  friend bool operator==(const tMitZeitkonto&, const tMitZeitkonto&) = default;
};

// One vacation account (amounts in days).
class tMitUrlKonto {
 public:
  std::int32_t MitID = 0;
  std::int32_t Nummer = 0;  // 1..4
  bool Aktiv = false;
  double Saldo = 0;
  double BFSaldo = 0;
  TDateTime SaldoDat = 0;
  double Anspruch = 0;
  bool AnsprCycle = false;
  std::int32_t AnsprCycleMode = 0;
  TDateTime AnsprCycleLast = 0;
  bool VerfallJN = false;
  TDateTime VerfallDat = 0;
  bool Verfallen = false;
  double VerfallenMenge = 0;
  TDateTime VerfallenDat = 0;
  double Vortrag = 0;
  TDateTime VorDat = 0;

  void AssignTo(tMitUrlKonto& target) const { target = *this; }
  void Assign(const tMitUrlKonto& source) { *this = source; }
  void Clear() { Nummer = 0; }

  friend bool operator==(const tMitUrlKonto&, const tMitUrlKonto&) = default;
};

// One day counter (amounts in days).
class tMitDayCounter {
 public:
  std::int32_t MitID = 0;
  std::int32_t Nummer = 0;  // 1..5
  bool Aktiv = false;
  std::int32_t Saldo = 0;
  TDateTime SaldoDat = 0;
  std::int32_t Vortrag = 0;
  TDateTime VorDat = 0;

  void AssignTo(tMitDayCounter& target) const { target = *this; }
  void Assign(const tMitDayCounter& source) { *this = source; }
  void Clear() { Nummer = 0; }

  friend bool operator==(const tMitDayCounter&, const tMitDayCounter&) = default;
};

// Length of the badge data: a fixed field without terminator.
inline constexpr std::size_t kAusweisDataLen = 16;

// One employee. A new record is all 0, false and empty; Clear gives the
// values of an employee without data (core staff, closing year from January).
class tMitarbeiter {
 public:
  tMitarbeiter() = default;
  tMitarbeiter(const tMitarbeiter&) = default;
  tMitarbeiter& operator=(const tMitarbeiter&) = default;
  virtual ~tMitarbeiter() = default;

  std::int32_t RecNo = 0;
  std::string PersNr;
  std::string LohnPersNr;
  std::string Nachname;
  std::string Vorname;
  std::string Anrede;
  std::string Titel;
  std::uint8_t Ausweistyp = 0;
  std::uint8_t AusweisKodierung = 0;
  std::int64_t AusweisNr = 0;
  std::int32_t Alt_AusweisNr = 0;
  std::uint8_t Alt_AusweisAusg = 0;
  std::array<char, kAusweisDataLen> AusweisData{};
  TDateTime AusweisDrDT = 0;
  std::int32_t Abteilung = 0;
  std::int32_t StammKStID = 0;
  std::int32_t StammKTrID = 0;
  std::string Merkmale;
  std::string Strasse;
  std::string Land;
  std::string PLZ;
  std::string Ort;
  std::string Telefon_beruf;
  std::string Telefax_beruf;
  std::string Mobil_beruf;
  std::string Telefon_privat;
  std::string Telefax_privat;
  std::string Mobil_privat;
  std::string email1;
  std::string email2;
  std::string email1_privat;
  std::string email2_privat;
  tObDate Geburtsdatum;
  std::string Geburtsort;
  std::string Geburtsname;
  std::string Staatsangeh;
  std::uint8_t Sprache = 0;
  std::uint8_t Geschlecht = 0;  // 1 male, 2 female
  bool BehindJN = false;
  double BehindGrad = 0;
  bool StammJN = false;
  bool AzubiJN = false;
  bool SGBNoCount = false;
  std::string Taetigkeit;
  std::int32_t JobKey = 0;
  std::string Infofeld1;
  std::string Infofeld2;
  std::int32_t Vorgesetzter = 0;
  std::string VorgMail;
  std::int32_t Vertreter = 0;
  bool Provisory = false;
  std::int32_t FKWPID = 0;
  tObTime Wegezeit;
  bool Weg_Add = false;
  std::int32_t DefCalendar = 0;
  std::uint8_t DefPlusKto = 0;
  std::uint8_t DefMinusKto = 0;
  std::uint8_t CalcDOW = 0;
  bool Vorbuchen = false;
  bool Nachbuchen = false;
  bool UebStdGen = false;
  bool NoAutoKto = false;
  bool NoRecording = false;
  bool NoErrorcheck = false;
  bool NoAnwError = false;
  bool NoImport = false;
  bool NoExport = false;
  bool NoLohn = false;
  bool NoDororaz = false;
  std::int32_t LohnID = 0;
  bool LohnKSt = false;
  std::int32_t ESS_PIN = 0;
  double Stundenlohn = 0;
  std::int32_t MonDiff = 0;
  std::uint8_t MonDiffKto = 0;
  bool AllDevices = false;
  bool FixSoll = false;
  std::int32_t FixSollwert = 0;
  std::string FixSollOLA;
  std::int32_t FixSollOKto = 0;
  std::string FixSollULA;
  std::int32_t FixSollUKto = 0;
  bool UseEPlan = false;
  std::int32_t EPPLanID = 0;  // week-rule Nummer
  std::int32_t EPTaetID = 0;  // job Nummer
  bool EPPlanStandard = false;
  std::int32_t EPDefLocID = 0;
  bool EPTolMinsActive = false;
  std::int32_t EPTolMinsStart = 0;
  std::int32_t EPTolMinsFinish = 0;
  bool EPDefVirtIst = false;
  bool EPEnforceVirtIst = false;
  std::int32_t MindSnip = 0;
  std::int32_t MindSnipKto = 0;
  std::int32_t MindSnipBProfID = 0;  // RecNo, as stored
  double QuotaFactor = 0;
  double UrlSaldo = 0;  // days
  TDateTime UrlSalDat = 0;
  std::int32_t LfzUrl = 0;
  std::int32_t LfzKrank = 0;
  std::int32_t LfzFeier = 0;
  bool JahrAbAbweich = false;
  std::int32_t JahrAbMode = 0;
  std::uint8_t JahrAbMonat = 0;
  tObDate LastAbMon;
  tObDate LastAbJahr;
  bool ATab_Valid = false;
  bool ATab_So = false;
  bool ATab_Mo = false;
  bool ATab_Di = false;
  bool ATab_Mi = false;
  bool ATab_Do = false;
  bool ATab_Fr = false;
  bool ATab_Sa = false;
  bool NettoSaldo = false;
  std::int32_t NettoSaldoKto = 0;
  bool BDEPermitGlobal = false;
  bool BDEPermitTime = false;
  bool BDEPermitChange = false;
  bool BDEPermitManual = false;
  bool BDEBadgeOnly = false;
  double BDEStundensatz_Extern = 0;
  double BDEStundensatz_Intern = 0;
  double BDEGemeinkosten_Intern = 0;
  double BDEGemeinkosten_Extern = 0;
  bool BDEAutoKommt = false;
  bool BDEAutoGeht = false;
  std::int32_t ACC_PIN = 0;
  std::int32_t Timezone = 0;
  bool ESSGeneral = false;
  bool ESSSoftTerm = false;
  bool ESSRequests = false;
  bool ESSSelfEval = false;
  bool ESSWebGeneral = false;
  bool ESSWebSoftTerm = false;
  bool ESSWebRequests = false;
  bool ESSWebSelfEval = false;

  // Copy the employee fields; a tMitarbeiterAusw also copies its accounts
  // into a target of its own kind (see there).
  virtual void Assign(const tMitarbeiter& source);
  virtual void AssignTo(tMitarbeiter& target) const;
  virtual void Clear();

  // The business calendar; the same on every day.
  std::int32_t GetKalIDbyDate(const tObDate& date) const;
  // The payroll's personnel number, else PersNr.
  std::string GetLohnPersNr() const;
  // "Nachname, Vorname, Persnr.: PersNr" with the empty parts left out;
  // "<leer>" stands for an empty Nachname.
  std::string GetNVPString() const;
  // "M", "W" or "?".
  std::string GenderString() const;
  // The vacation balance starts anew: 0 days as of now.
  void SumUrlSaldo();

  // Placeholders of the plain employee: the periods, departments and carry-
  // overs are known only to the readers that fill them elsewhere.
  std::int32_t GetAnwByDate(const tObDate& date) const;
  std::int32_t GetBeschByDate(const tObDate& date) const;
  std::int32_t NormalAbt() const;
  std::int32_t GesamtVortrag(std::int32_t konto) const;
  std::string GetAbtByDate(const tObDate& date) const;
  bool IsMemberOfAbt(std::int32_t abteilung, const tObDate& date) const;
  void LetzterEintritt(tObDate& date) const;
  void LetzterAustritt(tObDate& date) const;
};

// The employee as the attendance evaluation works with it.
class tMitarbeiterAusw : public tMitarbeiter {
 public:
  IndexedArray<tMitZeitkonto, 1, 10> Zeitkonto;
  IndexedArray<tMitUrlKonto, 1, 4> UrlKonto;
  IndexedArray<tMitDayCounter, 1, 5> DayCounter;

  // The employee fields only: the evaluation fills the accounts after it
  // has copied the employee, so the accounts keep their own values.
  void Assign(const tMitarbeiter& source) override;
  // The employee fields, and the accounts when the target is an evaluation
  // employee too.
  void AssignTo(tMitarbeiter& target) const override;
  void Clear() override;
};

// One employment period; a null Austritt is an open end.
class tMitBeschZeitraum {
 public:
  tObDate Eintritt;
  tObDate Austritt;

  void Clear() {
    Eintritt.Clear();
    Austritt.Clear();
  }
};

// One period close of an employee (a row of tbl_mar), amounts in minutes.
class tMitAbschluss {
 public:
  tMitAbschluss() = default;
  tMitAbschluss(const tMitAbschluss&) = default;
  tMitAbschluss& operator=(const tMitAbschluss&) = default;
  virtual ~tMitAbschluss() = default;

  std::int32_t RecNo = 0;  // the close's row, set by its readers
  std::int32_t MitID = 0;
  std::string PNr;
  tObDate Von;
  tObDate Bis;
  std::int32_t Gesamt = 0;
  std::int32_t Pausen = 0;
  std::int32_t Ist = 0;
  std::int32_t Soll = 0;
  std::int32_t Diff = 0;
  std::int32_t KtoSum = 0;
  std::int32_t UebFehl = 0;
  std::int32_t Nacht = 0;
  std::int32_t AbUser = 0;
  tObDate AbDate;

  virtual void Clear();
};

// A period close with the accounts as they were archived; each account
// carries its own index as number.
class tMitAbschlussAusw : public tMitAbschluss {
 public:
  tMitAbschlussAusw();

  IndexedArray<tMitZeitkonto, 1, 10> Zeitkonto;
  IndexedArray<tMitUrlKonto, 1, 4> UrlKonto;
  IndexedArray<tMitDayCounter, 1, 5> DayCounter;

  void Clear() override;

 private:
  void NumberAccounts();
};

}  // namespace kalvex
