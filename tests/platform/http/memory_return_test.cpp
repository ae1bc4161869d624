// When the listener gives a flood's free pages back (MemoryReturn): once
// the connections have fallen to a quarter of their height and stopped
// falling, after a flood that stood high or whose connections went about as
// fast as they came; a pause inside a flood does not end it, and what
// still stood at a return goes back when it goes; and each return is
// followed by one more a few looks later.
#include "platform/http/memory_return.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace kalvex::http {
namespace {

// One look of the listener: `taken` connections came since the last one
// (the open count rising to `peak` meanwhile), `open` are open now.
struct Look {
  std::size_t taken;
  std::size_t peak;
  std::size_t open;
  bool returns;
};

TEST(MemoryReturn, GivesThePagesBackOnceTheFloodHasGone) {
  struct Case {
    const char* what;
    std::vector<Look> looks;
  };
  const Case cases[] = {
      {"a flood that stood high, then went",
       {{2000, 2000, 2000, false}, {0, 0, 300, false}, {0, 0, 300, true}, {0, 0, 300, false}, {0, 0, 0, false},
        {0, 0, 0, true}, {0, 0, 0, false}}},
      {"everyday traffic: no flood", {{500, 10, 0, false}, {400, 10, 0, false}, {0, 0, 0, false}}},
      {"connections going as fast as they come",
       {{1500, 200, 40, true}, {0, 0, 40, false}, {0, 0, 0, false}, {0, 0, 0, true}, {50, 10, 0, false}}},
      {"a pause inside such a flood: its last part goes back too",
       {{1200, 400, 50, true}, {600, 400, 400, false}, {0, 0, 20, false}, {0, 0, 20, true}, {0, 0, 20, false}}},
      {"those still standing at the return go back when they go",
       {{10000, 1300, 313, true}, {0, 0, 313, false}, {0, 0, 0, false}, {0, 0, 0, true}, {0, 0, 0, false}}},
      {"once more five looks after a return",
       {{2000, 2000, 2000, false}, {0, 0, 300, false}, {0, 0, 300, true}, {0, 0, 300, false}, {0, 0, 300, false},
        {0, 0, 300, false}, {0, 0, 300, false}, {0, 0, 300, true}, {0, 0, 300, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryReturn memory(1000);
    for (std::size_t n = 0; n < c.looks.size(); ++n) {
      const Look& look = c.looks[n];
      for (std::size_t i = 0; i < look.taken; ++i) memory.Opened(look.peak);
      EXPECT_EQ(memory.TimeToReturn(look.open), look.returns) << "look " << n + 1;
    }
  }
}

}  // namespace
}  // namespace kalvex::http
