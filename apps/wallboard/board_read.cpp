/*
 * Reads the board's cards in two ways that share the filter and the sort order, so their results
 * can be compared card by card. The set read hands both to ReadPresenceSet as a selection; the
 * other runs its own employee query and asks for employment and presence one employee at a time.
 * Both build their cards with MakeBoardCard.
 */
#include "apps/wallboard/board_read.h"

#include <string>

#include "model/bookings/anwesenheit.h"
#include "model/bookings/presence_set.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::wallboard {

namespace {

// Who is shown, and in which order: the surnames in German order, the same
// on both engines; RecNo breaks ties between equal names.
constexpr const char* kShownOnBoard = "COALESCE(NoDororaz,FALSE) IS FALSE";

std::string BoardOrder(db::Database& db) { return db.GetDialect().GermanSortKey("Nachname") + ",RecNo"; }

void AddEmployeeQuery(db::Query& q, db::Database& db) {
  q.Add("SELECT RecNo,PersNr,Nachname,Vorname FROM tbl_mit");
  // A NULL in NoDororaz counts as FALSE, so such an employee is shown.
  q.Add(std::string(" WHERE ") + kShownOnBoard);
  q.Add(" ORDER BY " + BoardOrder(db));
}

}  // namespace

std::vector<BoardCard> ReadBoardCards(db::Database& db, const tObDate& today) {
  PresenceSelection selection;
  selection.where = kShownOnBoard;
  selection.orderBy = BoardOrder(db);
  // Both ends are today, so employment is judged for this single day, as in the per-employee read.
  selection.employedIn = tObDateRange{today, today};
  selection.day = today;
  std::vector<BoardCard> cards;
  for (const EmployeePresence& e : ReadPresenceSet(db, selection)) {
    cards.push_back(MakeBoardCard(e.RecNo, e.PersNr, e.Nachname, e.Vorname, e.State, e.EndText));
  }
  return cards;
}

std::vector<BoardCard> ReadBoardCardsPerEmployee(db::Database& db, const tObDate& today) {
  db::Query employees(db);
  AddEmployeeQuery(employees, db);
  employees.Open();
  const tObDateRange day{today, today};
  std::vector<BoardCard> cards;
  for (; !employees.Eof(); employees.Next()) {
    const std::int32_t recNo = employees.AsInt("RecNo");
    // Employment is not part of this query, so it is checked here, before the presence state is
    // read for someone who gets no card.
    if (!IsMitarbeiterBeschaeftigt(recNo, day, &db)) continue;
    std::string endText;
    const std::int32_t state = GetAnwesenheitsStatus(recNo, today, endText, &db);
    cards.push_back(MakeBoardCard(recNo, employees.AsString("PersNr"), employees.AsString("Nachname"),
                                  employees.AsString("Vorname"), state, endText));
  }
  return cards;
}

}  // namespace kalvex::wallboard
