// Gives the memory of a flood of connections back to the system once the
// flood has gone.
//
// A flood of thousands of slow or idle connections leaves the allocator's
// bytes in use where they were before it (nothing is leaked: each
// connection frees what it took), but glibc keeps the freed pages in the
// arenas of the I/O threads that allocated them, scattered among pages
// still in use, and trims an arena's top only. The process would keep the
// flood's height as resident size. So when the open connections have
// fallen to a quarter of their height and have stopped falling (the
// flood's last connections are gone too), after a height of at least
// floodSize or at least floodSize connections taken, the listener asks the
// allocator to give its free pages back (malloc_trim); it looks every
// second. The count of connections taken stands for the floods
// whose connections go about as fast as they come (handshakes closed to
// make room, slow arrivals): they never stand high, yet leave their pages.
// Such a flood may also pause and seem gone, or leave a few hundred of its
// connections standing at the look that returns its pages: while more than
// a tenth of floodSize connections came since the last look or stand open,
// the flood is not taken as over, and the pages go back once more when
// those still open have fallen to a quarter (a few returns per flood).
// Each return is followed by one more kLooksToReturnAgain looks later: what
// the flood's last connections and its calls let go just after the return,
// and the part of an I/O thread that was running a call through the
// return's moment, go back then.
#pragma once

#include <cstddef>

namespace kalvex::http {

class MemoryReturn {
 public:
  explicit MemoryReturn(std::size_t floodSize) : floodSize_(floodSize) {}

  // On every connection taken, with the count now open.
  void Opened(std::size_t open) {
    if (open > height_) height_ = open;
    ++taken_;
  }
  static constexpr int kLooksToReturnAgain = 5;

  // Now and then: whether the pages are to go back now, because the flood
  // has gone (then the next flood is counted from here) or a return was
  // kLooksToReturnAgain looks ago.
  bool TimeToReturn(std::size_t open);

 private:
  bool FloodGone(std::size_t open);

  const std::size_t floodSize_;
  std::size_t height_ = 0;
  std::size_t lastSeen_ = 0;  // the count at the last look
  std::size_t taken_ = 0;     // connections taken since the flood's start
  std::size_t takenAtLook_ = 0;
  int looksToReturnAgain_ = 0;
};

// malloc_trim(0): every arena's free pages back to the system.
void ReturnFreeMemory();

}  // namespace kalvex::http
