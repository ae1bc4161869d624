// The steps an installation has done so far, each with its way back. When a
// later step fails, the earlier ones are undone, last first, so that a
// failed installation leaves the machine as it found it; what cannot be
// undone is named, so the administrator knows what is left.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalvex {

class InstallJournal {
 public:
  // Undoes one step; answers nothing when it was undone, else why not.
  using Undo = std::function<std::optional<std::string>()>;

  // what: the step as the message names it ("Benutzer kalvex angelegt").
  void Done(std::string what, Undo undo) { steps_.emplace_back(std::move(what), std::move(undo)); }

  // Undoes every step, last first, and forgets them. Answers the end of the
  // failure's message: that nothing was changed, that everything was undone,
  // or which steps are left and why.
  std::string UndoAll();

 private:
  std::vector<std::pair<std::string, Undo>> steps_;
};

}  // namespace kalvex
