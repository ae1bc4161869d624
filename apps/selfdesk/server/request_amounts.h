// The amounts an employee's request names, checked before the request is
// stored: an absence's days and an exception day's break length.
//
// The stores themselves take any number: a days count of -1 or 1.2e29, or
// a break of -5 hours, would stand in the request tables and before the
// supervisor who decides them. Such amounts are refused as unsafe input,
// answered as a parameter of the wrong type is (400, the connection kept),
// before the call waits for its module: a client sends them only by
// fault or on purpose. 0 stays accepted: an absence's 0 days asks for
// the count to be made.
#pragma once

#include <optional>
#include <string>

#include "platform/http/remote_values.h"

namespace kalvex::selfdesk {

// "Days" from 0 to the calendar days of "DTV" to "DTB", both counted.
std::optional<std::string> CheckAbsenceDays(const http::CallParams& params);
// "PMenge" from 0 to 24 hours.
std::optional<std::string> CheckBreakHours(const http::CallParams& params);

}  // namespace kalvex::selfdesk
