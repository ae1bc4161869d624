// The root of the order tree (tbl_proj_level): the artificial node
// "<Alle Projekte>" with left bound 1 under which the top level hangs.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
}

// RecNo of the root node; 0 when there is none. Query errors reach the caller.
std::int32_t GetProjRootRecNo(db::Database* db = nullptr);
// Largest right bound of the nodes that have a level; 0 without nodes.
std::int32_t GetMaxProjRGT(db::Database* db = nullptr);
// Re-creates the root on the main database inside one transaction and hangs
// the nodes of the top level under it. False, with everything rolled back,
// on any error.
bool RebuildProjRoot();

}  // namespace kalvex
