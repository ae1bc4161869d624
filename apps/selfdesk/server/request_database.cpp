#include "apps/selfdesk/server/request_database.h"

#include <atomic>
#include <chrono>
#include <exception>

#include "apps/selfdesk/server/db_failure_log.h"
#include "common/data/datamodules.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/http/memory_return.h"

namespace kalvex::selfdesk {

namespace {

std::atomic<bool> connectionLost{false};

// A pooled session's page cache idle this long goes back, and the
// allocator's free pages with it: without calls, the caches of a burst and
// the heap the calls freed would stay resident for good (the main session
// keeps its own).
constexpr std::chrono::seconds kIdleCacheRelease{5};

}  // namespace

bool NoteConnectionLost() { return !connectionLost.exchange(true); }

void NoteConnectionRestored() { connectionLost = false; }

bool ConnectionKnownLost() { return connectionLost.load(); }

bool AcquireRequestDatabase(RequestDatabase& request) {
  request.database = nullptr;
  Tdm_Common& dm = Get_dm_Common();
  if (ConnectionKnownLost()) {
    DatabaseFailureLog().Report(DbFailureKind::NoRequestDatabase, CurrentRemoteFunction(),
                                "the connection to the database was lost, reconnecting");
    return false;
  }
  if (!dm.mainSessionPool.Active()) {
    DatabaseFailureLog().Report(DbFailureKind::NoRequestDatabase, CurrentRemoteFunction(),
                                "not connected to the database");
    return false;
  }
  dm.mainSessionPool.ReleaseWhenIdle(kIdleCacheRelease, [] { http::ReturnFreeMemory(); });
  try {
    request.session = dm.mainSessionPool.Acquire();
    if (!request.session) {
      DatabaseFailureLog().Report(DbFailureKind::NoRequestDatabase, CurrentRemoteFunction(), "no session in the pool");
      return false;
    }
    request.session->SetTimeout(dm.mainSession.Timeout());
    request.database = &request.session->OpenDatabase(dm.mainDatabase.AliasName());
    if (!request.database->Connected()) request.database->Open();
    return true;
  } catch (const std::exception& e) {
    // No request database is answered by the handler's code (4), with the line below.
    request.database = nullptr;
    request.session.Release();
    DatabaseFailureLog().Report(DbFailureKind::NoRequestDatabase, CurrentRemoteFunction(), e.what());
    return false;
  }
}

bool ReleaseRequestDatabase(RequestDatabase& request) {
  if (request.database == nullptr) return false;
  ReleaseSelectionTables();
  request.database = nullptr;
  if (!request.session) return false;
  request.session.Release();
  return true;
}

}  // namespace kalvex::selfdesk
