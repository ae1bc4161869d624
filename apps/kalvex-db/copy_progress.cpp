/*
 * Reports a table copy to a stream and the event log. StartTable() stores the names and the target
 * that the later lines of that table use; lineOpen_ remembers whether a terminal line still lacks
 * its line break.
 */
#include "apps/kalvex-db/copy_progress.h"

#include "common/base/event_log.h"

namespace kalvex::schema {

namespace {
constexpr auto kShowEvery = std::chrono::milliseconds(200);
}  // namespace

void CopyProgress::StartTable(const std::string& database, const std::string& table, std::int64_t todo) {
  database_ = database;
  table_ = table;
  todo_ = todo;
  if (terminal_) Show(0, true);
}

void CopyProgress::Show(std::int64_t done, bool force) {
  const auto now = std::chrono::steady_clock::now();
  // After output at 0 ms, a report at 150 ms is dropped and one at 210 ms is shown.
  if (!force && now - shown_ < kShowEvery) return;
  shown_ = now;
  // Back to the line's start and the rest of the line cleared.
  out_ << "\r\033[K" << database_ << ": " << table_ << " " << done << " von " << todo_ << " Zeilen" << std::flush;
  lineOpen_ = true;
}

void CopyProgress::EndTable(std::int64_t done) {
  if (terminal_) {
    // Forced, so the final count appears even right after another update.
    Show(done, true);
  } else {
    out_ << database_ << ": " << table_ << " " << done << " von " << todo_ << " Zeilen kopiert\n" << std::flush;
  }
  WriteEventLog("copy: " + database_ + "." + table_ + " " + std::to_string(done) + " rows read");
}

void CopyProgress::EndDatabase() {
  if (!terminal_) return;
  out_ << "\r\033[K" << database_ << ": alle Tabellen kopiert\n" << std::flush;
  lineOpen_ = false;
}

void CopyProgress::Abandon() {
  // Without an open line a break would only add an empty one.
  if (!lineOpen_) return;
  out_ << "\n" << std::flush;
  lineOpen_ = false;
}

}  // namespace kalvex::schema
