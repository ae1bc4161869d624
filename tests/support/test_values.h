// Dates, times and column values written the way a test reads them:
// D(12, 8, 2024), TimeValue(7, 58).
#pragma once

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/value.h"

namespace kalvex::testing {

tObDate D(int day, int month, int year);
tObTime T(int hour, int minute, int second = 0);
tObDateRange Range(const tObDate& from, const tObDate& to);

Value DateValue(int day, int month, int year);
Value TimeValue(int hour, int minute, int second = 0);
Value DateTimeValue(int day, int month, int year, int hour = 0, int minute = 0);

}  // namespace kalvex::testing
