// The roll-up of the result rows (tbl_erg_bde) into the actual values of
// the order tree (tbl_proj_level).
//
// Levels run from the highest level number to the lowest, so that a parent
// reads the children this pass has written already. A closed node is not
// written, but its stored blocks still count in its parent.
//
// The roll-up writes only the columns it computes: both blocks,
// RecalcedFlag, ChangedFlag, LastChangeByID and a proposed ForeignKey. The
// booking follow-up of the self-service server writes status, actual
// period and stock marks of the same nodes between our read and write; a
// whole-row write would put its changes back.
#pragma once

#include <cstdint>

#include "engine/production/progress.h"
#include "model/tree/proj_node.h"

namespace kalvex {

// Adds every result row of the order (whatever its date) to the node's
// actual block: hours by Modus (2 adds none), cost at the rate times the
// value factor plus the overhead rate, quantities of the rows that count
// when the plan quantity is above 0; then FillSetupTime. False on a
// database error.
bool SumErgebnisseOfProject(tProject_BDE& node, std::int32_t recNo);

// Rolls the rows up into the nodes of "##projsel" (with subtree: the node's
// subtree, made the selection first; false when that selects nothing).
// Both bars step per node, the message queue runs per node and the
// process-wide abort request stops the walk. True when it ran.
bool CalcAuftragIstwerte(std::int32_t recNo, bool subtree, tProgressBar* fortschritt,
                         tProgressBar* gesamtFortschritt);

}  // namespace kalvex
