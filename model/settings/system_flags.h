// System flags: the one row of tbl_sys_flags in the system database with
// which an administrator blocks log-ins and forces log-outs while the
// programs keep running.
//
// The flags live only in the system database, so every function here works
// on it and takes no database argument: asked on a data database, the change
// test would fail on the missing table, swallow the error and never see a
// change again.
#pragma once

#include <cstdint>

#include "platform/datetime.h"

namespace kalvex {

struct tSystemFlags {
  bool BlockMainAppLogin = false;
  bool BlockAppClientLogin = false;
  bool BlockESSLogin = false;
  bool BlockESSJournal = false;
  bool BlockESSRoster = false;
  bool BlockWebLogin = false;
  bool ForceMainAppLogout = false;
  bool ForceAppClientLogout = false;
  bool ForceESSLogout = false;
  bool ForceESSReload = false;
  // Stamp of the row the record was read from; the change test compares with it.
  TDateTime LastChangeTime = 0;

  void Clear() { *this = tSystemFlags{}; }
  void AssignTo(tSystemFlags& dest) const { dest = *this; }
};

// The flags as last read; refreshed by RefreshSystemFlags. Selfdesk's workers
// refresh and read it inside one lock of their own.
extern tSystemFlags SystemFlags;

// The smallest RecNo of tbl_sys_flags, 0 when the table is empty.
std::int32_t GetSystemFlagsRecNo();
// False (record unchanged) for RecNo 0 or a missing row; errors reach the caller.
bool ReadSystemFlags(tSystemFlags& flags, std::int32_t recNo);
// Inserts a row with the record's flags; every error answers false.
bool InsertSystemFlags(const tSystemFlags& flags);
// True when any flags row is stamped later than SystemFlags; an error of the
// test answers false.
bool SystemFlagsChanged();
// Re-reads the row with the smallest RecNo into SystemFlags when a row has
// changed since the last read, then publishes SystemFlags; an error while
// re-reading reaches the caller and publishes nothing.
void RefreshSystemFlags();
// A copy of SystemFlags as the last RefreshSystemFlags that ended left it:
// for a reader on another thread that must not wait for a refresh under way
// (Selfdesk's gates answer from it when the read is late). Any thread.
tSystemFlags PublishedSystemFlags();

}  // namespace kalvex
