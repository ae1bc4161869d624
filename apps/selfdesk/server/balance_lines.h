// The balance lines of "qrysal": the employee's time accounts 1 to 10, then
// the vacation accounts 1 to 4, one line for each account the employee has
// a row for (in use or not).
//
//   "Gleitzeit:  12,50 h"   (with Opt_54 "Gleitzeit:  12:30")
//   "Urlaub:  14,50 Tg"
#pragma once

#include <string>
#include <vector>

namespace kalvex::selfdesk {

// Takes its own request database; 4 without one or for an unknown personnel
// number, else 0 with the lines appended. Query errors reach the caller.
int QuerySalden(const std::string& persNr, std::vector<std::string>& lines);

}  // namespace kalvex::selfdesk
