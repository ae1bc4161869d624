// Runwatch keeps its run state in process-wide globals (the system flags, the
// logged-in user, the INI settings, the flags the start and the forced exit
// set). Every test that builds a Runwatch window starts from them cleared, or
// one test's log-in or settings would leak into the next.
#pragma once

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/runwatch_state.h"
#include "common/base/global_state.h"
#include "model/settings/benutzer.h"
#include "model/settings/system_flags.h"

namespace kalvex::testing {

inline void ResetRunwatchGlobals() {
  CalcAbortRequested = false;
  runwatch::MainModulesCreating = false;
  runwatch::ForcedExitShown = false;
  SystemFlags.Clear();
  CurrentBenutzer.Clear();
  runwatch::JMSettings.Clear();
}

}  // namespace kalvex::testing
