#include "model/access/run_prefetch_write_reach.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "platform/db/sql_text.h"
#include "platform/debug_check.h"
#include "schema/ddl.h"
#include "schema/parts.h"
#include "schema/sql/production_sql_objects.h"
#include "schema/sql/pze_sql_objects.h"

namespace kalvex::run_prefetch_detail {

namespace {

constexpr schema::SqlDialect kRead = schema::SqlDialect::SQLite;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The words of a statement's head in lower case, up to BEGIN, and the
// place where the body starts (npos without BEGIN).
std::vector<std::string> HeadWords(std::string_view sql, std::size_t& body) {
  std::vector<std::string> words;
  body = std::string_view::npos;
  for (std::size_t i = 0; i < sql.size();) {
    if (!IsWordChar(sql[i])) {
      ++i;
      continue;
    }
    const std::size_t from = i;
    while (i < sql.size() && IsWordChar(sql[i])) ++i;
    std::string word = db::AsciiLower(sql.substr(from, i - from));
    if (word == "begin") {
      body = i;
      break;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// A write a trigger's statement makes: its WriteReachKey, and for an
// update the columns it sets (lower case).
struct Write {
  std::string key;
  std::set<std::string> columns;
};

// A trigger: the columns an UPDATE OF names (empty: any write of its
// event fires it), and the writes of its body.
struct Trigger {
  std::set<std::string> of;
  std::vector<Write> fires;
};

// The columns an UPDATE statement sets, lower case: the names before each
// "=" of its SET list (the values' own commas are inside parentheses).
std::set<std::string> SetColumns(std::string_view update) {
  std::set<std::string> columns;
  std::size_t ignored = 0;
  const std::string lowered = db::AsciiLower(update);
  std::size_t at = lowered.find(" set ");
  const std::size_t end = std::min(lowered.find(" where ", at), lowered.size());
  if (at == std::string::npos) return columns;
  int depth = 0;
  for (std::size_t i = at + 5, from = i; i <= end; ++i) {
    const char c = i < end ? lowered[i] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c != ',' || depth != 0) continue;
    const std::vector<std::string> words = HeadWords(std::string_view(lowered).substr(from, i - from), ignored);
    if (!words.empty()) columns.insert(words.front());
    from = i + 1;
  }
  return columns;
}

// Whether `write` fires `trigger`: any write of its event does, an update
// only when it sets a column of the trigger's UPDATE OF.
bool Fires(const Trigger& trigger, const Write& write) {
  if (trigger.of.empty() || write.columns.empty()) return true;
  for (const std::string& column : write.columns) {
    if (trigger.of.count(column) != 0) return true;
  }
  return false;
}

void AddTriggers(std::vector<std::string>& out, std::vector<std::string> statements) {
  for (std::string& s : statements) {
    if (db::AsciiLower(std::string_view(s).substr(0, 14)) == "create trigger") out.push_back(std::move(s));
  }
}

}  // namespace

std::vector<std::string> SchemaTriggerStatements() {
  std::vector<std::string> out;
  for (const schema::DatabaseId id :
       {schema::DatabaseId::System, schema::DatabaseId::Data, schema::DatabaseId::Addon}) {
    const std::vector<schema::TableDef> tables = schema::BuildDatabaseTables(id);
    for (const schema::TableDef& parent : tables) {
      AddTriggers(out, schema::CreateRowTriggerStatements(parent, kRead));
      for (std::size_t n = 0; n < parent.references.size(); ++n) {
        for (const schema::TableDef& child : tables) {
          if (!schema::EqualsIgnoreCase(child.name, parent.references[n].childTable)) continue;
          AddTriggers(out, schema::CreateReferenceStatements(parent, static_cast<int>(n) + 1, child, kRead));
        }
      }
    }
  }
  // The parts' SQL objects that hold triggers.
  AddTriggers(out, schema::PzeSqlObjectStatements(kRead));
  AddTriggers(out, schema::production::CreateSqlObjectStatements(kRead));
  return out;
}

db::held_reads::WriteReach WriteReachOf(const std::vector<std::string>& triggers) {
  // The triggers by the write that fires them ("delete tbl_parent").
  std::map<std::string, std::vector<Trigger>> byWrite;
  for (const std::string& text : triggers) {
    std::size_t body = 0;
    const std::vector<std::string> words = HeadWords(text, body);
    std::size_t at = 3;  // CREATE TRIGGER name
    while (at < words.size() && words[at] != "insert" && words[at] != "update" && words[at] != "delete") ++at;
    std::size_t on = at;
    while (on < words.size() && words[on] != "on") ++on;
    if (on + 1 >= words.size() || body == std::string_view::npos) continue;
    Trigger trigger;
    if (words[at] == "update" && at + 1 < on && words[at + 1] == "of") trigger.of.insert(&words[at + 2], &words[on]);
    const std::string_view statements(std::string_view(text).substr(body));
    for (std::size_t from = 0; from < statements.size();) {
      const std::size_t end = std::min(statements.find(';', from), statements.size());
      const std::string_view statement = statements.substr(from, end - from);
      Write fired{db::held_reads::WriteReachKey(statement), {}};
      if (!fired.key.empty()) {
        if (fired.key.compare(0, 7, "update ") == 0) fired.columns = SetColumns(statement);
        trigger.fires.push_back(std::move(fired));
      }
      from = end + 1;
    }
    byWrite[words[at] + ' ' + words[on + 1]].push_back(std::move(trigger));
  }
  db::held_reads::WriteReach reach;
  for (const auto& [write, own] : byWrite) {
    // Followed from a write of any columns; a trigger's update fires only
    // the triggers of the columns it sets.
    const std::string_view ownTable = std::string_view(write).substr(write.find(' ') + 1);
    std::deque<const Write*> next;
    std::set<std::string> seen, tables;
    for (const Trigger& trigger : own) {
      for (const Write& fired : trigger.fires) next.push_back(&fired);
    }
    while (!next.empty()) {
      const Write& w = *next.front();
      next.pop_front();
      std::string seenKey = w.key;
      for (const std::string& column : w.columns) seenKey += ' ' + column;
      if (!seen.insert(std::move(seenKey)).second) continue;
      const std::string table = w.key.substr(w.key.find(' ') + 1);
      if (table != ownTable) tables.insert(table);
      const auto further = byWrite.find(w.key);
      if (further == byWrite.end()) continue;
      for (const Trigger& trigger : further->second) {
        if (!Fires(trigger, w)) continue;
        for (const Write& fired : trigger.fires) next.push_back(&fired);
      }
    }
    if (!tables.empty()) reach[write].assign(tables.begin(), tables.end());
  }
  return reach;
}

void RegisterSchemaWriteReach() {
  if constexpr (kDebugChecks) {
    static std::once_flag once;
    std::call_once(once, [] {
      db::held_reads::SetWriteReach(
          std::make_shared<const db::held_reads::WriteReach>(WriteReachOf(SchemaTriggerStatements())));
    });
  }
}

}  // namespace kalvex::run_prefetch_detail
