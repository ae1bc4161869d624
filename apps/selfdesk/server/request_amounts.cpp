#include "apps/selfdesk/server/request_amounts.h"

#include <algorithm>
#include <cmath>

namespace kalvex::selfdesk {

std::optional<std::string> CheckAbsenceDays(const http::CallParams& params) {
  // Calendar days, whatever the times of day: "2026-03-16T12:00:00" to
  // "2026-03-17T08:00:00" are two. A range that ends before it begins has
  // none, and then only 0 is fit; the store answers such a range itself.
  const double calendarDays =
      std::max(0.0, std::floor(params.AsDateTime("DTB")) - std::floor(params.AsDateTime("DTV")) + 1.0);
  const double days = params.AsDouble("Days");
  if (days >= 0.0 && days <= calendarDays) return std::nullopt;
  return std::string("Parameter Days must be a number from 0 to the calendar days from DTV to DTB");
}

std::optional<std::string> CheckBreakHours(const http::CallParams& params) {
  const double hours = params.AsDouble("PMenge");
  if (hours >= 0.0 && hours <= 24.0) return std::nullopt;
  return std::string("Parameter PMenge must be a number from 0 to 24");
}

}  // namespace kalvex::selfdesk
