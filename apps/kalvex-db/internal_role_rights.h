// The rights of the internal log-in on the PostgreSQL databases the schema
// tool creates or upgrades.
//
// Selfdesk and Wallboard log in as "kalvex_internal" in the remote mode,
// while the tool creates every table, sequence and function as
// "kalvex_regular", which then owns them. Without grants the internal log-in
// can open a database but not read a single table, so the tool hands it the
// rights the programs use: reading and writing rows, drawing row numbers,
// calling the functions, connecting and making temporary tables (the
// selection tables), and the same for the objects it creates later (default
// privileges). Ownership and with it every change of a table stay with
// "kalvex_regular".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kalvex::db {
class Database;
}  // namespace kalvex::db

namespace kalvex::schema {

enum class RoleRights {
  Granted,      // at least one right was missing and is granted now
  Unchanged,    // the role had every right already
  RoleMissing,  // the cluster has no such role
};

// Grants the programs' rights in one PostgreSQL database, opened as the
// owner of its tables, to the internal log-in; all or nothing.
RoleRights GrantInternalRoleRights(db::Database& database);

// The one line of the tool's output on the internal log-in, from the outcome
// of each database (alias name, outcome) in the order of the run.
std::string InternalRoleReport(const std::vector<std::pair<std::string, RoleRights>>& outcomes);

}  // namespace kalvex::schema
