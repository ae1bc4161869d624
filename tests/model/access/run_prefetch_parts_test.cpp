// A chunk's read sent in parts (PostgreSQL, large reads): every employee
// gets the rows its own statement gives, in its order, whether the chunk
// came whole or in parts, read in place or ahead; an error in one part is
// met where the employee's own statement meets it. On SQLite the reads
// stay whole, with the same answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/access/run_prefetch.h"
#include "model/tree/mit_selection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/statement_clock.h"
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

  // Each employee's rows in the selection's order, or "error" where its read
  // failed, and the statements sent.
  std::pair<std::vector<std::string>, std::int64_t> ReadAll(int bad) {
    std::vector<std::string> read;
    db::ResetThreadStatementClock();
    for (const int m : order_) {
      db::Query q(Data());
      q.SetSQL(kRead);
      q.SetParam("bad", bad).SetParam("MitID", m);
      try {
        OpenForEmployee(q, m);
        std::string rows;
        for (const std::vector<Value>& row : q.Result().rows) {
          for (const Value& v : row) rows += v.AsString() + ",";
          rows += ";";
        }
        read.push_back(rows);
      } catch (const db::DbError&) {
        read.push_back("error");
      }
    }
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
        if (chunk == 7) EXPECT_LT(againStatements, ownStatements);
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

KALVEX_INSTANTIATE_DB_TEST(RunPrefetchPartsTest);

}  // namespace
}  // namespace kalvex::testing
