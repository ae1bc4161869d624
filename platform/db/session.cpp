/*
 * Groups the database connections of one log-in and lends such groups to worker threads. A session
 * walks one list of raw pointers, holding both owned databases and those created elsewhere, to
 * close, reset or trim them. Acquire wraps an idle or new session in a PooledSession, whose
 * Release leads to GiveBack, where the session is reset and parked as idle or dropped. One mutex
 * guards the pool's state, and a generation number tells sessions lent before a switch to inactive
 * from later ones.
 */
#include "platform/db/session.h"

#include <algorithm>

#include "platform/db/db_error.h"

namespace kalvex::db {

Session::Session(ConnectionParams params) : params_(std::move(params)) {}

// Owned databases go first, while databases_ still exists: left to member destruction, databases_
// would be destroyed before owned_, and Unregister works on it. The loop dereferences whatever is
// still listed, so a destroyed database must have left the list by then.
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
  // Called for a known alias too, since CloseDatabases closes the databases but leaves them in
  // owned_.
  it->second->Open();
  return *it->second;
}

void Session::CloseDatabases() {
  for (Database* db : databases_) db->Close();
}

void Session::Reset() {
  for (Database* db : databases_) {
    // A closed database has nothing to undo, and skipping one that needs no reset saves the round
    // trip to the server.
    if (!db->Connected() || !db->NeedsReset()) continue;
    try {
      db->Rollback();
      db->DropTemporaryTables();
    } catch (const DbError&) {
      db->Close();  // a broken connection is not handed on
    }
  }
}

std::vector<std::int64_t> Session::PageCacheUsed() const {
  std::vector<std::int64_t> used;
  for (Database* db : databases_) {
    if (db->Connected()) used.push_back(db->Conn().PageCacheUsed());
  }
  return used;
}

void Session::ReleasePageCaches() {
  for (Database* db : databases_) {
    if (db->Connected()) db->Conn().ReleasePageCache();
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
  // The source must forget the pool, or its destructor would still refer to a session it no longer
  // holds.
  other.pool_ = nullptr;
}

PooledSession& PooledSession::operator=(PooledSession&& other) noexcept {
  if (this != &other) {
    // The session held so far goes back to its pool before it is overwritten. The self-check above
    // matters here: without it, assigning an object to itself would give its own session away.
    Release();
    pool_ = other.pool_;
    session_ = std::move(other.session_);
    generation_ = other.generation_;
    other.pool_ = nullptr;
  }
  return *this;
}

PooledSession::~PooledSession() { Release(); }

// Clearing pool_ and session_ makes a second call do nothing, so an explicit Release followed by
// the destructor returns the session once.
void PooledSession::Release() {
  if (pool_ != nullptr && session_) pool_->GiveBack(std::move(session_), generation_);
  pool_ = nullptr;
  session_.reset();
}

// SessionPool

namespace {

// How often the idle release looks.
constexpr std::chrono::seconds kIdleLook{1};

}  // namespace

// A maximum of 0 becomes 1, as Acquire could otherwise never lend a session. The body can read
// pageCache_ although it is declared after params_, because all members are initialized by then.
SessionPool::SessionPool(ConnectionParams params, std::size_t maxSessions)
    : params_(std::move(params)), maxSessions_(maxSessions == 0 ? 1 : maxSessions) {
  params_.sqliteCache = pageCache_;
}

// The watcher is joined first, since it uses the pool's members. Then the destructor blocks until
// every lent session is back, because each PooledSession holds a plain pointer to this pool.
SessionPool::~SessionPool() {
  StopWatch();
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return lent_ == 0; });
  idle_.clear();
}

void SessionPool::SetParams(ConnectionParams params) {
  std::lock_guard lock(mutex_);
  params_ = std::move(params);
  // The pool's own cache, not the main session's, which a connect copies
  // here (again on every reconnect).
  params_.sqliteCache = pageCache_;
  // Idle sessions were made with the old parameters and would otherwise be lent again.
  idle_.clear();
}

void SessionPool::SetPageCache(SqlitePageCache cache) {
  std::lock_guard lock(mutex_);
  pageCache_ = cache;
  params_.sqliteCache = cache;
  idle_.clear();
}

