// The short names the attendance tests write their tables with: the days of
// the evaluation week by their index in a result (Monday 3.6.2024 is index
// 1) and the booking kinds. They are defined once here, since a test
// program compiles its files in batches that share one namespace: each
// file takes the names it uses with a using-declaration.
#pragma once

#include <cstdint>

#include "model/bookings/zeitbuchung.h"

namespace kalvex::testing {

inline constexpr std::int32_t Mo = 1, Tu = 2, We = 3, Th = 4, Fr = 5, Sa = 6, Su = 7;

inline constexpr std::uint8_t K = kBuchungKommen;
inline constexpr std::uint8_t G = kBuchungGehen;

}  // namespace kalvex::testing
