// The selection fillers as they first landed: each source query walked row
// by row into the table with AddToSelection, the widening node by node with
// GetTopProjRecNoBySet and the subtree query. Kept as the reference the set
// fillers must answer alike (rows, numbering and results), on both engines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/core/obdate.h"

namespace kalvex::testing::rowwalk {

std::size_t SelectProjSubtree(std::int32_t recNo, bool empty);
bool SelectMitOfProjects(std::int32_t recNo, bool useSubtree);
bool SelectRessOfProjects(std::int32_t recNo, bool useSubtree);
bool ExpandProjSelection();
bool SelectProjOfMitInRange(const tObDateRange& range);
bool SelectProjOfRessInRange(const tObDateRange& range);
std::size_t SelectProvisoryProjects(bool empty);
std::size_t SelectChangedProjects(bool empty);
std::size_t SelectProjBookedInRange(bool empty, const tObDate& from, const tObDate& to);
void SelectProjectsForRecalc(const tObDateRange* range, bool expand);
void SelectProjWithResults(int kind, bool expand, const tObDate& from, const tObDate& to);
// The order page's walk: for each node in turn its top order
// (GetTopProjRecNoBySet), and each new top order's subtree added with
// OpenProjSubtree and AddToSelection. Answers the rows added.
std::size_t SelectTopOrderTrees(const std::vector<std::int32_t>& nodes);

}  // namespace kalvex::testing::rowwalk
