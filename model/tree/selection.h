// The selection tables of a connection: "##projsel" (orders), "##mitsel"
// (employees) and "##resssel" (resources), each with RecNo and iSortOrder
// (the order of adding, from 1) and unique indices on both. The operations
// fill them from the order tree, the bookings and the results; the
// evaluations, views and server functions read them by name in their SQL.
//
// Each filler appends with one INSERT ... SELECT on the connection,
// with the rows, order and numbers that walking its query through
// AddToSelection would give; only a private project selection on another
// connection is still filled row by row.
//
// The tables are those of the calling thread's main database: the data
// modules' own on the process's main database, else tables of the same
// definition on the thread's database. Callers use them from one thread at
// a time. Queries run on the main database; each is freed inside its call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/obdate.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/selection_set.h"

namespace kalvex {

namespace db {
class Database;
class MemTable;
class Query;
}  // namespace db

db::MemTable& ProjSelTable();
db::MemTable& MitSelTable();
db::MemTable& RessSelTable();
// Forgets this thread's own selection tables (they are made again on next
// use). Not needed for the right table: one kept for a database that is
// gone, or whose connection was reset, is never taken for a new one's.
void ReleaseSelectionTables();

// Appends the integer values of the source's column (NULL counts as 0) in
// row order, each with the next sort number; a value the table holds already
// is refused by the unique index and uses no number. True.
bool AddToSelection(db::MemTable& table, db::Query& source, std::string_view fieldName);
// The same; with freeSource the source is freed on every path.
bool AddToSelection(db::MemTable& table, std::unique_ptr<db::Query>& source, std::string_view fieldName,
                    bool freeSource);

// The project selection of another database than the main one, made by
// OpenProjSelTable; nullptr when none.
db::MemTable* PrivateProjSel();
// Without a database (or with the main one): the main project selection;
// true. With another database: makes sure of a private "##projsel" on it (an
// earlier one of another database is closed first); true.
bool OpenProjSelTable(db::Database* db = nullptr);

// Adds the node with its subtree (ordered by the left bound) to the project
// selection, emptied first with empty; with a database to its private one.
// Answers the selection's row count, 0 when the node has no subtree.
std::size_t SelectProjSubtree(std::int32_t recNo, bool empty, db::Database* db = nullptr);
// Fills the employee selection with the employees booked (production
// bookings and hour records) on the selected orders; with useSubtree the
// project selection is first made the node's subtree. False without rows.
bool SelectMitOfProjects(std::int32_t recNo, bool useSubtree);
// The same for the resources booked on the selected orders.
bool SelectRessOfProjects(std::int32_t recNo, bool useSubtree);
// Widens the project selection to the whole subtrees of the top-level orders
// of its nodes. False when the selection is empty or on an error.
bool ExpandProjSelection();
// Adds to the project selection, without emptying it, the whole subtree of
// the top order of each node the SELECT names (column v, in the order of
// column k), the top orders in the order of their first node: what asking
// GetTopProjRecNoBySet for each node in turn and adding each new top
// order's subtree (OpenProjSubtree, AddToSelection) gives, in a handful of
// statements whatever the number of nodes. q is a query on the main
// database carrying the source's parameters; its text is replaced. A caller
// that has just emptied the selection says so with TableState::Empty, which
// spares the statement its look-ups of the rows held. Answers the rows
// added. Errors reach the caller.
std::size_t SelectTopOrderTrees(db::Query& q, std::string_view nodes,
                                TableState state = TableState::MayHoldRows);
// The project selection made to hold just what SelectTopOrderTrees of the
// nodes would add to it emptied, in steps, so that a page can read the
// selection's rows before it knows whether they stand (and read again when
// not): the top orders of the nodes, each once at the place of its first
// node (q is a query on the main database carrying the nodes' SELECT's
// parameters; its text is replaced; the SELECT must not read the
// selection); the statement that tells whether the selection holds their
// trees already, into q without running it (RowsHeldAnswer of the opened q
// answers); and the selection made to hold the trees: when it holds exactly
// those rows already (the same orders with the same numbers, as a page
// refreshed on a timer finds them) it is left as it is, else it is emptied
// and filled; the comparison is left out when the caller knows they differ.
// Answers the rows it holds. Errors reach the caller.
struct TopOrderTrees {
  std::vector<ProjTopOrder> tops;
  std::vector<ProjNodeLeft> tree;  // the nodes the search read
};
TopOrderTrees TopOrdersOfNodes(db::Query& q, std::string_view nodes);
void SetTopOrderTreesHeldQuery(db::Query& q, const TopOrderTrees& trees);
std::size_t ReplaceWithTopOrderTrees(const TopOrderTrees& trees, bool compare = true);
// Adds the orders booked by the selected employees (resources) in the range
// that are not selected yet. False when the employee (resource) selection is
// empty, nothing was found or on an error.
bool SelectProjOfMitInRange(const tObDateRange& range);
bool SelectProjOfRessInRange(const tObDateRange& range);
// Open orders with provisional results; answers the rows found.
std::size_t SelectProvisoryProjects(bool empty);
// Open orders changed since their last recalculation.
std::size_t SelectChangedProjects(bool empty);
// Open orders with a booking or hour record from the from date's start to
// the end of the to date.
std::size_t SelectProjBookedInRange(bool empty, const tObDate& from, const tObDate& to);
// The orders Runwatch recalculates: provisional results, changed, and (with
// a range) booked in the range; closed orders never enter through these.
// With expand the selection is widened to whole top-level orders, closed
// nodes included.
void SelectProjectsForRecalc(const tObDateRange* range, bool expand);
// Adds the orders with result rows touching the range (kind 0: of employees
// or resources, 1: of employees, 2: of resources, other: any), without
// emptying; then widens with expand.
void SelectProjWithResults(int kind, bool expand, const tObDate& from, const tObDate& to);
// SelectProjWithResults with expand into the emptied project selection, in
// fewer statements: the same rows in the same order.
void SelectProjTreesWithResults(int kind, const tObDate& from, const tObDate& to);

}  // namespace kalvex
