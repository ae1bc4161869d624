#include "model/access/run_prefetch.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/model_database.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

constexpr std::string_view kEmployeeTest = "MitID = :MitID";
// Batches of one statement with different parameters (another date range,
// as an employee who joined during the range asks): each fetches for the
// whole selection, so past a few the employees read their own rows.
constexpr int kBatchesPerStatement = 2;
constexpr std::string_view kSelectionTest = "MitID IN (SELECT RecNo FROM ##mitsel)";

// The rows of one batch statement, by employee. An employee's rows are
// handed over, not copied: a run asks each statement once; asked again, the
// employee reads the table.
struct Batch {
  std::vector<std::string> names;
  std::unordered_map<std::int32_t, std::vector<std::vector<Value>>> rows;
  std::set<std::int32_t> handedOver;
};

struct Prefetch {
  bool active = false;
  db::Database* db = nullptr;
  bool selectionRead = false;
  std::set<std::int32_t> selection;
  std::map<std::string, std::unique_ptr<Batch>> batches;  // by statement and parameters
  std::map<std::string, db::ResultSet> lookups;          // by statement and parameters
  std::unordered_map<std::string, std::string> batchTexts;  // by the employee's statement
  std::unordered_map<std::string, int> batchCounts;         // by batch statement
};

// Per thread, like the absence and exception caches: only the thread that
// opened the prefetch (the one running the batch) is answered from it.
Prefetch& State() {
  static thread_local Prefetch state;
  return state;
}

// A parameter value as text that tells any two values apart (a date-time
// to the last bit, not as it would be shown).
std::string ParamText(const Value& v) {
  switch (v.Kind()) {
    case ValueKind::Null: return {};
    case ValueKind::Text: return v.AsString();
    case ValueKind::Integer: return std::to_string(v.AsInt64());
    case ValueKind::Boolean: return v.AsBool() ? "1" : "0";
    default: {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", v.AsDouble());
      return text;
    }
  }
}

// The text and the parameter values (kind and text each) as one key.
std::string KeyOf(const std::string& sql, const db::Query& q, std::string_view skip) {
  std::string key = sql;
  for (const auto& [name, value] : q.Params()) {
    if (name == skip) continue;
    key += '\x1f';
    key += name;
    key += '=';
    key += std::to_string(static_cast<int>(value.Kind()));
    key += ':';
    key += ParamText(value);
  }
  return key;
}

// The employees of the selection, read once; empty when there is none.
const std::set<std::int32_t>& Selection(Prefetch& p) {
  if (!p.selectionRead) {
    p.selectionRead = true;
    if (p.db->TableExists("##mitsel")) {
      db::Query q(*p.db);
      q.Add("SELECT RecNo FROM ##mitsel");
      q.Open();
      for (; !q.Eof(); q.Next()) p.selection.insert(q.AsInt("RecNo"));
    }
  }
  return p.selection;
}

// The statement for all selected employees, or empty when the text is not
// one the batch can take.
std::string BatchText(const std::string& sql) {
  const std::size_t at = sql.find(kEmployeeTest);
  if (at == std::string::npos || sql.find(kEmployeeTest, at + 1) != std::string::npos) return {};
  // "XMitID = :MitID" or "MitID = :MitIDs" names other things.
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  const std::size_t end = at + kEmployeeTest.size();
  if ((at > 0 && isNameChar(sql[at - 1])) || (end < sql.size() && isNameChar(sql[end]))) return {};
  std::string text = sql.substr(0, at) + std::string(kSelectionTest) + sql.substr(at + kEmployeeTest.size());
  const std::size_t order = text.rfind("ORDER BY ");
  if (order == std::string::npos) return text + " ORDER BY MitID";
  return text.insert(order + 9, "MitID, ");
}

}  // namespace

void OpenRunPrefetch() {
  CloseRunPrefetch();
  Prefetch& p = State();
  try {
    p.db = &ModelDatabase(nullptr);
  } catch (const db::DbError&) {
    return;  // no main database: the readers read their tables
  }
  p.active = true;
}

void CloseRunPrefetch() {
  Prefetch& p = State();
  p.active = false;
  p.db = nullptr;
  p.selectionRead = false;
  p.selection.clear();
  p.batches.clear();
  p.batchCounts.clear();
  p.batchTexts.clear();
  p.lookups.clear();
}

bool RunPrefetchActive() { return State().active; }

void OpenForEmployee(db::Query& q, std::int32_t mitID) {
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db || Selection(p).count(mitID) == 0) {
    q.Open();
    return;
  }
  auto known = p.batchTexts.find(q.SQL());
  if (known == p.batchTexts.end()) known = p.batchTexts.emplace(q.SQL(), BatchText(q.SQL())).first;
  const std::string& text = known->second;
  if (text.empty()) {
    q.Open();
    return;
  }
  const std::string key = KeyOf(text, q, "mitid");
  auto it = p.batches.find(key);
  if (it == p.batches.end()) {
    if (++p.batchCounts[text] > kBatchesPerStatement) {
      q.Open();
      return;
    }
    db::Query all(*p.db);
    all.SetSQL(text);
    // Inside a transaction a failed batch must leave it usable for the
    // employee's own statement below.
    all.SetGuarded(true);
    for (const auto& [name, value] : q.Params()) {
      if (name != "mitid") all.SetParam(name, value);
    }
    try {
      all.Open();
    } catch (const db::DbError&) {
      // The employee's own statement decides: it fails as it would have, or
      // answers where only the batch could not run.
      q.Open();
      return;
    }
    auto batch = std::make_unique<Batch>();
    batch->names = all.Result().names;
    int mitColumn = -1;
    for (int c = 0; c < all.FieldCount(); ++c) {
      if (mitColumn < 0 && db::AsciiLower(all.FieldName(c)) == "mitid") mitColumn = c;
    }
    if (mitColumn < 0) {  // the statement does not answer MitID: it cannot be split
      known->second.clear();
      q.Open();
      return;
    }
    db::ResultSet fetched = all.TakeResult();
    for (std::vector<Value>& row : fetched.rows) {
      const std::int32_t owner = VarAsIntDef(row[mitColumn], 0);
      batch->rows[owner].push_back(std::move(row));
    }
    it = p.batches.emplace(key, std::move(batch)).first;
  }
  Batch& batch = *it->second;
  if (!batch.handedOver.insert(mitID).second) {
    q.Open();
    return;
  }
  db::ResultSet rows;
  rows.names = batch.names;
  rows.hasRows = true;
  if (const auto own = batch.rows.find(mitID); own != batch.rows.end()) {
    rows.rows = std::move(own->second);
    batch.rows.erase(own);
  }
  rows.rowsAffected = static_cast<std::int64_t>(rows.rows.size());
  q.OpenOn(std::move(rows));
}

void OpenMasterLookup(db::Query& q) {
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db) {
    q.Open();
    return;
  }
  const std::string key = KeyOf(q.SQL(), q, {});
  if (const auto it = p.lookups.find(key); it != p.lookups.end()) {
    q.OpenOn(it->second);
    return;
  }
  q.Open();
  p.lookups.emplace(key, q.Result());
}

}  // namespace kalvex
