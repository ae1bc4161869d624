/*
 * Decides which employee or resource keys the current user may see. Each factory picks the source
 * once, and the call operator then answers every key from it. A listed set is a snapshot: later
 * changes to the rights table show only in a newly made object.
 */
#include "apps/runwatch/page_rights.h"

#include <exception>
#include <string>

#include "model/access/model_database.h"
#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex::runwatch {

namespace {

// The user's keys of a loaded rights table; an error lists nobody, as the
// single check answers false on an error.
std::unordered_set<std::int32_t> ListedKeys(const char* select) {
  std::unordered_set<std::int32_t> keys;
  try {
    db::Query q(ModelDatabase(nullptr));
    q.Add(select);
    q.ParamByName("UserID") = CurrentBenutzer.RecNo;
    q.Open();
    for (; !q.Eof(); q.Next()) keys.insert(VarAsIntDef(q.Field(0), 0));
  } catch (const std::exception& e) {
    // Keys read before the failure are dropped too, so an error halfway through does not leave a
    // partial list.
    keys.clear();
    LogFailureByResult("ListedKeys", e);
  }
  return keys;
}

}  // namespace

VisibleKeys VisibleKeys::Employees() {
  if (CurrentBenutzer.HasAlleDaten()) return VisibleKeys(false, Source::All);
  if (!MitRightsLoaded) return VisibleKeys(false, Source::EachKey);
  VisibleKeys keys(false, Source::Listed);
  keys.listed_ = ListedKeys("SELECT MitID FROM ##mitright WHERE UserID = :UserID");
  return keys;
}

VisibleKeys VisibleKeys::Resources() {
  if (CurrentBenutzer.HasAlleDaten()) return VisibleKeys(true, Source::All);
  if (!RessRightsLoaded) return VisibleKeys(true, Source::EachKey);
  VisibleKeys keys(true, Source::Listed);
  keys.listed_ = ListedKeys("SELECT RessID FROM ##ressright WHERE UserID = :UserID");
  return keys;
}

bool VisibleKeys::operator()(std::int32_t key) const {
  // Refused before the source is asked, so even a user with all data gets false for key 0, and a 0
  // that ListedKeys stored as its fallback grants nothing.
  if (key == 0) return false;
  switch (source_) {
    case Source::All: return true;
    case Source::Listed: return listed_.count(key) != 0;
    case Source::EachKey: return resources_ ? HasRessRight(CurrentBenutzer, key) : HasMitRight(CurrentBenutzer, key);
  }
  return false;
}

}  // namespace kalvex::runwatch
