// A chunk's read sent in parts (PostgreSQL, large reads): every employee
// gets the rows its own statement gives, in its order, whether the chunk
// came whole or in parts, read in place or ahead; an error in one part is
// met where the employee's own statement meets it. On SQLite the reads
// stay whole, with the same answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/access/run_prefetch.h"
#include "model/access/run_read_ahead.h"
#include "model/tree/mit_selection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/statement_clock.h"
#include "platform/debug_check.h"
#include "tests/support/db_fixture.h"

namespace kalvex::testing {
namespace {

using Rows = std::vector<std::vector<Value>>;

class RunPrefetchPartsTest : public DbTest {
 protected:
  static constexpr int kEmployees = 40;
  // Orders by a date column first, so each employee's rows are put in order
  // after they came in MitID order; one employee's rows fail to compute.
  static constexpr const char* kRead =
      "SELECT RecNo, MitID, Wert, CASE WHEN MitID = :bad THEN abs(-9223372036854775807 - MitID / MitID) "
      "ELSE Tag END AS Tag FROM teile WHERE MitID = :MitID ORDER BY Tag, RecNo";

  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db::SetThreadMainDatabase(&Data());
    Data().ExecSQL("CREATE TABLE teile (RecNo INTEGER PRIMARY KEY, MitID INTEGER, Tag INTEGER, Wert VARCHAR(20))");
    // Employee m has m % 6 rows (none for some), their days falling against
    // their RecNos.
    int recNo = 0;
    Data().StartTransaction();
    for (int m = 1; m <= kEmployees; ++m) {
      for (int k = 0; k < m % 6; ++k) {
        db::Query insert(Data());
        insert.SetSQL("INSERT INTO teile (RecNo, MitID, Tag, Wert) VALUES (:r, :m, :t, :w)");
        insert.SetParam("r", ++recNo).SetParam("m", m).SetParam("t", 100 - k * 7 - m % 3);
        insert.SetParam("w", "m" + std::to_string(m) + "k" + std::to_string(k));
        insert.ExecSQL();
      }
    }
    Data().Commit();
    ASSERT_TRUE(OpenMitSelTable(&Data()));
    // The selection's order runs across the MitIDs, so each part (a run of
    // MitIDs) takes employees from all over the chunk.
    for (int m = 1; m <= kEmployees; ++m) {
      db::Query select(Data());
      select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:r, :s)");
      select.SetParam("r", m).SetParam("s", (m * 17) % kEmployees);
      select.ExecSQL();
      order_.push_back(m);
    }
    std::sort(order_.begin(), order_.end(), [](int a, int b) { return (a * 17) % kEmployees < (b * 17) % kEmployees; });
  }

  void TearDown() override {
    CloseRunPrefetch();
    run_prefetch_detail::SetRowsPerPart(0);
    SetRunPrefetchChunkSize(kRunPrefetchChunk);
    SetRunPrefetchReadAhead(RunReadAhead::ByEngine);
    db::SetThreadMainDatabase(nullptr);
    DbTest::TearDown();
  }

  // Employee m's rows of `sql` (with :bad set when the text has it), or
  // "error" where its read failed.
  std::string ReadOne(const std::string& sql, int m, int bad) {
    db::Query q(Data());
    q.SetSQL(sql);
    if (sql.find(":bad") != std::string::npos) q.SetParam("bad", bad);
    q.SetParam("MitID", m);
    try {
      OpenForEmployee(q, m);
      std::string rows;
      for (const std::vector<Value>& row : q.Result().rows) {
        for (const Value& v : row) rows += v.AsString() + ",";
        rows += ";";
      }
      return rows;
    } catch (const db::DbError&) {
      return "error";
    }
  }

  // Each employee's rows in the selection's order, or "error" where its read
  // failed, and the statements sent.
  std::pair<std::vector<std::string>, std::int64_t> ReadAll(int bad) {
    std::vector<std::string> read;
    db::ResetThreadStatementClock();
    for (const int m : order_) read.push_back(ReadOne(kRead, m, bad));
    return {read, db::ThreadStatementClock().statements};
  }

