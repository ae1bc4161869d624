/*
 * Keeps, per thread, the lower-case text of the statements whose rows are held, and looks for a
 * write's table in it by a whole-word search rather than by parsing. Note records a text, Clear
 * forgets them all, and CheckWrite takes the table from WrittenTable, searches the texts of the
 * same connection, then searches again for the tables registered under WriteReachKey. The held
 * texts are thread-local and need no lock; the registered reach is shared by all threads and sits
 * behind a mutex.
 */
#include "platform/db/held_reads.h"

#include <cctype>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/sql_text.h"
#include "platform/debug_check.h"

namespace kalvex::db::held_reads {

namespace {

struct HeldText {
  std::uint64_t connection;  // its serial: another connection may take a freed one's address
  std::string lowered;  // translated (memory tables by SQL name), lower case
};

struct Held {
  std::unordered_set<std::string> noted;  // the connection's serial and the text as noted
  std::vector<HeldText> texts;
};

thread_local Held held;

// Written at start-up or at a prefetch's open, read at the checks of a
// thread that holds rows.
std::mutex reachMutex;
std::shared_ptr<const WriteReach> registeredReach;

// Hands out a shared copy, so a check can go on reading its map outside the lock even when
// SetWriteReach replaces it meanwhile.
std::shared_ptr<const WriteReach> Reach() {
  std::lock_guard<std::mutex> lock(reachMutex);
  return registeredReach;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }

// Whether the lower-case text names the table as a whole word.
bool Names(const std::string& text, std::string_view table) {
  // Goes on after a match inside a longer name: for tbl_x in "tbl_x2, tbl_x" the first is refused
  // for the 2 behind it, the second counts.
  for (std::size_t at = text.find(table); at != std::string::npos; at = text.find(table, at + 1)) {
    const std::size_t end = at + table.size();
    if ((at == 0 || !IsNameChar(text[at - 1])) && (end == text.size() || !IsNameChar(text[end]))) return true;
  }
  return false;
}

}  // namespace

// The result is a view of buffer, so it holds only while the caller keeps that string unchanged.
std::string_view WrittenTable(std::string_view sql, std::string& buffer) {
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])) != 0) ++i;
  };
  auto word = [&] {
    skipSpace();
    const std::size_t from = i;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])) != 0) ++i;
    return AsciiLower(sql.substr(from, i - from));
  };
  const std::string verb = word();
  if (verb != "insert" && verb != "update" && verb != "delete") return {};
  std::size_t mark = i;
  std::string next = word();
  if (next == "or") {  // SQLite's INSERT OR REPLACE INTO, UPDATE OR IGNORE
    word();
    mark = i;
    next = word();
  }
  if ((verb == "insert" && next != "into") || (verb == "delete" && next != "from")) return {};
  // An UPDATE has no keyword before its table, so the word just read was the table's start: go
  // back to it.
  if (verb == "update") i = mark;
  skipSpace();
  buffer.clear();
  for (; i < sql.size() && (IsNameChar(sql[i]) || sql[i] == '.' || sql[i] == '"'); ++i) {
    if (sql[i] == '.') {
      buffer.clear();  // the schema
    } else if (sql[i] != '"') {
      buffer.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i]))));
    }
  }
  return buffer;
}

std::string WriteReachKey(std::string_view sql) {
  std::string buffer;
  const std::string_view table = WrittenTable(sql, buffer);
  if (table.empty()) return {};
  std::size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])) != 0) ++i;
  // All three verbs have six letters: " DELETE FROM main.Tbl_X" gives "delete tbl_x".
  return AsciiLower(sql.substr(i, 6)) + ' ' + std::string(table);
}

void SetWriteReach(std::shared_ptr<const WriteReach> reach) {
  if constexpr (kDebugChecks) {
    std::lock_guard<std::mutex> lock(reachMutex);
    registeredReach = std::move(reach);
  }
}

void Note(const Connection& connection, std::string_view sql) {
  if constexpr (kDebugChecks) {
    const std::uint64_t serial = connection.Serial();
    // The serial's bytes lead the key, so the same text on two connections counts as two; a repeat
    // on one returns before the translation.
    std::string key(reinterpret_cast<const char*>(&serial), sizeof serial);
    key += sql;
    if (!held.noted.insert(std::move(key)).second) return;
    std::string lowered;
    for (const std::string& statement : SplitScript(sql)) {
      lowered += AsciiLower(TranslateStatement(statement, Engine::SQLite).sql);
      // Keeps the last word of one statement apart from the first of the next, for the whole-word
      // test.
      lowered += '\n';
    }
    held.texts.push_back({serial, std::move(lowered)});
  }
}

void Clear() {
  if constexpr (kDebugChecks) {
    // Both go together: a key left in noted would make the next Note of that statement return
    // without keeping its text.
    held.noted.clear();
    held.texts.clear();
  }
}

void CheckWrite(const Connection& connection, std::string_view sql) {
  if constexpr (kDebugChecks) {
    if (held.texts.empty()) return;
    std::string buffer;
    const std::string_view table = WrittenTable(sql, buffer);
    if (table.empty()) return;
    for (const HeldText& text : held.texts) {
      if (text.connection != connection.Serial() || !Names(text.lowered, table)) continue;
      BreakRule("held reads: a write to table " + std::string(table) +
                       ", whose rows a reader on this thread holds: " + std::string(sql));
    }
    const std::shared_ptr<const WriteReach> reach = Reach();
    if (!reach) return;
    const auto reached = reach->find(WriteReachKey(sql));
    if (reached == reach->end()) return;
    for (const HeldText& text : held.texts) {
      if (text.connection != connection.Serial()) continue;
      for (const std::string& other : reached->second) {
        if (!Names(text.lowered, other)) continue;
        BreakRule("held reads: a write to table " + std::string(table) + " reaches table " + other +
                  " through its triggers, whose rows a reader on this thread holds: " + std::string(sql));
      }
    }
  }
}

}  // namespace kalvex::db::held_reads
