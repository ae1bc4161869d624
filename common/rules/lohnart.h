// The wage type: one row of tbl_lohnart in memory. The attendance evaluation
// books its times onto wage types; they are referred to everywhere by their
// Nummer (a text of up to 10 characters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/obtime.h"

namespace kalvex {

class tLohnart {
 public:
  std::string Nummer;       // up to 10 characters, unique
  std::int32_t RecNo = 0;   // set by the wage-type cache; Clear and AssignTo keep it
  std::string Bezeichnung;  // up to 50
  std::string Kommentar;    // up to 80
  double Wert = 0.0;
  bool WertIstBetrag = false;
  bool WertIstTage = false;
  double StfWert = 0.0;
  bool StfIstBetrag = false;
  std::string LohnLA;      // payroll number, up to 10
  std::string LohnZusatz;  // up to 6
  // Wage-type numbers (Nummer of another wage type, up to 10 characters).
  std::string FolgeLA1;
  std::string FolgeLA2;
  std::string BelastLA1;
  std::string BelastLA2;
  bool FolBelZKto = false;
  std::string VerrLA;
  std::uint8_t VerrEbene = 0;
  std::string VerrBelLA;
  std::string UrlLfzLA;
  std::string KrankLfzLA;
  std::string FeierLfzLA;
  bool Ueberstunden = false;
  bool Nachtstunden = false;
  bool NegAllow = false;
  bool NoExport = false;
  bool NegExport = false;
  bool NoDisplay = false;
  bool NoSalden = false;
  bool EigenRund = false;
  tObRound Rundung;
  tObTime Maximum;
  tObTime Minimum;
  bool VirtMehr = false;
  std::string AusMkm;  // exclusion marks, one mark per character, up to 10
  std::string EinMkm;  // inclusion marks, one mark per character, up to 10
  bool Cut24h = false;
  bool NoUebCount = false;
  bool NoNachtCount = false;
  bool DATEV_BS = false;
  bool Intern = false;  // the evaluation's own internal wage types; never read from a row
  // The evaluation's handle of Nummer (a number the process gives each
  // wage-type text once), set by the lists that keep wage types for a run,
  // with the Nummer it was found for: a copy whose Nummer changed since
  // does not match HandleNummer, and its handle is not used. 0: none set.
  std::uint32_t NummerHandle = 0;
  std::string HandleNummer;

  // A factor of 0 never exists: reading 0 gives 1.0, writing 0 stores 1.0,
  // so a wage type without a factor counts 1:1.
  double Faktor() const { return faktor_ == 0.0 ? 1.0 : faktor_; }
  void SetFaktor(double value) { faktor_ = value == 0.0 ? 1.0 : value; }

  // Every field to its empty value and Faktor to 1.0; RecNo stays.
  void Clear();
  // Copies every field except RecNo, which stays the target's. A plain copy
  // (copy constructor, operator=) copies RecNo as well.
  void AssignTo(tLohnart& target) const;
  void Assign(const tLohnart& source) { source.AssignTo(*this); }

  // Whether an employee with these marks (one mark per character) gets this
  // wage type: no exclusion mark among the marks (an employee without marks
  // passes), and every inclusion mark among them.
  bool MatchesMerkmale(std::string_view merkmale) const;

 private:
  double faktor_ = 0.0;
};

}  // namespace kalvex
