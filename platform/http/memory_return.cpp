#include "platform/http/memory_return.h"

#include <malloc.h>

namespace kalvex::http {

bool MemoryReturn::FloodGone(std::size_t open) {
  const bool falling = open < lastSeen_;
  lastSeen_ = open;
  if ((height_ < floodSize_ && taken_ < floodSize_) || open > height_ / 4 || falling) return false;
  height_ = open;
  taken_ = 0;
  return true;
}

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace kalvex::http
