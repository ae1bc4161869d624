/*
 * Turns an employee's stored balances into display lines. The personnel number is first resolved
 * to a record number, and both account kinds are then read by that number on the one request
 * database taken at the start. Time accounts come from a single bulk read, vacation accounts from
 * a look-up and a read for each number. Lines are appended, so whatever the caller's vector
 * already holds stays in front.
 */
#include "apps/selfdesk/server/balance_lines.h"

#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "common/base/server_texts.h"
#include "model/settings/global_options.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/master/mitarbeiter_table.h"
#include "model/master/stamm_tables.h"

namespace kalvex::selfdesk {

int QuerySalden(const std::string& persNr, std::vector<std::string>& lines) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;

  // One query for the ten time accounts; each is the row the single look-up
  // by number would find.
  IndexedArray<tMitZeitkonto, 1, 10> accounts;
  IndexedArray<bool, 1, 10> found;
  ReadMitZeitkonten(mitID, accounts, found, &db.Get());
  for (std::int32_t nummer = 1; nummer <= 10; ++nummer) {
    if (!found[nummer]) continue;
    const double hours = accounts[nummer].Saldo / 60.0;  // the record holds minutes
    // A Saldo of 750 gives 12.5 hours, shown as "12:30" with Opt_54 and as "12,50 h" without it.
    const std::string saldo = GlobalOptions.Opt_54 ? HoursToHourMinText(hours) : FloatToStrFixed2(hours) + " h";
    lines.push_back(GetZeitkontoBezeichnung(nummer, &db.Get()) + ":  " + saldo);
  }

  for (std::uint8_t nummer = 1; nummer <= 4; ++nummer) {
    const std::int32_t recNo = GetMitUrlKontoRecNoByNummer(mitID, nummer, &db.Get());
    tMitUrlKonto konto;
    if (!ReadMitUrlKonto(konto, recNo, &db.Get())) continue;
    lines.push_back(GetUrlKontoBezeichnung(nummer, &db.Get()) + ":  " + FloatToStrFixed2(konto.Saldo) + " Tg");
  }
  return kResOk;
}

}  // namespace kalvex::selfdesk