  std::vector<int> order_;
};

TEST_P(RunPrefetchPartsTest, PartsGiveWhatTheEmployeesOwnReadsGive) {
  const auto [own, ownStatements] = ReadAll(0);
  EXPECT_GT(std::count(own.begin(), own.end(), ""), 0);  // employees without rows
  EXPECT_NE(own[1], own[2]);
  // The statements of whole chunks, for the count of the parts' below.
  SetRunPrefetchChunkSize(7);
  SetRunPrefetchReadAhead(RunReadAhead::Never);
  run_prefetch_detail::SetRowsPerPart(1000000);
  OpenRunPrefetch();
  ReadAll(0);
  CloseRunPrefetch();
  OpenRunPrefetch();
  const std::int64_t wholeStatements = ReadAll(0).second;
  CloseRunPrefetch();
  for (const int bad : {0, 23}) {
    for (const RunReadAhead ahead : {RunReadAhead::Never, RunReadAhead::Always}) {
      for (const std::size_t chunk : {std::size_t{7}, std::size_t{2}}) {
        SCOPED_TRACE("bad " + std::to_string(bad) + " ahead " + std::to_string(static_cast<int>(ahead)) + " chunk " +
                     std::to_string(chunk));
        const auto expected = bad == 0 ? own : ReadAll(bad).first;
        SetRunPrefetchChunkSize(chunk);
        SetRunPrefetchReadAhead(ahead);
        run_prefetch_detail::SetRowsPerPart(1);  // every chunk after the first in as many parts as it may
        OpenRunPrefetch();
        const auto [inParts, partStatements] = ReadAll(bad);
        CloseRunPrefetch();
        // A second prefetch: the rows per employee seen by the first one
        // make even its first chunk go in parts.
        OpenRunPrefetch();
        const auto [again, againStatements] = ReadAll(bad);
        CloseRunPrefetch();
        ASSERT_EQ(inParts.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
          EXPECT_EQ(inParts[i], expected[i]) << "employee " << order_[i];
          EXPECT_EQ(again[i], expected[i]) << "employee " << order_[i];
        }
        if (bad != 0) {
          EXPECT_EQ(std::count(inParts.begin(), inParts.end(), "error"), 1);
          continue;
        }
        // Chunks of seven still send fewer statements than the employees'
        // own reads, on PostgreSQL each chunk in three parts.
        if (chunk == 7) {
          EXPECT_LT(againStatements, ownStatements);
        }
        if (chunk == 7 && ahead == RunReadAhead::Never) {
          if (IsPg()) {
            EXPECT_GT(againStatements, wholeStatements);
          } else {
            EXPECT_EQ(againStatements, wholeStatements);
          }
        }
      }
    }
  }
}

// On PostgreSQL every chunk, and every part of one, sends the same
// statement text with the chunk's employees as one parameter: a run over
// many chunks keeps one prepared statement for the read, not one per chunk
// (the connection keeps a bounded number of them). The answers are the
// employees' own on both engines.
TEST_P(RunPrefetchPartsTest, ChunksShareOneStatementText) {
  const auto [own, ownStatements] = ReadAll(0);
  // Chunks of four: a part holds two employees at least, so these go in two.
  SetRunPrefetchChunkSize(4);
  SetRunPrefetchReadAhead(RunReadAhead::Never);
  for (const std::size_t rowsPerPart : {std::size_t{1000000}, std::size_t{1}}) {
    run_prefetch_detail::SetRowsPerPart(rowsPerPart);
    OpenRunPrefetch();
    EXPECT_EQ(ReadAll(0).first, own);
    CloseRunPrefetch();
  }
  if (!IsPg()) return;
  db::Query kept(Data());
  kept.SetSQL("SELECT count(*) AS n FROM pg_prepared_statements "
              "WHERE statement LIKE '%FROM teile WHERE MitID%' AND statement NOT LIKE '%WHERE MitID = $%'");
  kept.Open();
  EXPECT_EQ(kept.AsInt("n"), 1);  // ten chunks, in parts
}

