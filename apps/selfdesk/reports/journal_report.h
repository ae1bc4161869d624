// The attendance journal ("Zeitjournal PZE"): one block per employee of
// "##emit" with its days, each day's time sections, section sums, account
// movements and (with details) wage-type lines, then the employee's sums,
// account totals and wage-type list. Built from the filled result tables
// (temp_ergebnis.h) on the report layer's page model.
#pragma once

#include <string>

#include "apps/selfdesk/reports/temp_pze_tables.h"
#include "platform/report/report_model.h"

namespace kalvex::selfdesk {

struct JournalVariables {
  bool InMinutes = false;      // hours as "h:mm"
  bool WithDetails = false;    // the wage-type lines under each day
  int TimesFormat = 0;         // 1: times as "hh:mm", else "hh:mm:ss"
  bool VortragFehler = false;  // the note on missing carry-overs
  bool MitUrlSaldo = true;     // the vacation balance in the employee head
  std::string Version;
  std::string aVon, aBis;  // "dd.mm.yyyy"
  double printTime = 0;    // the moment printed as "Druckzeit"; 0: now
};

// The account totals of one account over the employee's rows. A row's
// Vortrag is the balance carried on to the next day and its NeuSaldo the
// day's new amount, so the first row's Vortrag minus its NeuSaldo is the
// opening balance ("Anfang"), the last row's Vortrag the closing one
// ("Vortrag") and the sum of NeuSaldo the change ("Veränderung"); beside
// them the sums of difference, filtered, debits and credits.
struct AccountTotals {
  double start = 0, lastVortrag = 0, differenz = 0, filtered = 0, outVal = 0, inVal = 0, neuSaldo = 0;
  bool any = false;
};

report::Report RepJourA4(TempErgebnisTables& tables, const JournalVariables& vars);

}  // namespace kalvex::selfdesk
