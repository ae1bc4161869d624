/*
 * Makes sure the rows a program needs exist, then loads the configuration of client 1 into
 * process-wide records. InitSystemData drives it: it locks each connected database, runs the
 * Ensure steps, commits, and only then runs the Load steps. An Ensure step looks for its row and
 * inserts a default when there is none. The client has to come before its settings, which carry
 * its record number. The Ensure steps fill the same global records that the Load steps read into
 * afterwards.
 */
#include "connection/startup_prep.h"

#include <functional>
#include <optional>

#include "model/settings/basic_settings.h"
#include "model/settings/benutzer.h"
#include "common/data/database_defaults.h"
#include "connection/db_connect.h"
#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "common/base/global_state.h"
#include "model/settings/mandant.h"
#include "common/base/program_profile.h"
#include "connection/seeding_lock.h"
#include "model/settings/settings_bde.h"
#include "model/settings/system_flags.h"
#include "model/tree/ebene.h"
#include "model/lookups/gehtgrund_io.h"
#include "model/tree/proj_tree_io.h"
#include "platform/db/database.h"

namespace kalvex {

tObDateRange DefaultZeitraum;
bool GridMultiThreading = true;

namespace {

constexpr std::int32_t kDefaultMandantNummer = 1;

db::Database& SysDb() { return SysDatabaseOr(nullptr); }
db::Database& MainDb() { return MainDatabaseOr(nullptr); }

// One step (its look-up and its insert) in a savepoint of the database it
// works on: an insert that fails (answers false) or a look-up that raises
// leaves the lock's transaction usable for the steps that follow.
void Step(db::Database& db, const std::function<bool()>& step) { RunInSavepoint(db, step); }

// Finds the record number of client 1, which is a different key from its number: inserted settings
// carry the record number, while the ByMandant reads below take the number. Stays 0 when there is
// no such client.
std::int32_t DefaultMandantRecNo() {
  std::int32_t recNo = 0;
  Step(MainDb(), [&recNo] {
    recNo = GetMandantRecNoByNummer(kDefaultMandantNummer);
    return true;
  });
  return recNo;
}

}  // namespace

bool PreparesProductionData() { return Profile.ApplicationID != WallboardProfile().ApplicationID; }

void EnsureSystemFlags() {
  Step(SysDb(), [] {
    // True without an insert counts as success and keeps the savepoint; false is left for a failed
    // insert, which is rolled back. The other Ensure steps answer in the same way.
    if (GetSystemFlagsRecNo() != 0) return true;
    SystemFlags.Clear();
    return InsertSystemFlags(SystemFlags);
  });
}

void EnsureDefaultMandant() {
  Step(MainDb(), [] {
    if (GetMandantRecNoByNummer(kDefaultMandantNummer) != 0) return true;
    CurrentMandant.Clear();
    CurrentMandant.Nummer = kDefaultMandantNummer;
    CurrentMandant.Bezeichnung = "Standard";
    return InsertMandant(CurrentMandant);
  });
}

void EnsureMandantSettings() {
  // Read from the main database but also used for the row in the system database, so
  // EnsureDefaultMandant must have run before.
  const std::int32_t mandant = DefaultMandantRecNo();
  Step(SysDb(), [mandant] {
    if (GetBasicSettingsRecNo(mandant) != 0) return true;
    BasicSettings.Clear();
    BasicSettings.MandID = mandant;
    return InsertBasicSettings(BasicSettings, mandant);
  });
  Step(MainDb(), [mandant] {
    if (GetGlobalSettingsRecNo(mandant) != 0) return true;
    GlobalSettings.Clear();
    GlobalSettings.Mandant = mandant;
    return InsertGlobalSettings(GlobalSettings, mandant);
  });
  Step(MainDb(), [mandant] {
    if (GetGlobalOptionsRecNo(mandant) != 0) return true;
    GlobalOptions.Clear();
    GlobalOptions.Mandant = mandant;
    return InsertGlobalOptions(GlobalOptions, mandant);
  });
  // Only a database without levels gets the two default levels (before its
  // root): resetting existing levels would delete their orders.
  Step(MainDb(), [] { return GetEbenenCount() != 0 || InitDefaultEbenen(); });
}

void EnsureAdmin() {
  // The right side runs only when the count is 0, and its answer then decides whether the
  // savepoint is kept.
  Step(SysDb(), [] { return GetAdminCount() != 0 || EnsureAdminUser(); });
}

void EnsureSettingsBDE() {
  const std::int32_t mandant = DefaultMandantRecNo();
  Step(MainDb(), [mandant] {
    if (GetGlobalSettingsBDERecNo(mandant) != 0) return true;
    GlobalSettings_BDE.Clear();
    GlobalSettings_BDE.Mandant = mandant;
    return InsertGlobalSettingsBDE(GlobalSettings_BDE, mandant);
  });
}

void EnsureProjectRoot() {
  Step(MainDb(), [] { return GetProjRootRecNo() != 0 || RebuildProjRoot(); });
}

void LoadCurrentMandant() { ReadMandant(CurrentMandant, DefaultMandantRecNo()); }

void LoadBasicSettings() {
  ReadBasicSettingsByMandant(BasicSettings, kDefaultMandantNummer);
  // Only ever cleared here: a later load with the setting off does not switch it on again.
  if (ShowErrorDialogs && BasicSettings.SuppressGridMT) GridMultiThreading = false;
}

void LoadGlobalSettings() {
  ReadGlobalSettingsByMandant(GlobalSettings, kDefaultMandantNummer);
  ReadGlobalOptionsByMandant(GlobalOptions, kDefaultMandantNummer);
}

void LoadSettingsBDE() {
  ReadGlobalSettingsBDEByMandant(GlobalSettings_BDE, kDefaultMandantNummer);
  GlobalSettings_BDE.EnableGenStamm();
}

void LoadGehtgrundNamen(db::Database* db) {
  // The loop counter is both the leave reason's number and the index, so GehtgrundNamen needs at
  // least 30 entries.
  for (int i = 0; i < 30; ++i) {
    const std::string name = GetGehtgrundBezeichnung(static_cast<std::uint8_t>(i), &MainDatabaseOr(db));
    if (!name.empty()) GehtgrundNamen[static_cast<std::size_t>(i)] = name;
  }
}

// Both ends come from yesterday, not today: on 1 March 2024 the period is 1 to 29 February. For
// application 3 only the end moves, after the start is fixed, which gives 1 February to 1 March.
void InitDefaultZeitraum(const tObDate& today) {
  tObDate end = today;
  end.PrevDay();
  DefaultZeitraum.To = end;
  DefaultZeitraum.From = tObDate(1, end.Month, end.Year);
  if (Profile.ApplicationID == 3) DefaultZeitraum.To.NextDay();
}

void InitDefaultZeitraum() {
  tObDate today;
  today.SetToday();
  InitDefaultZeitraum(today);
}

void InitSystemData() {
  const bool production = PreparesProductionData();
  {
    // System database first, then main: every program locks in this order.
    std::optional<SeedingLock> sysLock;
    // Declared after sysLock, so it is destroyed first when an error leaves the block, the same
    // order as the commits below.
    std::optional<SeedingLock> mainLock;
    // For a database that is not connected the optional stays empty, and the commit below passes
    // over it.
    if (SysDb().Connected()) sysLock.emplace(SysDb());
    if (MainDb().Connected()) mainLock.emplace(MainDb());
    EnsureSystemFlags();
    EnsureDefaultMandant();
    EnsureMandantSettings();
    EnsureAdmin();
    if (production) {
      EnsureSettingsBDE();
      EnsureProjectRoot();
    }
    // Committed by hand so that a failing commit reaches the caller; the lock's destructor would
    // only trace it.
    if (mainLock) mainLock->Commit();
    if (sysLock) sysLock->Commit();
  }
  // Read outside the lock: the read catches its own errors, which inside the
  // lock's transaction would spoil it on PostgreSQL.
  RefreshSystemFlags();
  LoadCurrentMandant();
  LoadBasicSettings();
  LoadGlobalSettings();
  if (production) LoadSettingsBDE();
  LoadGehtgrundNamen();
  InitDefaultZeitraum();
  // Comes last because the flags and basic settings loaded above belong to the system database.
  // Either Keep flag, or a program without the internal login, leaves the connection open.
  if (!Profile.KeepUserTable && !Profile.KeepSysConnection && Profile.UseInternalLogin) DisconnectSysDatabase();
}

}  // namespace kalvex