// A run asks several statements for each employee; the reader takes the
// next chunk's reads that queued while it was busy all at once and sends
// them together (on PostgreSQL in one pipeline, each read's rows to its own
// slices). Every employee still gets what its own statements give, and a
// read that fails in the middle of them is met where the employee's own
// statement meets it, while the reads behind it answer.
TEST_P(RunPrefetchPartsTest, ReadsQueuedTogetherGiveWhatTheEmployeesOwnReadsGive) {
  const std::vector<std::string> reads = {
      "SELECT RecNo, MitID, Tag FROM teile WHERE MitID = :MitID ORDER BY RecNo",
      "SELECT MitID, Wert, RecNo FROM teile WHERE MitID = :MitID ORDER BY RecNo DESC",
      kRead,  // fails for the chunk that holds the employee `bad`, in the middle of the reads sent together
      "SELECT RecNo, MitID FROM teile WHERE MitID = :MitID AND Tag > 90 ORDER BY Tag, RecNo",
  };
  constexpr std::size_t kChunk = 7;
  const int bad = order_[10];  // in the second chunk, the first read ahead
  std::vector<std::vector<std::string>> own;  // by employee, by read
  for (const int m : order_) {
    own.emplace_back();
    for (const std::string& sql : reads) own.back().push_back(ReadOne(sql, m, bad));
  }
  ASSERT_EQ(own[10][2], "error");

  // The reader's first go of a chunk waits until the run has asked every
  // read of the chunk before, so that the others queue behind it; each
  // call notes the statements the reader had sent by then.
  std::atomic<std::size_t> released{0};
  std::mutex mutex;
  std::vector<std::pair<std::size_t, std::int64_t>> calls;  // chunk, statements sent before
  run_prefetch_detail::SetReadAheadHook([&](db::Database&, std::size_t chunk) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (released.load() < chunk && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::lock_guard<std::mutex> lock(mutex);
    calls.emplace_back(chunk, db::ThreadStatementClock().statements);
  });
  run_prefetch_detail::ForgetLastRun();
  SetRunPrefetchChunkSize(kChunk);
  SetRunPrefetchReadAhead(RunReadAhead::Always);
  bool firstRun = true;
  for (const std::size_t rowsPerPart : {std::size_t{1000000}, std::size_t{1}}) {
    SCOPED_TRACE("rows per part " + std::to_string(rowsPerPart));
    run_prefetch_detail::SetRowsPerPart(rowsPerPart);  // 1: on PostgreSQL the first read in parts
    for (int round = 0; round < 2; ++round) {  // the second knows the rows per employee
      released = 0;
      calls.clear();
      ResetReadAheadTallies();
      OpenRunPrefetch();
      for (std::size_t i = 0; i < order_.size(); ++i) {
        for (std::size_t k = 0; k < reads.size(); ++k) {
          EXPECT_EQ(ReadOne(reads[k], order_[i], bad), own[i][k]) << "employee " << order_[i] << ", read " << k;
        }
        released = i / kChunk + 1;
      }
      CloseRunPrefetch();
      EXPECT_GE(ReadAheadTallies().batchesTaken, 4);
      // In each chunk read ahead the reader took what had queued while it
      // was busy (or before it woke) together: at most two goes, no
      // statement sent between the calls of one go. (In the thread's first
      // run the chunk after the failed one reads that statement in place;
      // a later run reads it ahead there, as the run before asked it there.)
      const std::size_t afterFailed = firstRun ? reads.size() - 1 : reads.size();
      firstRun = false;
      const std::lock_guard<std::mutex> lock(mutex);
      for (std::size_t chunk = 1; chunk * kChunk < order_.size(); ++chunk) {
        std::vector<std::int64_t> sent;
        for (const auto& [c, statements] : calls) {
          if (c == chunk) sent.push_back(statements);
        }
        EXPECT_EQ(sent.size(), chunk == 2 ? afterFailed : reads.size()) << "chunk " << chunk;
        sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
        EXPECT_LE(sent.size(), 2u) << "chunk " << chunk;
      }
    }
  }
  run_prefetch_detail::SetReadAheadHook({});
}

