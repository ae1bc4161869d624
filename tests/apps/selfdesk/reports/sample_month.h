// The sample month of the reports in docs/reports: April 2026 of three
// employees (breaks, errands, vacation, sickness, the Easter holidays, an
// error day, a deployment plan with events, corrected bookings and
// production results), and the four reports made from it as a Selfdesk
// client receives them. Used by the sample tool (scripts/report_samples.sh)
// and by the tests that read the samples back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/database.h"

namespace kalvex::testing {

struct SampleIds {
  std::int32_t becker = 0, fischer = 0, schneider = 0;
};

// The tables the samples need, made from the schema.
void CreateSampleTables(db::Database& db);
// Fills the month into the tables and sets the settings the reports read
// (event calendar, capture levels, the summed leave reason).
SampleIds FillSampleMonth(db::Database& db);

// The print time of every sample: 04.05.2026 09:30:00.
double SamplePrintTime();

// The four reports of the month as PDFs, by file name ("journal",
// "einsatzplan", "zeitliste", "bde_auswertung"), on db as the thread's main
// database. The journal and the plan of all three employees and of Lukas
// Schneider, the time list of Anna Becker and the production evaluation of
// Lukas Schneider, as the remote functions make them but at the fixed print
// time. False when one could not be made.
bool MakeSampleReports(db::Database& db, const SampleIds& ids, std::vector<std::pair<std::string, std::string>>& pdfs);

}  // namespace kalvex::testing
