// The cards of the presence board: one per employee who is employed today
// and not hidden from the board, in the order of the employee query
// (Nachname, then RecNo, so both engines agree on equal names).
#pragma once

#include <cstdint>
#include <string>

namespace kalvex::wallboard {

inline constexpr std::size_t kNameLength = 30;        // characters, not bytes
inline constexpr std::size_t kPersNrLength = 10;
inline constexpr std::size_t kStatusTextLength = 50;

struct BoardCard {
  std::int32_t RecNo = 0;
  std::string PersNr;
  std::string Name;        // "Nachname, Vorname"
  std::int32_t Status = 0;  // presence-state code
  std::string StatusText;  // the state's text, " bis " and the end date when there is one

  friend bool operator==(const BoardCard&, const BoardCard&) = default;
};

// A card from the employee's row and the presence state of today; endText
// is the end date of the absence that decided (empty: none, no " bis ").
BoardCard MakeBoardCard(std::int32_t recNo, const std::string& persNr, const std::string& nachname,
                        const std::string& vorname, std::int32_t status, const std::string& endText);

}  // namespace kalvex::wallboard