std::size_t SessionPool::ReleaseIdle(std::chrono::steady_clock::time_point now,
                                     std::chrono::steady_clock::duration idleFor) {
  std::lock_guard lock(mutex_);
  return ReleaseIdleLocked(now, idleFor);
}

std::size_t SessionPool::ReleaseIdleLocked(std::chrono::steady_clock::time_point now,
                                           std::chrono::steady_clock::duration idleFor) {
  // Under the pool's lock: an idle session is used by no thread, and
  // freeing its pages takes no statement and no wait.
  std::size_t released = 0;
  for (Idle& idle : idle_) {
    // The flag limits the release to once per idle spell; GiveBack parks a session as a new entry
    // with the flag unset. With idleFor at 60 s, a session idle for 59 s is passed over and one
    // idle for 60 s is released.
    if (idle.released || now - idle.since < idleFor) continue;
    idle.session->ReleasePageCaches();
    idle.released = true;
    ++released;
  }
  return released;
}

void SessionPool::ReleaseWhenIdle(std::chrono::steady_clock::duration idleFor, std::function<void()> afterRelease) {
  std::lock_guard lock(mutex_);
  if (watch_.joinable()) return;
  watch_ = std::thread([this, idleFor, afterRelease = std::move(afterRelease)] {
    std::unique_lock lock(mutex_);
    // wait_for answers false after a second without a stop, which runs the body, and true once
    // watchStop_ is set, which ends the thread. The mutex is free during the wait.
    while (!watchWake_.wait_for(lock, kIdleLook, [this] { return watchStop_; })) {
      if (ReleaseIdleLocked(std::chrono::steady_clock::now(), idleFor) == 0 || !afterRelease) continue;
      // Unlocked so that the callback may call the pool's own methods, which take the same mutex.
      // A stop set meanwhile is seen when the loop tests watchStop_ again.
      lock.unlock();
      afterRelease();
      lock.lock();
    }
  });
}

// The flag is set under the mutex so that the watcher cannot miss it between its test and its
// wait. The join comes after the unlock, as the watcher needs the mutex to finish.
void SessionPool::StopWatch() {
  {
    std::lock_guard lock(mutex_);
    watchStop_ = true;
  }
  watchWake_.notify_all();
  if (watch_.joinable()) watch_.join();
}

std::vector<std::int64_t> SessionPool::IdlePageCacheUsed() const {
  std::lock_guard lock(mutex_);
  std::vector<std::int64_t> used;
  for (const Idle& idle : idle_) {
    for (const std::int64_t bytes : idle.session->PageCacheUsed()) used.push_back(bytes);
  }
  return used;
}

ConnectionParams SessionPool::Params() const {
  std::lock_guard lock(mutex_);
  return params_;
}

void SessionPool::SetActive(bool active) {
  std::lock_guard lock(mutex_);
  // Only a change from active to inactive counts. A session lent at generation 0 comes back after
  // a switch off and on to generation 1, so it is dropped although the pool is active again.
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
  // A new session is made only when none is idle, so idle and lent sessions together stay within
  // maxSessions_.
  freed_.wait(lock, [this] { return !active_ || !idle_.empty() || lent_ < maxSessions_; });
  if (!active_) throw DbError(ErrorKind::Other, "Der Session-Pool ist nicht aktiv");
  std::unique_ptr<Session> session;
  if (!idle_.empty()) {
    // The session returned last is taken first, so the surplus ones stay idle long enough for
    // their caches to be released.
    session = std::move(idle_.back().session);
    idle_.pop_back();
  } else {
    session = std::make_unique<Session>(params_);
  }
  // Counted only after the session exists: if making it throws, no place is lost.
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
  // The generation is compared again because SetActive may have run during the unlocked Reset. A
  // session not parked here is destroyed with the parameter.
  if (active_ && generation == generation_) idle_.push_back({std::move(session), std::chrono::steady_clock::now()});
  // Notified under the lock, as the pool's destructor waits on freed_ and could otherwise destroy
  // it before this call.
  freed_.notify_all();
}

}  // namespace kalvex::db
