#include "apps/selfdesk/reports/report_workers.h"

#include "apps/selfdesk/reports/einsatz_report.h"
#include "apps/selfdesk/reports/erg_mit_report.h"
#include "apps/selfdesk/reports/journal_report.h"
#include "apps/selfdesk/reports/temp_einsatz.h"
#include "apps/selfdesk/reports/temp_ergebnis.h"
#include "apps/selfdesk/reports/zeit_short_report.h"
#include "common/base/startvalues.h"
#include "model/settings/global_options.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/tree/mit_selection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/read_scope.h"
#include "platform/report/report_painter.h"

namespace kalvex::selfdesk {

namespace {

constexpr int kOk = 0;
constexpr int kNotPrepared = 5;
constexpr int kInvalid = 7;

tObDateRange RangeOf(const tObDate& von, const tObDate& bis) {
  tObDateRange range;
  range.From = von;
  range.To = bis;
  return range;
}

int Paint(const report::Report& report, std::string& rep) {
  report::PdfResult pdf = report::PaintPdf(report);
  if (pdf.code != 0) return kNotPrepared;
  rep = std::move(pdf.bytes);
  return kOk;
}

// Runs one worker body for a range the server accepts. An error the body
// does not catch (a look-up, a fill) ends the call: the handler's road
// answers it as an error and writes its line, where a 5 would tell the
// client that there was nothing to show.
template <typename Body>
int InAcceptedRange(const tObDate& von, const tObDate& bis, Body body) {
  if (ReportRangeTooLong(von, bis)) return kInvalid;
  return body();
}

}  // namespace

bool ReportRangeTooLong(const tObDate& von, const tObDate& bis) {
  return von.Compare(bis) == 1 && bis.DiffDays(von) + 1 > kMaxReportDays;
}

int BuildJournalReport(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                       std::string& rep) {
  return InAcceptedRange(von, bis, [&] {
    if (!AddMitToSelection(mitID, &db)) return kNotPrepared;
    // The fill and the read-back see one state of the stored results, and
    // on SQLite take the file's lock once instead of once a statement.
    const db::ReadScope reading(db);
    TempErgebnisTables tables(db);
    if (!FillTempErgebnis(RangeOf(von, bis), false, false, tables)) return kNotPrepared;
    JournalVariables vars;
    vars.InMinutes = GlobalOptions.Opt_54;
    vars.WithDetails = false;
    vars.aVon = von.GetDateStr();
    vars.aBis = bis.GetDateStr();
    vars.Version = ExeVersion;
    return Paint(RepJourA4(tables, vars), rep);
  });
}

int BuildEinsatzSoloReport(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                           std::string& rep) {
  return InAcceptedRange(von, bis, [&] {
    TempEinsatzTables tables(db);
    // An employee without deployments gets the plan without rows; a fill
    // that fails throws and ends the call, never a plan of part of the days.
    FillTempEinsatz(mitID, RangeOf(von, bis), tables);
    EinsatzVariables vars;
    vars.aVon = von.GetDateStr();
    vars.aBis = bis.GetDateStr();
    vars.aName = GetMitarbeiterNameByRecNo(mitID, &db);
    vars.aPersNr = GetMitarbeiterPersNrByRecNo(mitID, &db);
    vars.Version = ExeVersion;
    return Paint(RepEinsatzSolo(tables, vars, GlobalOptions.Opt_87), rep);
  });
}

int BuildZeitSoloReport(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                        std::string& rep) {
  return InAcceptedRange(von, bis, [&] {
    if (!AddMitToSelection(mitID, &db)) return kNotPrepared;
    const db::ReadScope reading(db);
    report::Report report;
    if (!PrepareZeitShortList(RangeOf(von, bis), report, db, ExeVersion)) return kNotPrepared;
    return Paint(report, rep);
  });
}

int BuildBDEMitJournal(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis,
                       std::string& rep) {
  return InAcceptedRange(von, bis, [&] {
    if (!AddMitToSelection(mitID, &db)) return kNotPrepared;
    db::Query query(db);
    ErgMitVariables vars;
    if (!PrepareBDEMitReport(RangeOf(von, bis), db, query, vars)) return kNotPrepared;
    vars.Version = ExeVersion;
    return Paint(RepErgMit(query, vars), rep);
  });
}

}  // namespace kalvex::selfdesk