// An employee takes its rows from a chunk's batch once; asked again, it
// reads its own statement, and so does no other employee. Chunks of seven,
// each employee asking twice in a row: the statements are those of asking
// once plus one own read per employee.
TEST_P(RunPrefetchPartsTest, AnEmployeeAskingAgainReadsItsOwnStatement) {
  SetRunPrefetchChunkSize(7);
  SetRunPrefetchReadAhead(RunReadAhead::Never);
  const auto statementsOf = [&](int asks) {
    std::vector<std::string> read;
    db::ResetThreadStatementClock();
    OpenRunPrefetch();
    for (const int m : order_) {
      for (int k = 0; k < asks; ++k) read.push_back(ReadOne(kRead, m, 0));
    }
    CloseRunPrefetch();
    return std::make_pair(read, db::ThreadStatementClock().statements);
  };
  const auto [own, ownStatements] = ReadAll(0);
  statementsOf(2);  // every text prepared and kept from here on
  const auto [once, onceStatements] = statementsOf(1);
  const auto [twice, twiceStatements] = statementsOf(2);
  const std::int64_t ownAgain = ReadAll(0).second;
  EXPECT_EQ(once, own);
  ASSERT_EQ(twice.size(), 2 * own.size());
  for (std::size_t i = 0; i < own.size(); ++i) {
    EXPECT_EQ(twice[2 * i], own[i]) << "employee " << order_[i];
    EXPECT_EQ(twice[2 * i + 1], own[i]) << "employee " << order_[i] << ", asked again";
  }
  EXPECT_EQ(twiceStatements, onceStatements + ownAgain);
}

// A statement a run asks first in a later chunk (here from the third on, by
// employee and by RecNo) is read in place there; the thread's next run reads
// it ahead for that chunk too, as the run before asked it there. The answers
// are the employees' own in every run.
TEST_P(RunPrefetchPartsTest, ALaterRunReadsAheadWhatTheRunBeforeAskedFirstInALaterChunk) {
  constexpr std::size_t kChunk = 7;
  const std::string late = "SELECT RecNo, MitID, Wert FROM teile WHERE MitID = :MitID ORDER BY RecNo";
  const std::string byRecNo = "SELECT RecNo, MitID, Wert FROM teile WHERE RecNo = :RecNo";
  // Each employee's answers: the first read; from the third chunk on the
  // late one and its first row by RecNo.
  const auto readAll = [&] {
    std::vector<std::string> read;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const int m = order_[i];
      read.push_back(ReadOne(kRead, m, 0));
      if (i < 2 * kChunk) continue;
      db::Query q(Data());
      q.SetSQL(late);
      q.SetParam("MitID", m);
      OpenForEmployee(q, m);
      if (q.IsEmpty()) continue;
      db::Query row(Data());
      row.SetSQL(byRecNo);
      row.SetParam("RecNo", q.AsInt("RecNo"));
      OpenEmployeeRowByRecNo(row);
      read.push_back(row.AsString("Wert"));
    }
    return read;
  };
  const std::vector<std::string> own = readAll();
  run_prefetch_detail::ForgetLastRun();
  SetRunPrefetchChunkSize(kChunk);
  SetRunPrefetchReadAhead(RunReadAhead::Always);
  std::vector<std::int64_t> taken;
  for (int run = 0; run < 3; ++run) {
    ResetReadAheadTallies();
    OpenRunPrefetch();
    EXPECT_EQ(readAll(), own) << "run " << run;
    CloseRunPrefetch();
    taken.push_back(ReadAheadTallies().batchesTaken);
  }
  // The late read and the one by RecNo, taken from the reader in the third
  // chunk from the second run on.
  EXPECT_EQ(taken[1], taken[0] + 2);
  EXPECT_EQ(taken[2], taken[1]);
}

