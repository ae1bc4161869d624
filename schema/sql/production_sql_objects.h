// The SQL objects of the production data: they keep the order tree of
// tbl_proj_level numbered as a nested set, hand a manual status change down
// the tree, stamp the times of a status change, a recalculation and a report,
// stamp the booked order's LastChangeTime whenever a booking or an hour
// record is written, and build the expanded name of an order.
//
// The fourteen objects, in the order they are created (dropped in reverse):
//   functions   GetActRootRecNo, GetProjBez1, GetProjExpandedBez1, GetProjOwnerID
//   procedures  UpdDeleteNode, UpdInsertedNode
//   triggers    CheckLevelRecalced, trg_ProjDelete, trg_ProjInserted,
//               UpdLevelByMBuch, UpdLevelByRBuch, UpdLevelBySNach,
//               UpdLevelStatus, UpdReportLog
//
// PostgreSQL holds all fourteen (plus the trigger functions named kx_...,
// and two helper triggers, see the source). Writers of the order tree are
// serialised by a transaction-level advisory lock while the nested set is
// renumbered, so two concurrent inserts below one parent never overlap.
//
// SQLite has neither stored functions nor procedures, and a trigger there
// fires on one event and cannot assign NEW: each trigger is one or more
// guarded AFTER (or BEFORE DELETE) triggers in built-in SQL named after the
// object (UpdLevelByMBuch_ins, _upd, _del; CheckLevelRecalced_ins, _upd), the
// procedures' work lies in the trigger bodies, and the four functions are
// application functions that RegisterProductionFunctions adds to every SQLite
// connection the database layer opens; they query that same connection. A
// sqlite3 shell gets them by loading the extension kalvex_sqlite.
#pragma once

#include <string>
#include <vector>

#include "schema/ddl.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::schema::production {

// The statements of the two hooks, one statement each.
std::vector<std::string> DropSqlObjectStatements(SqlDialect d);
std::vector<std::string> CreateSqlObjectStatements(SqlDialect d);

// The part's hooks: drop or create all objects on the database.
void DropSQLObjects(db::Database& database);
void CreateSQLObjects(db::Database& database);

// Makes the database layer register GetActRootRecNo, GetProjBez1,
// GetProjExpandedBez1 and GetProjOwnerID on every SQLite connection it opens
// from now on. Idempotent; runs by itself when the schema library's part list
// is linked in, and every program that opens SQLite databases calls it once
// at start to be sure.
void RegisterProductionFunctions();

// The longest expanded name, in characters.
inline constexpr std::size_t kExpandedNameLength = 255;
// At most this many names are joined (also stops a cycle in the owner chain).
inline constexpr int kExpandedNameDepth = 10;

}  // namespace kalvex::schema::production
