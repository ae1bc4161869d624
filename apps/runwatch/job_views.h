// The page jobs: what fills the job data for the order, employee and
// resource pages, each after an optional recalculation.
//
// Every job empties its tables, builds the range [today - CalcRange days,
// today] (one day back when CalcRange is 0 or below), runs the
// recalculation when asked, empties "##projsel" and lets the event queue
// run; nothing more happens unless RunShow is set. Long loops let the event
// queue run: every 10 rows of the order and result copies, after every
// employee and resource.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/runwatch/job_data.h"
#include "common/core/obdate.h"

namespace kalvex::runwatch {

class ProductionEvaluation;

// What a page job works with.
struct JobContext {
  JobMonData& data;
  ProductionEvaluation* evaluation = nullptr;
  std::function<void()> processEvents;
};

inline constexpr std::int32_t kStatusAnwesendAuftrag = 65537;

// The range of the recalculation and of the order and employee selections.
tObDateRange JobRange(const tObDate& today, std::int32_t calcRange);
// The window of the result rows: ShowRange days back from today 23:59:59.999.
void ErgebnisWindow(const tObDate& today, std::int32_t showRange, TDateTime& von, TDateTime& bis);

// a / b * 100, or 0 when b <= 0.
double CalcProzent(double a, double b);
// Sort keys of the employee and resource pages.
std::int32_t GetMitStatusOrder(std::int32_t status);
std::int32_t GetRessStatusOrder(std::int32_t status);

bool FillProjekteView(JobContext& context, bool recalculate);
bool FillMitarbeiterView(JobContext& context, bool recalculate);
bool FillRessourcenView(JobContext& context, bool recalculate);
// The result rows of the selected orders in the window (kind 1 orders,
// 2 employees, 3 resources); true when a row came.
bool FillErgebnisView(JobContext& context, int kind);

// The footer of the order page's first level.
struct ProjFooter {
  double SollKosten = 0, IstKosten = 0, Sollzeit = 0, IstZeit = 0;     // sums
  double ZeitProzent = 0, FertigProzent = 0, KostenProzent = 0;        // averages
  double SollQty = 0, IstQty = 0;                                      // minimums
  std::size_t Count = 0;                                               // of Nummer
};
ProjFooter CalcProjFooter(const std::vector<JMProjRow>& rows);

// The text of an employee's state: the state's text, for 65537 each order
// number as " " + number + ", ", and " bis " + the end date when there is one.
std::string MitStatusText(std::int32_t status, const std::vector<std::string>& orders, const std::string& endText);

}  // namespace kalvex::runwatch
