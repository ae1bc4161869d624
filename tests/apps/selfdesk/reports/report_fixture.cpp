/*
 * Builds the database state the report tests start from and turns a finished report model back
 * into plain texts. SetUp hands the table list to the base fixture, binds this thread's main
 * database and copies three global settings objects, which TearDown writes back. The Add helpers
 * insert rows and hand back the number that the next row needs as its key, so a test adds the
 * employee first, then the day, then the section. ReportTexts, HasText and BandTextsWith share one
 * collector and drop position and style, so checks compare whole cell texts only.
 */
#include "tests/apps/selfdesk/reports/report_fixture.h"

#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

namespace {

void CreateReportTables(TestDatabases& dbs) {
  CreateSchemaTables(dbs.data, {"tbl_mit", "tbl_abt", "tbl_stamm_abrkr", "tbl_erg_tage", "tbl_erg_tage_zeiten",
                                "tbl_erg_tage_zkto", "tbl_erg_tage_werte", "tbl_mit_zkto", "tbl_stamm_zkto",
                                "tbl_lohnart", "tbl_einsatz", "tbl_stamm_location", "tbl_bkal_entry",
                                "tbl_stamm_jobdescr", "tbl_zeit_pze", "tbl_abwesenheit", "tbl_stamm_fehlgr",
                                "tbl_erg_bde", "tbl_proj_level", "tbl_stamm_ress", "tbl_stamm_ebene"});
}

}  // namespace

void ReportDbTest::SetUp() {
  StartWithTables(&CreateReportTables);
  DbTest::SetUp();
  // A skip in the base SetUp only leaves that function, so without this check the lines below
  // would still run and ask for Data().
  if (IsSkipped()) return;
  scope_ = std::make_unique<db::ThreadMainDatabaseScope>(Data());
  savedSettings_ = GlobalSettings;
  savedOptions_ = GlobalOptions;
  savedBde_ = GlobalSettings_BDE;
}

void ReportDbTest::TearDown() {
  GlobalSettings = savedSettings_;
  GlobalOptions = savedOptions_;
  GlobalSettings_BDE = savedBde_;
  // Goes before scope_.reset(), while the thread's main database is still bound; the base teardown
  // comes last, once nothing here refers to Data().
  ReleaseSelectionTables();
  scope_.reset();
  DbTest::TearDown();
}

std::int32_t ReportDbTest::AddEmployee(const std::string& persNr, const std::string& nachname,
                                       const std::string& vorname, Columns more) {
  more.push_back({"PersNr", persNr});
  more.push_back({"Nachname", nachname});
  more.push_back({"Vorname", vorname});
  const std::int32_t recNo = Insert("tbl_mit", more);
  MitSelTable().Open();
  // Selects the employee too, in call order: the first gets 1, the second 2. A test that wants
  // someone outside the selection inserts into tbl_mit directly.
  MitSelTable().Append({recNo, ++sortOrder_});
  return recNo;
}

std::int32_t ReportDbTest::AddDay(std::int32_t mitID, const tObDate& date, Columns more) {
  more.push_back({"MitID", mitID});
  more.push_back({"MandNr", 1});
  more.push_back({"Datum", Value::Date(date.GetDateTime())});
  return Insert("tbl_erg_tage", more);
}

std::int32_t ReportDbTest::AddSection(std::int32_t dayID, const std::string& from, const std::string& to,
                                      int startKind, int stopKind, double hours, const std::string& comment) {
  // Effective and original times are the same here. The hours are stored as given and not derived
  // from start and stop.
  return Insert("tbl_erg_tage_zeiten", {{"DayID", dayID},
                                         {"Start_Kind", startKind},
                                         {"Start_Eff", TimeValue(from)},
                                         {"Start_Org", TimeValue(from)},
                                         {"Start_Eff_Valid", true},
                                         {"Start_Eff_Dist", 0},
                                         {"Stop_Kind", stopKind},
                                         {"Stop_Eff", TimeValue(to)},
                                         {"Stop_Org", TimeValue(to)},
                                         {"Stop_Eff_Valid", true},
                                         {"Stop_Eff_Dist", 0},
                                         {"Stunden", hours},
                                         {"Comment", comment}});
}

Value TimeValue(const std::string& hhmm) {
  // Reads fixed positions, so the hour needs its leading zero: "07:30" gives 450 minutes, and 450
  // / 1440 is 0.3125 of a day.
  const int minutes = std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2));
  return Value::Time(minutes / 1440.0);
}

namespace {
void Collect(const report::Band& band, std::vector<std::string>& texts) {
  for (const report::TextCell& cell : band.cells) texts.push_back(cell.text);
}
}  // namespace

std::vector<std::string> ReportTexts(const report::Report& report) {
  std::vector<std::string> texts;
  if (report.pageHeader) Collect(*report.pageHeader, texts);
  if (report.columnHeads) Collect(*report.columnHeads, texts);
  for (const report::Band& band : report.body) Collect(band, texts);
  return texts;
}

bool HasText(const report::Report& report, const std::string& text) {
  for (const std::string& t : ReportTexts(report)) {
    if (t == text) return true;
  }
  return false;
}

// Looks in the body only and answers the first band that matches. No match gives an empty vector,
// so check the size before taking a cell by index.
std::vector<std::string> BandTextsWith(const report::Report& report, const std::string& text) {
  for (const report::Band& band : report.body) {
    std::vector<std::string> texts;
    Collect(band, texts);
    for (const std::string& t : texts) {
      if (t == text) return texts;
    }
  }
  return {};
}

}  // namespace kalvex::testing
