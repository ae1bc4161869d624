// Reading an order node (tbl_proj_level) into a tProject_BDE and writing it
// back with one prepared UPDATE, as the roll-up does for many nodes in a row:
//
//   std::unique_ptr<db::Query> upd;
//   PrepareProjUpdate(upd);
//   for (...) { ReadProject(node, recNo); ...; ExecProjUpdate(upd.get(), node, recNo); }
//   FreeProjUpdate(upd);
//
// Every write sets ChangedFlag and LastChangeByID (the logged-in user). A
// node written with RecalcedFlag set gets RecalcTime equal to the
// LastChangeTime of that write (the table's triggers see to it), so it does
// not count as changed afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/tree/proj_node.h"

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// Copies the current row of a query on tbl_proj_level into the node, then
// calculates both blocks and marks the node as not recalculated. False on
// any error.
bool ReadProjectFromDataSet(const db::Query& query, tProject_BDE& node);
// Reads the node by RecNo from the main database; false when not found.
// A database error passes to the caller.
bool ReadProject(tProject_BDE& node, std::int32_t recNo);

// The UPDATE statement of one node by :RECNO (lines end in CR LF).
const std::string& ProjUpdateSQL();
// Puts the UPDATE statement into the query; nothing for no query.
void SetProjUpdateSQL(db::Query* query);
// A new query holding the prepared UPDATE, time-out 300 s. A database error
// resets query and passes to the caller.
bool PrepareProjUpdate(std::unique_ptr<db::Query>& query, db::Database* db = nullptr);
// The ForeignKey a node without one gets when keys are made from RecNo:
// the RecNo (the next key for a node not yet written), or the largest
// numeric key plus 1 when another node has that one already.
std::string ProposeForeignKey(std::int32_t recNo);
// Binds every parameter but RECNO from the node. A node without parent gets
// the root as its parent; an empty ForeignKey gets a proposal when
// BarcodeFromRecNo is on (RecNo as text, else the largest numeric key plus
// 1); the proposal stays in the node. False on any error.
bool WriteProjectToDataSet(db::Query& query, std::int32_t recNo, tProject_BDE& node);
// Binds and executes the UPDATE for RecNo; false for no query, RecNo 0, a
// failed binding or a failed execution.
bool ExecProjUpdate(db::Query* query, tProject_BDE& node, std::int32_t recNo);
// Frees the query; false when there was none.
bool FreeProjUpdate(std::unique_ptr<db::Query>& query);

}  // namespace kalvex
