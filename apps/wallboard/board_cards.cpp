/*
 * Turns an employee's values and presence state into a card whose texts are cut to the board's
 * lengths.
 */
#include "apps/wallboard/board_cards.h"

#include "common/rules/reasons.h"
#include "platform/utf8.h"

namespace kalvex::wallboard {

BoardCard MakeBoardCard(std::int32_t recNo, const std::string& persNr, const std::string& nachname,
                        const std::string& vorname, std::int32_t status, const std::string& endText) {
  BoardCard card;
  card.RecNo = recNo;
  card.PersNr = utf8::Left(persNr, kPersNrLength);
  card.Name = utf8::Left(nachname + ", " + vorname, kNameLength);
  card.Status = status;
  std::string text = GetAnwStatusText(status);
  // The end date is added before the cut to 50 characters, so a long state text loses part of the
  // date first.
  if (!endText.empty()) text += " bis " + endText;
  card.StatusText = utf8::Left(text, kStatusTextLength);
  return card;
}

}  // namespace kalvex::wallboard
