/*
 * Carries one remote call from lock to release: a step that fails puts its code into the call's
 * result and tells the handler to stop.
 */
#include "apps/selfdesk/server/request_scope.h"

#include "model/master/mitarbeiter_lookups.h"

namespace kalvex::selfdesk {

RequestScope::RequestScope(http::CallContext& call) : call_(call), lock_(call.module.Lock()) {}

RequestScope::~RequestScope() {
  // The scope was built on the request database, so it ends before that is given back. The lock
  // follows as a member, after this body.
  mainScope_.reset();
  ReleaseRequestDatabase(request_);
}

bool RequestScope::Gate(bool (*gate)(), int code) {
  if (!gate()) return true;
  call_.result.SetRes(code);
  return false;
}

bool RequestScope::OpenDatabase(int code) {
  if (!AcquireRequestDatabase(request_)) {
    call_.result.SetRes(code);
    return false;
  }
  mainScope_.emplace(*request_.database);
  return true;
}

bool RequestScope::OpenDatabaseOrAnswerNothing() {
  if (OpenDatabase(kResOk)) return true;
  call_.result.Clear();
  return false;
}

std::int32_t RequestScope::FindEmployee(const std::string& persNr) {
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, request_.database);
  if (mitID == 0) call_.result.SetRes(kResUnknownEmployee);
  return mitID;
}

}  // namespace kalvex::selfdesk
