// The copy's progress: on a terminal one line rewritten in place (database,
// table, rows done of rows to do), elsewhere one line per table; in the
// event log one line per table read (whether its rows are kept, the line of
// its database's commit or rollback says).
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kalvex::schema {

class CopyProgress {
 public:
  CopyProgress(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

  void StartTable(const std::string& database, const std::string& table, std::int64_t todo);
  // Rows done so far; shown at most a few times a second.
  void Rows(std::int64_t done) {
    if (terminal_ && (done & 1023) == 0) Show(done, false);
  }
  void EndTable(std::int64_t done);
  // After the last table of a database.
  void EndDatabase();
  // A run that fails leaves the terminal on a fresh line.
  void Abandon();

 private:
  void Show(std::int64_t done, bool force);

  std::ostream& out_;
  bool terminal_;
  bool lineOpen_ = false;
  std::string database_;
  std::string table_;
  std::int64_t todo_ = 0;
  std::chrono::steady_clock::time_point shown_{};
};

}  // namespace kalvex::schema
