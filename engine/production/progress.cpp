/*
 * Resets the one bar to a range of n and widens the total's range by as much, then moves both by
 * the same step.
 */
#include "engine/production/progress.h"

#include "engine/message_queue.h"

namespace kalvex {

void SetupProgress(tProgressBar* bar, tProgressBar* total, std::int32_t n) {
  if (bar != nullptr) {
    // Range first: a bar may clamp the position to its range.
    bar->SetMin(0);
    bar->SetMax(n);
    bar->SetPosition(0);
    bar->SetVisible(true);
  }
  // The total keeps its position: a maximum of 30 and n of 20 give 50.
  if (total != nullptr) total->SetMax(total->Max() + n);
  if (bar != nullptr || total != nullptr) RunMessageQueue();
}

void StepProgress(tProgressBar* bar, tProgressBar* total, std::int32_t step) {
  if (bar != nullptr) bar->SetPosition(bar->Position() + step);
  if (total != nullptr) total->SetPosition(total->Position() + step);
  if (bar != nullptr || total != nullptr) RunMessageQueue();
}

}  // namespace kalvex
