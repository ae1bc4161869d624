// The value handler of the exception list ("repBewListeAusn"), a report
// definition that no remote function prints: the text of its variable
// "ParmStr" for the time-account postings of an exception row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex::db {
class Database;
}

namespace kalvex::selfdesk {

// The columns of an exception row (tbl_ausnahme) that "ParmStr" shows.
struct AusnValueRow {
  std::int32_t Art = 0;
  double AccChg_Amount = 0;  // hours, as the table holds them
  std::int32_t AccChg_Source = 0, AccChg_Dest = 0;  // time-account numbers
};

// For "ParmStr" (in any case): kind 6 (credit) the amount with two decimals,
// " h (", the amount as hours and minutes, ") auf Konto " and the target
// account's short name; kind 7 (debit) the same with ") von Konto " and the
// source account; any other kind "???". Other variables have no value here
// (nullopt). The short names are read on db (none: the main database).
std::optional<std::string> repBewListeAusnGetValue(std::string_view variable, const AusnValueRow& row,
                                                   db::Database* db = nullptr);

}  // namespace kalvex::selfdesk
