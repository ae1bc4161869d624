// The columns of the system flags record, listed once for reader, insert and
// tests (see settings_columns.h for the walkers).
#pragma once

#include "model/settings/system_flags.h"

namespace kalvex {

template <class S, class W>
void VisitSystemFlagsColumns(S& s, W& w) {
  w.Bool("BlockMainAppLogin", s.BlockMainAppLogin);
  w.Bool("BlockAppClientLogin", s.BlockAppClientLogin);
  w.Bool("BlockESSLogin", s.BlockESSLogin);
  w.Bool("BlockESSJournal", s.BlockESSJournal);
  w.Bool("BlockESSRoster", s.BlockESSRoster);
  w.Bool("BlockWebLogin", s.BlockWebLogin);
  w.Bool("ForceMainAppLogout", s.ForceMainAppLogout);
  w.Bool("ForceAppClientLogout", s.ForceAppClientLogout);
  w.Bool("ForceESSLogout", s.ForceESSLogout);
  w.Bool("ForceESSReload", s.ForceESSReload);
}

}  // namespace kalvex
