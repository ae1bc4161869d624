// The columns an employee's time account and its archived copy in a close
// share, read into a tMitZeitkonto.
#pragma once

#include "model/master/mitarbeiter.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// The current row of a tbl_mit_zkto or tbl_mar_zkto query: number, balance,
// limits with their follow-up accounts and wage types, carry-over, totals,
// pre-filter and transfer. References (accounts, wage types) are converted
// to numbers on the row's database. The columns only one of the tables has
// are the caller's.
void CopyZeitkontoColumns(const db::Query& q, tMitZeitkonto& k, db::Database& database);

}  // namespace kalvex
