#include "platform/http/memory_return.h"

#include <malloc.h>

namespace kalvex::http {

bool MemoryReturn::TimeToReturn(std::size_t open) {
  if (FloodGone(open)) {
    looksToReturnAgain_ = kLooksToReturnAgain;
    return true;
  }
  return looksToReturnAgain_ > 0 && --looksToReturnAgain_ == 0;
}

bool MemoryReturn::FloodGone(std::size_t open) {
  const bool falling = open < lastSeen_;
  lastSeen_ = open;
  const std::size_t arrived = taken_ - takenAtLook_;
  takenAtLook_ = taken_;
  if ((height_ < floodSize_ && taken_ < floodSize_) || open > height_ / 4 || falling) return false;
  // The next return needs the connections to fall to a quarter of these:
  // the pages of those still open go back once they have gone.
  height_ = open;
  // Over when few still come and few stand; else a pause inside the
  // flood, or its last part still open.
  if (arrived <= floodSize_ / 10 && open <= floodSize_ / 10) taken_ = takenAtLook_ = 0;
  return true;
}

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace kalvex::http
