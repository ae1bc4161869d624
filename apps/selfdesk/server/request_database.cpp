#include "apps/selfdesk/server/request_database.h"

#include <exception>

#include "common/data/datamodules.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"

namespace kalvex::selfdesk {

bool AcquireRequestDatabase(RequestDatabase& request) {
  request.database = nullptr;
  Tdm_Common& dm = Get_dm_Common();
  if (!dm.mainSessionPool.Active()) return false;
  try {
    request.session = dm.mainSessionPool.Acquire();
    if (!request.session) return false;
    request.session->SetTimeout(dm.mainSession.Timeout());
    request.database = &request.session->OpenDatabase(dm.mainDatabase.AliasName());
    if (!request.database->Connected()) request.database->Open();
    return true;
  } catch (const std::exception&) {
    request.database = nullptr;
    request.session.Release();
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
