// A journal employee with stored results: day lines with breaks, an error
// day, a status notice, a different target week, two journal accounts and
// a fixed target, over a given number of days from 01.03.2026. Account 1
// ("Gleitzeit") starts at 10,00 and grows by 0,25 a day (over seven days to
// 11,75).
#pragma once

#include <cstdint>

#include "tests/apps/selfdesk/reports/report_fixture.h"

namespace kalvex::testing {

struct JournalFixture {
  std::int32_t mitID = 0;
  tObDateRange range;
};

JournalFixture FillJournal(db::Database& data, int days);

}  // namespace kalvex::testing
