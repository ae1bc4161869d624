// The order follow-up of a production or resource booking: the booked
// order's status moves on by the booking kind, its actual period widens to
// the booking, its stock marks are set, export events go to the planning
// system, and the follow-up climbs to the parent where the rules say so.
//
// Status by kind (ApplyBuchungsArt): "A"/"R" move 0, 1, 3 to 2; "F" (with
// Fertigbuchung) and "E" (unless completion is booked with "F" only) move
// 0 to 3 to 4 and 5 to 6.
#pragma once

#include <cstdint>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "model/tree/proj_node.h"

namespace kalvex {

namespace db {
class Database;
}

// A kind the status table never accepts: the climb goes on without one.
inline constexpr std::uint8_t kBuchungsArtNone = 0;

// Moves the node's status by the kind; true when it changed.
bool ApplyBuchungsArt(tProject_BDE& node, std::uint8_t art);

// Whether a completion booking of that kind completes a lowest-level order,
// by the completion mode and its quantity rule: 0 always, 1 some good or bad
// quantity booked, 2 good plus bad at least the plan quantity, 3 the good
// quantity alone at least the plan quantity.
bool CheckFertigQtyMode(const tProject_BDE& node, std::int32_t projID, std::uint8_t art, db::Database* db = nullptr);

// The follow-up of a booking on projID (see the header comment). False for
// ProjID 0, an unreadable node, a node without level, the root, or when the
// node's write failed; database errors of the look-ups reach the caller.
// writeFailed (when given) is set when one of the follow-up's writes failed,
// the parents' included.
bool UpdateProjStatusByBuchung(std::int32_t projID, std::uint8_t art, bool recursive, const tObDate& datum,
                               const tObTime& zeit, double qtyGood, double qtyBad, double qtyRedo,
                               db::Database* db = nullptr, bool* writeFailed = nullptr);

}  // namespace kalvex
