/*
 * Runs the board's read on a worker thread and posts the result to the receiver's thread. Start
 * waits for an earlier read, opens the database if needed and then starts the thread, so one
 * reader never has two reads on its database at once. The read counter and the gate are shared by
 * all readers.
 */
#include "apps/wallboard/board_reader.h"

#include <mutex>
#include <utility>

#include "apps/wallboard/board_read.h"
#include "common/data/datamodules.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/session.h"

namespace kalvex::wallboard {

namespace {

std::atomic<int> readCount{0};
std::mutex gateMutex;
std::function<void()> gate;

std::function<void()> CurrentGate() {
  // The gate is copied under the lock and called after it is released, so a blocking gate does not
  // hold up SetGate.
  std::lock_guard<std::mutex> lock(gateMutex);
  return gate;
}

void Deliver(QObject* receiver, const BoardReader::Done& done, BoardReadResult result) {
  QMetaObject::invokeMethod(
      receiver, [done, result = std::move(result)]() mutable { done(std::move(result)); }, Qt::QueuedConnection);
}

}  // namespace

BoardReader::BoardReader() = default;

BoardReader::~BoardReader() { Close(); }

void BoardReader::Open() {
  Close();
  Tdm_Common& dm = Get_dm_Common();
  auto session = std::make_unique<db::Session>(dm.mainSession.Params());
  auto database = std::make_unique<db::Database>(*session, dm.mainDatabase.AliasName());
  database->Open();
  // The members are set only after the open succeeded; a throw before this leaves the reader
  // closed.
  session_ = std::move(session);
  database_ = std::move(database);
}

void BoardReader::Close() {
  // The thread uses the database through a plain pointer, so it must end before the database is
  // closed and destroyed. The database goes before the session it was built on.
  Wait();
  if (database_) database_->Close();
  database_.reset();
  session_.reset();
}

bool BoardReader::IsOpen() const { return database_ != nullptr && database_->Connected(); }

void BoardReader::Wait() {
  if (thread_.joinable()) thread_.join();
}

void BoardReader::Start(QObject* receiver, Done done) {
  // Blocks the caller until an earlier read ends; assigning to a std::thread that is still
  // joinable would end the program.
  Wait();
  if (!IsOpen()) {
    try {
      Open();
    } catch (...) {
      Deliver(receiver, done, {{}, std::current_exception()});
      return;
    }
  }
  db::Database* database = database_.get();
  thread_ = std::thread([receiver, done = std::move(done), database] {
    BoardReadResult result;
    try {
      // Counted before the gate, so a read that the gate ends by throwing counts too.
      ++readCount;
      if (const std::function<void()> g = CurrentGate()) g();
      db::ThreadMainDatabaseScope scope(*database);
      tObDate today;
      today.SetToday();
      result.cards = ReadBoardCards(*database, today);
    } catch (...) {
      result.error = std::current_exception();
    }
    Deliver(receiver, done, std::move(result));
  });
}

int BoardReader::ReadCount() { return readCount.load(); }

void BoardReader::SetGate(std::function<void()> newGate) {
  std::lock_guard<std::mutex> lock(gateMutex);
  gate = std::move(newGate);
}

}  // namespace kalvex::wallboard
