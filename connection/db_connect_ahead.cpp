#include "connection/db_connect_steps.h"

#include <utility>

#include "common/base/base_ini.h"
#include "common/data/datamodules.h"
#include "platform/db/connection.h"

namespace kalvex {

namespace {

using connect_detail::LoginName;
using connect_detail::ModeParams;
using connect_detail::OpenOrFail;
using connect_detail::RunConnectSteps;

// The innermost holder of this thread's connections opened ahead, if any.
thread_local ConnectionsAhead* connectionsAhead = nullptr;

// What a connection is opened for: a connection opened ahead is taken only
// for the very same target and settings.
bool SameOpening(const db::ConnectionParams& a, const db::ConnectionParams& b) { return a == b; }

}  // namespace

std::unique_ptr<db::Connection> TakeConnectionAhead(const db::ConnectionParams& wanted) {
  for (ConnectionsAhead* ahead = connectionsAhead; ahead != nullptr; ahead = ahead->outer_) {
    for (auto it = ahead->opened_.begin(); it != ahead->opened_.end(); ++it) {
      if (!SameOpening((*it)->Params(), wanted)) continue;
      std::unique_ptr<db::Connection> taken = std::move(*it);
      ahead->opened_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

ConnectionsAhead::ConnectionsAhead() : outer_(connectionsAhead) { connectionsAhead = this; }

ConnectionsAhead::~ConnectionsAhead() { connectionsAhead = outer_; }

bool ConnectionsAhead::Open(bool sys, bool main, bool internal) {
  if (BaseIni.Embedded) return true;
  std::string suffix;
  return RunConnectSteps(suffix, [&] {
    suffix = ComputeLocalAliasSuffix();
    const std::string prefix = BaseIni.UseAliasPrefix ? BaseIni.AliasPrefix : std::string();
    // As ConnectSystemSide and ConnectMainSide set their sessions up.
    auto open = [this, internal, &suffix](bool system, const std::string& alias) {
      db::ConnectionParams p = ModeParams(system, suffix);
      p.user = LoginName(internal);
      if (!system && BaseIni.CustomTimeout > 0) p.timeoutMs = ConvertCustomTimeout(BaseIni.CustomTimeout);
      p.database = alias;
      p.exclusive = false;
      OpenOrFail(p, [&] { opened_.push_back(db::OpenConnection(p)); });
    };
    if (sys) open(true, prefix + kSysAlias);
    if (main) {
      open(false, prefix + kDataAlias);
      open(false, prefix + kAddonAlias);
    }
  });
}

}  // namespace kalvex
