// Process-wide flags of Runwatch's start and end.
#pragma once

namespace kalvex::runwatch {

// True only while the program creates its shared styles, main window and
// job data after the log-in; the forced logout waits for it.
extern bool MainModulesCreating;
// Set once the forced logout has been announced: it comes only once.
extern bool ForcedExitShown;

}  // namespace kalvex::runwatch
