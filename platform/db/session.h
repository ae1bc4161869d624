// Sessions and the session pool.
//
// A Session is one log-in: the server (engine, folder or host/port/socket),
// the user and the time-out. The databases opened on it each hold one native
// connection, so a session is used by one thread at a time. The memory
// tables and temporary tables live in those connections.
//
// The SessionPool hands sessions to worker threads (the self-service server's
// request workers). A session given back drops its temporary tables and
// rolls back an open transaction, so the next worker starts clean; its
// connections stay open for reuse. A connection that made no temporary
// table and holds no transaction goes back without a statement.
//
// A pool's sessions serve one call each, so their SQLite connections get
// the pool's page cache (kPooledSqlitePageCache unless set otherwise),
// whatever the parameters copied from the main session say; and once idle
// for a while, their caches go back to the allocator (ReleaseIdle,
// ReleaseWhenIdle).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection_params.h"
#include "platform/db/database.h"

namespace kalvex::db {

class Session {
 public:
  // params.database is ignored: each database names its own alias.
  explicit Session(ConnectionParams params = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const ConnectionParams& Params() const { return params_; }
  void SetParams(ConnectionParams params);  // takes effect on the next Open
  Engine GetEngine() const { return params_.engine; }
  const std::string& UserName() const { return params_.user; }
  void SetUserName(std::string user) { params_.user = std::move(user); }
  int Timeout() const { return params_.timeoutMs; }
  void SetTimeout(int ms) { params_.timeoutMs = ms; }

  // The connection parameters for one alias.
  ConnectionParams ParamsFor(const std::string& alias) const;

  // A database of this session owned by the session, opened on first use.
  Database& OpenDatabase(const std::string& alias);

  // Closes every database of the session (also those created outside).
  void CloseDatabases();
  // Rolls back open transactions and drops the temporary tables of every
  // open database of the session that may hold either.
  void Reset();

  // The page caches of the session's open databases: the bytes they hold,
  // each database's apart, and their release.
  std::vector<std::int64_t> PageCacheUsed() const;
  void ReleasePageCaches();

 private:
  friend class Database;
  void Register(Database* db);
  void Unregister(Database* db);

  ConnectionParams params_;
  std::map<std::string, std::unique_ptr<Database>> owned_;
  std::vector<Database*> databases_;  // every database on this session
};

class SessionPool;

// A session lent by the pool; gives it back when destroyed.
class PooledSession {
 public:
  PooledSession() = default;
  PooledSession(PooledSession&& other) noexcept;
  PooledSession& operator=(PooledSession&& other) noexcept;
  ~PooledSession();

  Session& operator*() const { return *session_; }
  Session* operator->() const { return session_.get(); }
  Session* get() const { return session_.get(); }
  explicit operator bool() const { return session_ != nullptr; }
  void Release();

 private:
  friend class SessionPool;
  PooledSession(SessionPool* pool, std::unique_ptr<Session> session, std::uint64_t generation);
  SessionPool* pool_ = nullptr;
  std::unique_ptr<Session> session_;
  std::uint64_t generation_ = 0;
};

class SessionPool {
 public:
  // At most maxSessions sessions exist at once; Acquire waits for a free one.
  explicit SessionPool(ConnectionParams params = {}, std::size_t maxSessions = 32);
  ~SessionPool();

  void SetParams(ConnectionParams params);  // for sessions made afterwards
  ConnectionParams Params() const;
  // Inactive: Acquire throws, idle sessions are closed, and the sessions
  // lent until then are closed when they come back (after a lost
  // connection they belong to the old server connection).
  void SetActive(bool active);
  bool Active() const;

  PooledSession Acquire();
  std::size_t IdleCount() const;

  // For the sessions made afterwards (the idle ones are closed).
  void SetPageCache(SqlitePageCache cache);

  // Releases the page caches of the sessions that have been idle for at
  // least idleFor at now, once per idle spell; answers how many sessions
  // it released. The sessions stay open with their statements.
  std::size_t ReleaseIdle(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration idleFor);
  // A thread that does so every second until the pool goes, and calls
  // afterRelease (outside the pool's lock) when it released any: freed
  // pages stay resident in the allocator's arenas until returned. A second
  // call changes nothing.
  void ReleaseWhenIdle(std::chrono::steady_clock::duration idleFor, std::function<void()> afterRelease);

  // The bytes each idle session's databases keep in their page caches.
  std::vector<std::int64_t> IdlePageCacheUsed() const;

 private:
  friend class PooledSession;
  struct Idle {
    std::unique_ptr<Session> session;
    std::chrono::steady_clock::time_point since;
    bool released = false;
  };
  void GiveBack(std::unique_ptr<Session> session, std::uint64_t generation);
  std::size_t ReleaseIdleLocked(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration idleFor);
  void StopWatch();

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  ConnectionParams params_;
  std::size_t maxSessions_;
  std::size_t lent_ = 0;
  bool active_ = true;
  std::uint64_t generation_ = 0;  // counts the switches to inactive
  SqlitePageCache pageCache_ = kPooledSqlitePageCache;
  std::vector<Idle> idle_;
  // The idle release's thread.
  std::thread watch_;
  std::condition_variable watchWake_;
  bool watchStop_ = false;
};

}  // namespace kalvex::db
