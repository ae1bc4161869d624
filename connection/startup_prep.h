// The start-up preparation: after its first connect every program makes sure
// the rows it needs exist and loads the configuration of client 1 into the
// process-wide records.
//
// Missing rows are inserted with their defaults: the system-flags row,
// client 1 "Standard" with its basic settings, global settings and options,
// and, except on the display board, the production-data settings and the
// root of the order tree. An existing row is never changed. When no
// administrator exists, the existing users are made administrators (no user
// is ever inserted).
//
// The inserts run under the seeding lock of each database (system first,
// then main), each in a savepoint of its own: two programs that start at the
// same moment insert every row once, and one failed insert leaves only its
// own row missing.
#pragma once

#include "common/core/obdate.h"

namespace kalvex {

namespace db {
class Database;
}

// The default period of the views: the month up to yesterday.
extern tObDateRange DefaultZeitraum;

// Whether the grids may process data on several threads; cleared by the
// preparation when dialogs are shown and the basic settings ask for it.
// Qt's item views process no data on threads, so the desktop programs read
// nothing here; the flag stays so the basic setting keeps its one effect.
extern bool GridMultiThreading;

// The whole preparation, once after the first connect; not repeated after a
// reconnect. Database errors of the look-ups end it and reach the caller
// (the rows inserted before stay).
void InitSystemData();

// The display board leaves out the production-data steps.
bool PreparesProductionData();

// The steps, each on its own (they insert outside any lock when called alone).
void EnsureSystemFlags();
void EnsureDefaultMandant();
void EnsureMandantSettings();
void EnsureAdmin();
void EnsureSettingsBDE();
void EnsureProjectRoot();
void LoadCurrentMandant();
void LoadBasicSettings();
void LoadGlobalSettings();
void LoadSettingsBDE();
// Leave-reason names 0 to 29 from the database (default: the main database);
// a number without a leave reason keeps its placeholder.
void LoadGehtgrundNamen(db::Database* db = nullptr);
// From the first of yesterday's month to yesterday; for application 3 the
// end is today.
void InitDefaultZeitraum();
void InitDefaultZeitraum(const tObDate& today);

}  // namespace kalvex
