// The frame and core-time check and the frame clamping of the section
// boundaries: bookings before the frame or after the core start (and
// their mirror at the end) are recorded as cuts and violations, then the
// boundaries are moved into the frame.
//
// Entry points in the run's order: CheckFrameAndCore (after the planned
// minutes), then ClampIntoFrame. Generated boundaries are never moved or
// cut; boundaries split at midnight (origin 5) are never clamped.
//
// A frame whose end equals its start spans the whole day, as the value
// slots read such windows: a rule without frame (frame 00:00-00:00) must
// not clamp a day's attendance away.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

inline constexpr std::uint8_t kOriginClamped = 4;

// Records start and end cuts (flag, signed seconds, cut time) and the
// day's and result's frame and core-time violations; with Opt_19 a day
// without planned minutes records every come and go as out of frame.
void CheckFrameAndCore(tErgebnis_PZE_Vorstufe& result);

// Moves starts before and ends after the frame onto it (origin 4). On a
// rule built from the deployment plan the frame is the planned section
// that overlaps the attendance most, and the cut is recorded.
void ClampIntoFrame(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
