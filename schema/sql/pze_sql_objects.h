// The SQL objects of the part "PZE": the trigger MakeZMDays, which gives a new
// simple time model its seven day rows, and the trigger UpdAbwTrans, which
// marks a transferred absence for another transfer when its range or reason
// changes. The part's drop hook runs before its table loop and the create
// hook after it, so a restructured table never carries a stale trigger.
#pragma once

#include <string>
#include <vector>

#include "schema/ddl.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::schema {

// Drops UpdAbwTrans, then MakeZMDays; does nothing for a trigger that is missing.
void DropPzeSqlObjects(db::Database& database);

// Creates MakeZMDays, then UpdAbwTrans, in the dialect of the database's engine.
void CreatePzeSqlObjects(db::Database& database);

// The statements CreatePzeSqlObjects runs on an engine of dialect `d`.
std::vector<std::string> PzeSqlObjectStatements(SqlDialect d);

}  // namespace kalvex::schema
