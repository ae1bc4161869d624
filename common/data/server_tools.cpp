#include "common/data/server_tools.h"

#include <exception>
#include <mutex>
#include <string>

#include "common/base/base_ini.h"
#include "common/data/bounded_read.h"
#include "common/data/datamodules.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The database the server information comes from: system first, then main.
db::Database* InfoDatabase() {
  db::Database& sys = Get_dm_Sys().sysDatabase;
  if (sys.Connected()) return &sys;
  db::Database& main = Get_dm_Common().mainDatabase;
  if (main.Connected()) return &main;
  return nullptr;
}

// A temporary table whose BEFORE INSERT trigger adds 100: the row inserted
// with 100 reads 200 when the trigger ran. SQLite triggers cannot change
// NEW, so there the trigger updates the row right after the insert.
const char* kTriggerTestSqlite =
    "CREATE TEMP TABLE kx_trigtest (aValue INTEGER NOT NULL);\n"
    "CREATE TEMP TRIGGER kx_checktriggersalive AFTER INSERT ON kx_trigtest\n"
    " BEGIN\n"
    "   UPDATE kx_trigtest SET aValue = NEW.aValue + 100 WHERE rowid = NEW.rowid;\n"
    " END;\n"
    "INSERT INTO kx_trigtest (aValue) VALUES (100);\n"
    "SELECT aValue FROM kx_trigtest;";

const char* kTriggerTestPg =
    "CREATE TEMP TABLE kx_trigtest (aValue INTEGER NOT NULL);\n"
    "CREATE FUNCTION pg_temp.kx_checktriggersalive() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    " BEGIN\n"
    "   NEW.aValue := NEW.aValue + 100;\n"
    "   RETURN NEW;\n"
    " END $$;\n"
    "CREATE TRIGGER kx_checktriggersalive BEFORE INSERT ON kx_trigtest\n"
    " FOR EACH ROW EXECUTE FUNCTION pg_temp.kx_checktriggersalive();\n"
    "INSERT INTO kx_trigtest (aValue) VALUES (100);\n"
    "SELECT aValue FROM kx_trigtest;";

void DropTriggerTest(db::Database& db) {
  if (db.GetEngine() == db::Engine::SQLite) {
    db.ExecSQL("DROP TABLE IF EXISTS temp.kx_trigtest");
  } else {
    db.ExecSQL("DROP TABLE IF EXISTS pg_temp.kx_trigtest; DROP FUNCTION IF EXISTS pg_temp.kx_checktriggersalive()");
  }
}

// The server's clock, asked under SysFlagsLock on the reader's thread.
TDateTime AskServerDateTime() {
  std::lock_guard lock(SysFlagsLock());
  try {
    db::Database* db = InfoDatabase();
    if (db == nullptr) return Now();
    db::Query q(*db);
    q.SetSQL("SELECT " + db->GetDialect().Now() + " AS now");
    q.Open();
    return q.AsDateTime("now", Now());
  } catch (const std::exception& e) {
    // Any error gives the local time; a lost connection also goes on to a
    // program that reconnects (the kept-failure hook).
    LogFailureByResult("GetServerDateTime", e);
    return Now();
  }
}

// The clock as the reader's last read left it.
std::mutex& ServerClockMutex() {
  static std::mutex mutex;
  return mutex;
}
TDateTime& LastServerDateTime() {
  static TDateTime read = 0;
  return read;
}

BoundedRead& ServerClockRead() {
  static BoundedRead read([] {
    const TDateTime now = AskServerDateTime();
    const std::lock_guard<std::mutex> lock(ServerClockMutex());
    LastServerDateTime() = now;
  });
  return read;
}

}  // namespace

NamedRecursiveMutex& SysFlagsLock() {
  static NamedRecursiveMutex lock("SysFlagsLock");
  return lock;
}

TDateTime GetServerDateTime() {
  if (BaseIni.Embedded) return Now();
  // One reader for all threads, and a booking waits for it at most the
  // bound: a server that does not answer in time is taken as an error,
  // which gives the local time, so a stuck backend holds no booking.
  if (!ServerClockRead().Fresh(kSysReadBound)) {
    TraceLateRead("GetServerDateTime: no answer from the database server within " +
                  std::to_string(kSysReadBound.count()) + " ms, the local time is used");
    return Now();
  }
  const std::lock_guard<std::mutex> lock(ServerClockMutex());
  return LastServerDateTime();
}

bool ServerDateTimeReadBusy() { return ServerClockRead().Busy(); }

std::uint32_t GetServerVersion() {
  try {
    db::Database* db = InfoDatabase();
    return db == nullptr ? 0 : static_cast<std::uint32_t>(db->ServerVersion());
  } catch (const db::DbError& e) {
    // 0 is "not known"; callers compare versions only with a known one.
    LogFailureByResult("GetServerVersion", e);
    return 0;
  }
}

bool SetTableActive(db::Table* table, bool active) {
  if (table == nullptr) return false;
  try {
    table->SetActive(active);
    return true;
  } catch (const db::DbError& e) {
    // The caller goes on with the handle as it was and reads false as not done.
    LogFailureByResult("SetTableActive", e);
    return false;
  }
}

bool SetTableActive(db::MemTable* table, bool active) {
  if (table == nullptr) return false;
  try {
    if (active && !table->GetDatabase().Connected()) return false;
    table->SetActive(active);
    return true;
  } catch (const db::DbError& e) {
    // As for a table handle: false is "not done", with the reason in the line.
    LogFailureByResult("SetTableActive", e);
    return false;
  }
}

bool TestTriggersAlive(db::Database& db) {
  DropTriggerTest(db);  // a leftover of an aborted earlier test on this connection
  bool alive = false;
  try {
    db::Query q(db);
    q.SetSQL(db.GetEngine() == db::Engine::SQLite ? kTriggerTestSqlite : kTriggerTestPg);
    q.Open();
    alive = !q.Eof() && VarAsInt(q.FieldByName("aValue")) == 200;
  } catch (...) {
    try {
      DropTriggerTest(db);
    } catch (const db::DbError&) {
      // the first error is the one to report
    }
    throw;
  }
  DropTriggerTest(db);
  return alive;
}

bool TestTriggersAlive() {
  db::Database& main = Get_dm_Common().mainDatabase;
  if (main.Connected()) return TestTriggersAlive(main);
  db::Database& sys = Get_dm_Sys().sysDatabase;
  if (sys.Connected()) return TestTriggersAlive(sys);
  return false;
}

}  // namespace kalvex
