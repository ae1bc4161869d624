// Rounding, capping and snapping of the section boundaries by the day
// rule: the rounding rules of arrivals, departures and interruptions, the
// capping windows of the start and the end, and the tolerance within which
// a come or go is taken as the planned start or end.
//
// Entry points in the run's order: RoundBoundaries, then CapAndSnap. Both
// work on every slot FirstIndex..LastIndex with its day rule loaded (a day
// without a rule is measured against the cleared rule, which rounds and
// caps nothing).
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Origins written on moved boundaries.
inline constexpr std::uint8_t kOriginCapped = 10;
inline constexpr std::uint8_t kOriginSnapped = 11;

// Rounds start and end of each section (RundKommen, RundGehen, RundUntbr;
// Opt_31 rounds leave-reason boundaries with Round2nd by RundUntbr). A start
// that continues the previous section's end of the same kind takes that
// end's rounded time; an end rounded before its start takes the start.
void RoundBoundaries(tErgebnis_PZE_Vorstufe& result);

// A start inside KappBeginn moves to its end, a go inside KappEnde to its
// start (origin 10); with ShiftEqualizer, a come or go within that many
// minutes of the planned start or end moves there (origin 11; with Opt_42
// only from before the plan). Generated boundaries stay.
void CapAndSnap(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