// On PostgreSQL a run's first chunk sends the reads the run before asked in
// it together with its first read. The answers are the employees' own,
// and a read that fails now (its table dropped since) is met at each
// employee's ask, as without it, while the others answer.
TEST_P(RunPrefetchPartsTest, TheFirstChunksReadsTheRunBeforeAskedGiveTheEmployeesOwnAnswers) {
  Data().ExecSQL("CREATE TABLE extra (RecNo INTEGER PRIMARY KEY, MitID INTEGER, Wert VARCHAR(20))");
  Data().ExecSQL("INSERT INTO extra (RecNo, MitID, Wert) SELECT RecNo, 41 - MitID, Wert FROM teile");
  const std::vector<std::string> reads = {
      "SELECT RecNo, MitID, Tag FROM teile WHERE MitID = :MitID ORDER BY RecNo",
      "SELECT RecNo, MitID, Wert FROM extra WHERE MitID = :MitID ORDER BY Wert DESC",
      kRead,
  };
  const auto readAll = [&] {
    std::vector<std::string> read;
    for (const int m : order_) {
      for (const std::string& sql : reads) read.push_back(ReadOne(sql, m, 0));
    }
    return read;
  };
  const std::vector<std::string> own = readAll();
  run_prefetch_detail::ForgetLastRun();
  SetRunPrefetchChunkSize(7);
  SetRunPrefetchReadAhead(RunReadAhead::Always);
  for (int run = 0; run < 2; ++run) {
    OpenRunPrefetch();
    EXPECT_EQ(readAll(), own) << "run " << run;
    CloseRunPrefetch();
  }
  Data().ExecSQL("DROP TABLE extra");
  const std::vector<std::string> ownNow = readAll();
  EXPECT_EQ(std::count(ownNow.begin(), ownNow.end(), "error"), static_cast<std::ptrdiff_t>(order_.size()));
  OpenRunPrefetch();
  EXPECT_EQ(readAll(), ownNow);
  CloseRunPrefetch();
}

// Master reads (whole tables by a key column, look-ups by their
// parameters) a run asked: on PostgreSQL the next run sends them together at
// its first master read, so its later asks send nothing. Every answer is
// what the tables hold when the run starts; a table dropped since the run
// before fails its ask as on the database, while the others answer.
TEST_P(RunPrefetchPartsTest, ALaterRunSendsTheMasterReadsTheRunBeforeAskedTogether) {
  Data().ExecSQL("CREATE TABLE stufen (RecNo INTEGER PRIMARY KEY, Nummer INTEGER, Name VARCHAR(20))");
  Data().ExecSQL("CREATE TABLE arten (RecNo INTEGER PRIMARY KEY, Nummer INTEGER, Name VARCHAR(20))");
  for (int r = 1; r <= 4; ++r) {
    for (const char* table : {"stufen", "arten"}) {
      db::Query insert(Data());
      insert.SetSQL(std::string("INSERT INTO ") + table + " (RecNo, Nummer, Name) VALUES (:r, :n, :w)");
      insert.SetParam("r", r).SetParam("n", r % 2).SetParam("w", std::string(table) + std::to_string(r));
      insert.ExecSQL();
    }
  }
  struct Ask {
    std::string sql;
    const char* keyColumn;  // nullptr: a look-up
    const char* param;
    int value;
  };
  const std::vector<Ask> asks = {
      {"SELECT RecNo, Name FROM stufen WHERE Nummer = :Nummer ORDER BY RecNo", "Nummer", "Nummer", 1},
      {"SELECT Name FROM arten WHERE RecNo = :RecNo", nullptr, "RecNo", 2},
      {"SELECT RecNo, Name FROM arten WHERE Nummer = :Nummer ORDER BY RecNo", "Nummer", "Nummer", 0},
  };
  // Each ask's rows (or "error") and whether it sent statements.
  const auto readAll = [&](bool prefetch) {
    std::vector<std::pair<std::string, bool>> read;
    if (prefetch) OpenRunPrefetch();
    for (const Ask& ask : asks) {
      db::Query q(Data());
      q.SetSQL(ask.sql);
      q.SetParam(ask.param, ask.value);
      db::ResetThreadStatementClock();
      std::string rows;
      try {
        if (!prefetch) {
          q.Open();
        } else if (ask.keyColumn != nullptr) {
          OpenMasterRowsByKey(q, ask.keyColumn);
        } else {
          OpenMasterLookup(q);
        }
        for (; !q.Eof(); q.Next()) rows += q.AsString("Name") + ";";
      } catch (const db::DbError&) {
        rows = "error";
      }
      read.emplace_back(rows, db::ThreadStatementClock().statements > 0);
    }
    if (prefetch) CloseRunPrefetch();
    return read;
  };
  const auto answers = [](const std::vector<std::pair<std::string, bool>>& read) {
    std::vector<std::string> rows;
    for (const auto& [r, sent] : read) rows.push_back(r);
    return rows;
  };
  const auto sent = [](const std::vector<std::pair<std::string, bool>>& read) {
    std::vector<bool> any;
    for (const auto& [r, s] : read) any.push_back(s);
    return any;
  };
  const std::vector<bool> each = {true, true, true};
  const std::vector<bool> firstOnly = IsPg() ? std::vector<bool>{true, false, false} : each;

  run_prefetch_detail::ForgetLastRun();
  const auto first = readAll(true);
  EXPECT_EQ(answers(first), answers(readAll(false)));
  EXPECT_EQ(answers(first), (std::vector<std::string>{"stufen1;stufen3;", "arten2;", "arten2;arten4;"}));
  EXPECT_EQ(sent(first), each);

  // Changed between the runs: the next run answers what the tables hold now.
  Data().ExecSQL("UPDATE arten SET Name = 'neu' WHERE RecNo = 2");
  const auto second = readAll(true);
  EXPECT_EQ(answers(second), answers(readAll(false)));
  EXPECT_EQ(answers(second)[1], "neu;");
  EXPECT_EQ(sent(second), firstOnly);

  // The first remembered read fails now: its ask meets the database's error.
  Data().ExecSQL("DROP TABLE stufen");
  const auto third = readAll(true);
  EXPECT_EQ(answers(third), answers(readAll(false)));
  EXPECT_EQ(answers(third)[0], "error");
  EXPECT_EQ(sent(third), firstOnly);
}

