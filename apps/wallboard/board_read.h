// The board's read: every employee shown on the board with today's presence
// state, as cards.
//
// ReadBoardCards reads in sets through the model's presence reader
// (model/bookings/presence_set.h, which Runwatch's employee page shares):
// the employees not hidden from the board and employed today, with
// today's presence state, in four queries. It
// answers what ReadBoardCardsPerEmployee answers, the board's original way
// of one employment and one presence-state read per employee, which stays
// for comparison: on a server it costs a round trip per employee and query.
//
// Neither catches: a database error ends the read and reaches the caller.
// The employee query is the first statement, so a user without the right to
// read the employees fails there (db::ErrorKind::NoRight).
#pragma once

#include <functional>
#include <vector>

#include "apps/wallboard/board_cards.h"
#include "common/core/obdate.h"

namespace kalvex {
namespace db {
class Database;
}

namespace wallboard {

std::vector<BoardCard> ReadBoardCards(db::Database& db, const tObDate& today);

// The per-employee way.
std::vector<BoardCard> ReadBoardCardsPerEmployee(db::Database& db, const tObDate& today);

}  // namespace wallboard
}  // namespace kalvex
