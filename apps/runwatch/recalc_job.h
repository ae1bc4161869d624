// Runwatch's recalculation job: the recently changed production orders of a
// date range are evaluated again, their old result rows deleted, the new
// rows saved and the actual values rolled up the order tree.
//
// Steps:
//  1. nothing (false) unless RunCalc is set;
//  2. "##projsel" := the orders to recalculate (provisional results,
//     changed since their recalculation, booked in the range; widened to
//     whole top-level orders when the setting RecalcExpanded is on); nothing
//     (false) when there is none;
//  3. the order list (10000/5000); "##mitsel" and "##resssel" from the
//     orders; nothing (false) when both are empty;
//  4. the employee and resource lists (500/250 each);
//  5. the caches: local first, then the calculation caches;
//  6. the evaluation of the range;
//  7. unless the run was stopped: delete the old rows ("all"), when that
//     answered true save the new ones, when that answered true roll up;
//     true when the roll-up ran;
//  8. always: free the run, close the calculation caches, then the local
//     ones (those that were opened), free the lists.
// The event queue runs after the selection (processEvents).
#pragma once

#include <functional>

#include "apps/runwatch/production_evaluation.h"
#include "common/core/obdate.h"

namespace kalvex::runwatch {

inline constexpr int kProjListeLimit = 10000;
inline constexpr int kProjListeDelta = 5000;
inline constexpr int kMitRessListeLimit = 500;
inline constexpr int kMitRessListeDelta = 250;

bool RunRecalcJob(const tObDateRange& range, ProductionEvaluation* evaluation,
                  const std::function<void()>& processEvents);

}  // namespace kalvex::runwatch