// The run writes no table the prefetch reads: a booking written back while
// its rows are held would leave the other employees' answers stale. A Debug
// build refuses such a write, naming the table, and lets writes to other
// tables and writes after the prefetch closed pass.
TEST_P(RunPrefetchPartsTest, AWriteToATableThePrefetchReadsIsRefusedInDebugBuilds) {
  if (!kDebugChecks) GTEST_SKIP() << "checked in Debug builds only";
  const RuleThrowScope breaksTheRule;
  Data().ExecSQL("CREATE TABLE ergebnis (MitID INTEGER, Wert VARCHAR(20))");
  OpenRunPrefetch();
  EXPECT_NE(ReadOne(kRead, order_[0], 0), "error");
  db::Query writeBack(Data());
  writeBack.SetSQL("UPDATE teile SET Wert = :w WHERE MitID = :m");
  writeBack.SetParam("w", "neu").SetParam("m", order_[0]);
  try {
    writeBack.ExecSQL();
    ADD_FAILURE() << "a write to a table the prefetch reads ran";
  } catch (const RuleBroken& e) {
    EXPECT_NE(std::string(e.what()).find("table teile"), std::string::npos) << e.what();
  }
  db::Query other(Data());
  other.SetSQL("INSERT INTO ergebnis (MitID, Wert) VALUES (:m, :w)");
  other.SetParam("m", order_[0]).SetParam("w", "x");
  EXPECT_NO_THROW(other.ExecSQL());
  // The selection the prefetch holds counts as read too.
  EXPECT_THROW(Data().ExecSQL("DELETE FROM ##mitsel WHERE RecNo = 1"), RuleBroken);
  CloseRunPrefetch();
  EXPECT_NO_THROW(writeBack.ExecSQL());
}

KALVEX_INSTANTIATE_DB_TEST(RunPrefetchPartsTest);

}  // namespace
}  // namespace kalvex::testing
