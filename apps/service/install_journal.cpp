/*
 * Runs the recorded undo steps backwards and puts the outcome into words for the failure message.
 */
#include "apps/service/install_journal.h"

#include <exception>

namespace kalvex {

std::string InstallJournal::UndoAll() {
  if (steps_.empty()) return "es wurde nichts verändert";
  std::string left;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    std::optional<std::string> failure;
    // An undo that throws counts as failed, so the steps recorded before it still get their turn.
    try {
      failure = step->second();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (failure) left += (left.empty() ? "" : "; ") + step->first + " (" + *failure + ")";
  }
  steps_.clear();
  return left.empty() ? "alle Schritte davor wurden zurückgenommen" : "nicht zurückgenommen: " + left;
}

}  // namespace kalvex
