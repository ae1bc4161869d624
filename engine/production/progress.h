// The progress bars a caller hands to a production-order evaluation.
//
// The engine knows no widgets: a bar is this small interface, which a
// program binds to its own bar (Runwatch to a Qt progress bar). Both bars
// are optional; a run passes nullptr for the ones it has not got.
#pragma once

#include <cstdint>

namespace kalvex {

class tProgressBar {
 public:
  virtual ~tProgressBar() = default;
  virtual std::int32_t Position() const = 0;
  virtual void SetPosition(std::int32_t position) = 0;
  virtual std::int32_t Min() const = 0;
  virtual void SetMin(std::int32_t min) = 0;
  virtual std::int32_t Max() const = 0;
  virtual void SetMax(std::int32_t max) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
};

// The bar (when given) starts over at 0 of 0..n and is shown; the total
// bar's maximum (when given) grows by n. With either bar given the message
// queue runs once, so that the program paints them.
void SetupProgress(tProgressBar* bar, tProgressBar* total, std::int32_t n);
// Each given bar moves on by step; with either given the queue runs once.
void StepProgress(tProgressBar* bar, tProgressBar* total, std::int32_t step);

}  // namespace kalvex
