// Readers of the order tree (tbl_proj_level): single columns of a node, the
// subtree and the selected children of a node, the selected nodes of a level,
// the outermost ancestor below the root, and the key proposals. Nothing here
// renumbers the nested set: the database's triggers do.
//
// A database left empty means the thread's main database. The single
// look-ups let a database error reach the caller (GetProjLftRgt answers
// false instead). The Open operations hand an open query to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// Largest OPos among the children of ownerID; 0 for ownerID 0 or no child.
std::int32_t GetMaxProjOPos(std::int32_t ownerID, db::Database* db = nullptr);
// The child with the largest OPos; 0 when none.
std::int32_t GetLastChildProjRecNo(std::int32_t ownerID);
// The node's bounds; true with both 0 when there is no such node, false only
// on a database error.
bool GetProjLftRgt(std::int32_t recNo, std::int32_t& lft, std::int32_t& rgt, db::Database* db = nullptr);
std::int32_t GetProjOwnerIDByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// The node's Nummer (up to 255 characters); empty when not found.
std::string GetProjNummerByRecNo(std::int32_t recNo, db::Database* db = nullptr);
bool GetProjAutoContinue(std::int32_t recNo, db::Database* db = nullptr);
std::int32_t GetProjRecNoByForeignKey(const std::string& foreignKey, db::Database* db = nullptr);
// The node's name with its ancestors' names ("A // B // C", up to 255
// characters) into text; false, text untouched, for a missing node.
bool GetProjExpandedBez(std::int32_t recNo, std::string& text, db::Database* db = nullptr);
// GetProjExpandedBez of many nodes in one statement per thousand: the
// names of the nodes it answers true for. Errors reach the caller.
std::unordered_map<std::int32_t, std::string> GetProjExpandedBezs(const std::vector<std::int32_t>& recNos,
                                                                  db::Database* db = nullptr);
// The largest numeric ForeignKey plus 1 as decimal text; a key that is not
// a whole decimal number, and NULL, count as 0. Empty without nodes.
std::string GetMaxProjForeignKey();
// The last RecNo the table handed out; 0 when none yet.
std::int64_t GetProjAutoIncValue();

// The node's subtree (the node itself with includeSelf), optionally only the
// open nodes, ordered by the left bound or by level (lowest level first) and
// position. Columns: RecNo, Nummer, Bezeichnung, Status, OwnerID, OPos,
// EbeneNr. Answers the row count; with rows the open query is in query.
// No node: 0 and query untouched. No rows: 0 and query reset. A database
// error resets query and passes on.
std::size_t OpenProjSubtree(std::unique_ptr<db::Query>& query, std::int32_t recNo, bool withStatus,
                            bool includeSelf, bool orderByLevel, db::Database* db = nullptr);
// The children of ownerID that are in the project selection, by OPos and
// Nummer. Row count; query reset without rows.
std::size_t OpenSelChildProjects(std::unique_ptr<db::Query>& query, std::int32_t ownerID,
                                 db::Database* db = nullptr);
// The selected nodes of the level with that Nummer, by Nummer. True with
// rows; otherwise query is reset.
bool OpenSelProjectsOfLevel(std::unique_ptr<db::Query>& query, std::int32_t levelNummer, bool withStatus);

// The outermost ancestor below the root, found through the bounds; with
// includeSelf a top-level node answers itself. 0 for RecNo 0 or none.
std::int32_t GetTopProjRecNoBySet(std::int32_t recNo, bool includeSelf, db::Database* db = nullptr);
// The same found by walking the parents (at most ten steps); 0 when the walk
// reaches parent 0 or does not reach the root.
std::int32_t GetTopProjRecNo(std::int32_t recNo, bool includeSelf, db::Database* db = nullptr);

// A node with its top order as GetTopProjRecNoBySet(recNo, true) finds it,
// and the top order's bounds.
struct ProjTopOrder {
  std::int32_t recNo = 0;
  std::int32_t top = 0, topLft = 0, topRgt = 0;
};
// The top orders of many nodes at once, in two statements whatever the
// number of nodes: the nodes the SELECT `nodes` names in its column v, in
// the order of its column k (then v); nodes without a top order (missing,
// the root, no bounds) are left out. q is a query on the tree's database
// that carries the source's parameters; its text is replaced. Errors reach
// the caller.
// A node of the tree with a left bound above 1, and whether its level
// exists (the nodes a subtree of the selection takes).
struct ProjNodeLeft {
  std::int32_t recNo = 0, lft = 0;
  bool hasLevel = false;
};
// With `tree` set, the nodes the search read are handed out there too, in
// the order of their left bounds (then RecNo), with their levels checked.
std::vector<ProjTopOrder> GetTopProjRecNosBySet(db::Query& q, std::string_view nodes,
                                                std::vector<ProjNodeLeft>* tree = nullptr);

// What GetTopProjRecNo answers for each of the nodes, and the Nummer of
// that top order (as GetProjNummerByRecNo reads it): one statement per step
// of the parents' walk for all nodes together, where the single look-up
// asks two per node and step. Nodes without a top order are left out.
// Errors reach the caller.
struct ProjTopNummer {
  std::int32_t top = 0;
  std::string nummer;
};
std::unordered_map<std::int32_t, ProjTopNummer> GetTopProjNummernByWalk(const std::vector<std::int32_t>& recNos,
                                                                        db::Database* db = nullptr);

// The same walk in one statement for the nodes of the rows of a SELECT: the
// source names k (any key of the caller's) and v (the node); each of its
// rows comes back once, in no particular order, with the top order of its
// node and that order's Nummer where the walk finds one. q is a query on the
// tree's database that carries the source's parameters; its text is
// replaced. Answers nothing (nullopt) when the tree has no root, where the
// walk does not start and GetTopProjNummernByWalk answers each node itself.
// Errors reach the caller.
struct KeyedTopNummer {
  std::int32_t key = 0, node = 0;
  bool hasTop = false;
  ProjTopNummer top;
};
std::optional<std::vector<KeyedTopNummer>> ReadTopProjNummernByWalk(db::Query& q, std::string_view source);
// The same with each row handed to each as it is read, none kept here (a
// source of many rows, model/access/row_walk.h); false, and no row handed
// over, when the tree has no root.
bool ReadTopProjNummernByWalk(db::Query& q, std::string_view source,
                              const std::function<void(const KeyedTopNummer&)>& each);

}  // namespace kalvex
