// Breaking a report into pages.
//
// Each page starts with the page header and the column heads and ends with
// the footer strip; the body bands follow one another in between and are
// never split. A band that does not fit starts the next page, and so does a
// band marked keepWithNext whose follower would not fit beside it (a group
// head never stands alone at the foot of a page). The last group head marked
// repeatOnNewPage is printed again at the top of each page until a group
// foot or the totals close its group. A band taller than a whole page gets a
// page of its own and is cut at the footer.
#pragma once

#include <vector>

#include "platform/report/report_model.h"

namespace kalvex::report {

struct PlacedBand {
  const Band* band = nullptr;
  double top = 0;  // millimetres from the paper's top edge
};

struct LaidOutPage {
  int number = 0;  // from 1
  std::vector<PlacedBand> bands;  // page header and column heads first
};

// Always at least one page, even without body bands.
std::vector<LaidOutPage> LayOut(const Report& report);

// Where the body ends on every page, in millimetres from the top edge.
double BodyBottom(const PageSetup& page);

}  // namespace kalvex::report
