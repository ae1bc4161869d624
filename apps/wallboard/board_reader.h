// The board's reader thread: the read of the cards runs away from the GUI
// thread, so a slow server never freezes the window.
//
// The reader owns a session and a database of its own on the main database
// (the parameters of dm_Common.mainSession, the internal log-in included),
// opened and closed on the GUI thread only: only the GUI thread connects.
// A read runs on a thread of its own under ThreadMainDatabaseScope, so every
// model reader it reaches uses the reader's database, and hands its result
// back to the GUI thread (a queued call on the receiver). Close waits for a
// running read first.
#pragma once

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "apps/wallboard/board_cards.h"

namespace kalvex {
namespace db {
class Database;
class Session;
}  // namespace db

namespace wallboard {

struct BoardReadResult {
  std::vector<BoardCard> cards;  // the cards, or those built before an error
  std::exception_ptr error;      // what ended the read, empty when it ran through
};

class BoardReader {
 public:
  using Done = std::function<void(BoardReadResult result)>;

  BoardReader();
  ~BoardReader();
  BoardReader(const BoardReader&) = delete;
  BoardReader& operator=(const BoardReader&) = delete;

  // Opens the reader's database; DbError when that fails.
  void Open();
  // Waits for a running read and closes the database.
  void Close();
  bool IsOpen() const;

  // Starts a read; done runs on the receiver's thread. Opens the database
  // first when it is closed; an error of that open is the read's result.
  void Start(QObject* receiver, Done done);
  // Waits for the running read, if any.
  void Wait();

  // The number of reads that ran (tests).
  static int ReadCount();
  // Test seam: runs on the reader thread before each read; it may block (a
  // gate) or throw (an injected error).
  static void SetGate(std::function<void()> gate);

 private:
  std::unique_ptr<db::Session> session_;
  std::unique_ptr<db::Database> database_;
  std::thread thread_;
};

}  // namespace wallboard
}  // namespace kalvex
