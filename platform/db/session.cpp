#include "platform/db/session.h"

#include <algorithm>

#include "platform/db/db_error.h"

namespace kalvex::db {

Session::Session(ConnectionParams params) : params_(std::move(params)) {}

Session::~Session() {
  owned_.clear();
  // Databases created outside outlive us only by mistake; cut them loose.
  for (Database* db : databases_) {
    db->Close();
    db->session_ = nullptr;
  }
}

void Session::SetParams(ConnectionParams params) { params_ = std::move(params); }

ConnectionParams Session::ParamsFor(const std::string& alias) const {
  ConnectionParams p = params_;
  p.database = alias;
  return p;
}

Database& Session::OpenDatabase(const std::string& alias) {
  auto it = owned_.find(alias);
  if (it == owned_.end()) it = owned_.emplace(alias, std::make_unique<Database>(*this, alias)).first;
  it->second->Open();
  return *it->second;
}

void Session::CloseDatabases() {
  for (Database* db : databases_) db->Close();
}

void Session::Reset() {
  for (Database* db : databases_) {
    if (!db->Connected() || !db->NeedsReset()) continue;
    try {
      db->Rollback();
      db->DropTemporaryTables();
    } catch (const DbError&) {
      db->Close();  // a broken connection is not handed on
    }
  }
}

void Session::Register(Database* db) { databases_.push_back(db); }

void Session::Unregister(Database* db) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), db), databases_.end());
}

// PooledSession

PooledSession::PooledSession(SessionPool* pool, std::unique_ptr<Session> session, std::uint64_t generation)
    : pool_(pool), session_(std::move(session)), generation_(generation) {}

PooledSession::PooledSession(PooledSession&& other) noexcept
    : pool_(other.pool_), session_(std::move(other.session_)), generation_(other.generation_) {
  other.pool_ = nullptr;
}

PooledSession& PooledSession::operator=(PooledSession&& other) noexcept {
  if (this != &other) {
    Release();
    pool_ = other.pool_;
    session_ = std::move(other.session_);
    generation_ = other.generation_;
    other.pool_ = nullptr;
  }
  return *this;
}

PooledSession::~PooledSession() { Release(); }

void PooledSession::Release() {
  if (pool_ != nullptr && session_) pool_->GiveBack(std::move(session_), generation_);
  pool_ = nullptr;
  session_.reset();
}

// SessionPool

SessionPool::SessionPool(ConnectionParams params, std::size_t maxSessions)
    : params_(std::move(params)), maxSessions_(maxSessions == 0 ? 1 : maxSessions) {}

SessionPool::~SessionPool() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return lent_ == 0; });
  idle_.clear();
}

void SessionPool::SetParams(ConnectionParams params) {
  std::lock_guard lock(mutex_);
  params_ = std::move(params);
  idle_.clear();
}

ConnectionParams SessionPool::Params() const {
  std::lock_guard lock(mutex_);
  return params_;
}

void SessionPool::SetActive(bool active) {
  std::lock_guard lock(mutex_);
  if (active_ && !active) ++generation_;
  active_ = active;
  if (!active) idle_.clear();
}

bool SessionPool::Active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

std::size_t SessionPool::IdleCount() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

PooledSession SessionPool::Acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return !active_ || !idle_.empty() || lent_ < maxSessions_; });
  if (!active_) throw DbError(ErrorKind::Other, "Der Session-Pool ist nicht aktiv");
  std::unique_ptr<Session> session;
  if (!idle_.empty()) {
    session = std::move(idle_.back());
    idle_.pop_back();
  } else {
    session = std::make_unique<Session>(params_);
  }
  ++lent_;
  return PooledSession(this, std::move(session), generation_);
}

void SessionPool::GiveBack(std::unique_ptr<Session> session, std::uint64_t generation) {
  bool stale = false;
  {
    std::lock_guard lock(mutex_);
    stale = generation != generation_;
  }
  // A stale session is closed without a word to a server that may be gone.
  if (!stale) session->Reset();  // outside the lock: it talks to the server
  std::lock_guard lock(mutex_);
  --lent_;
  if (active_ && generation == generation_) idle_.push_back(std::move(session));
  freed_.notify_all();
}

}  // namespace kalvex::db
