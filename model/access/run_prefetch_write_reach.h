// Which tables a write may reach through the schema's triggers, for the
// guard of the prefetch's held rows (platform/db/held_reads.h): a DELETE
// on a parent table empties its child tables through the cascade
// triggers, an INSERT into a simple time model writes its day rows.
//
// Rule: the reach is derived from the trigger statements the schema itself
// creates, never written down by hand, so a new reference or trigger is
// guarded the day it is made. SQLite's form is read for both engines: each
// trigger exists on both with the same observable effect (where PostgreSQL
// assigns NEW in a BEFORE trigger, SQLite updates the row itself), and
// SQLite's bodies are plain statements whose tables can be read off.
#pragma once

#include <string>
#include <vector>

#include "platform/db/held_reads.h"

namespace kalvex::run_prefetch_detail {

// Every CREATE TRIGGER statement of the schema in SQLite's form: the row
// triggers of every table, the cascades of every reference whose two
// tables the schema describes, and the triggers among the parts' SQL objects.
std::vector<std::string> SchemaTriggerStatements();

// The tables each write may reach through `triggers` (CREATE TRIGGER
// statements in SQLite's form), followed to any depth.
db::held_reads::WriteReach WriteReachOf(const std::vector<std::string>& triggers);

// Registers the schema's reach with the held reads' guard, once per
// process (Debug builds; Release builds have no guard).
void RegisterSchemaWriteReach();

}  // namespace kalvex::run_prefetch_detail
