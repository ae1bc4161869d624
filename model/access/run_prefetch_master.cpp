#include "model/access/run_prefetch_master.h"

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/access/run_read_ahead.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/held_reads.h"
#include "platform/debug_check.h"

namespace kalvex {
namespace run_prefetch_detail {

void MasterReads::Close() {
  lookups.clear();
  masterRows.clear();
  if (!masterReads.empty()) {
    lastMasterReads = std::move(masterReads);
    lastMasterReadsOn = masterReadsOn;
  }
  masterReads.clear();
  lastMasterReadsSent = false;
}

MasterReads& Master() {
  static thread_local MasterReads reads;
  return reads;
}

namespace {

// The statement for all rows of a key's table: `sql` without its
// " WHERE <key> = :<key>", ordered by the key first, with the key as an
// extra first column (the statement's own columns need not hold it). Empty
// when `sql` has another form (another condition, more parameters).
std::string WholeTableStatement(const std::string& sql, std::string_view keyColumn) {
  constexpr std::string_view kSelect = "SELECT ";
  if (sql.compare(0, kSelect.size(), kSelect) != 0 || sql.compare(kSelect.size(), 9, "DISTINCT ") == 0) return {};
  const std::string test = " WHERE " + std::string(keyColumn) + " = :" + std::string(keyColumn);
  const std::size_t at = sql.find(test);
  if (at == std::string::npos || sql.find(':') != at + test.size() - keyColumn.size() - 1) return {};
  const std::size_t restAt = at + test.size();
  if (sql.find(':', restAt) != std::string::npos) return {};
  std::string_view rest(sql);
  rest.remove_prefix(restAt);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
  std::string whole(kSelect);
  whole += keyColumn;
  whole += ',';
  whole.append(sql, kSelect.size(), at - kSelect.size());
  whole += " ORDER BY ";
  whole += keyColumn;
  if (rest.empty()) return whole;
  constexpr std::string_view kOrderBy = "ORDER BY ";
  if (rest.substr(0, kOrderBy.size()) != kOrderBy) return {};
  rest.remove_prefix(kOrderBy.size());
  whole += ',';
  whole += rest;
  return whole;
}

// All rows of the table that q, open on a statement of
// WholeTableStatement, read, by their key.
MasterRows MasterRowsOf(db::Query& q) {
  MasterRows rows;
  db::ResultSet result = q.TakeResult();
  if (result.names.empty()) {
    rows.failed = true;
    return rows;
  }
  for (std::vector<Value>& row : result.rows) {
    const Value& v = row.front();  // the key, put first
    if (v.IsNull()) continue;  // "= :key" never matches a NULL
    if (v.Kind() != ValueKind::Integer) {  // compared by the engine's rules, not ours
      rows.failed = true;
      return rows;
    }
    const std::int64_t key = v.AsInt64();
    row.erase(row.begin());
    rows.byKey[key].push_back(std::move(row));
  }
  rows.names = db::ColumnNames::List(result.names.begin() + 1, result.names.end());
  rows.namesTag = db::NewNamesTag(rows.names);
  return rows;
}

MasterRows FetchMasterRows(db::Database& db, const std::string& whole) {
  db::Query q(db);
  q.Add(whole);
  // Inside a transaction a failed read must leave it usable for the ask's
  // own statement, which then meets the error as it would have.
  q.SetGuarded(true);
  try {
    q.Open();
  } catch (const db::DbError&) {
    MasterRows rows;
    rows.failed = true;
    return rows;
  }
  return MasterRowsOf(q);
}

// Notes a master read this run asked, for the thread's next run.
void RememberMasterRead(Prefetch& p, const db::Query& q, std::string_view keyColumn) {
  MasterReads& m = Master();
  // A "#" table is the run's own: the next run's may not be made yet at its
  // first master read, or be filled anew later.
  if (q.SQL().find('#') != std::string::npos) return;
  if (m.masterReads.empty()) m.masterReadsOn = p.db->Conn().Params();
  MasterRead read{q.SQL(), std::string(keyColumn), {}};
  if (keyColumn.empty()) read.params.assign(q.Params().begin(), q.Params().end());
  m.masterReads.push_back(std::move(read));
}

// At a run's first master read on PostgreSQL: the master reads the thread's
// last run on the same database asked, sent together in one pipeline and
// kept as this run's answers. A run asks each of them at some step of some
// employee (the shift plans at the first shift worker, say), and each
// would cost the run's thread a round trip of its own, a wait for the
// server between two steps. The tables do not change during a batch (see
// OpenMasterLookup), so a read sent before its ask answers what the ask
// would read. One that fails, or that this run does not send, is read at
// its ask as without this. On SQLite a statement costs no round trip;
// inside a transaction a failed read would need a guard, which goes alone.
void SendRememberedMasterReads(Prefetch& p) {
  MasterReads& m = Master();
  if (m.lastMasterReadsSent) return;
  m.lastMasterReadsSent = true;
  if (m.lastMasterReads.empty() || p.db->GetEngine() != db::Engine::PostgreSQL || p.db->InTransaction() ||
      !run_prefetch_detail::SameDatabase(m.lastMasterReadsOn, p.db->Conn().Params())) {
    return;
  }
  std::vector<std::unique_ptr<db::Query>> queries;
  for (const MasterRead& read : m.lastMasterReads) {
    if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), read.sql);
    auto& q = *queries.emplace_back(std::make_unique<db::Query>(*p.db));
    if (!read.keyColumn.empty()) {
      q.SetSQL(WholeTableStatement(read.sql, read.keyColumn));  // one of this form, as it was read
      continue;
    }
    q.SetSQL(read.sql);
    for (const auto& [name, value] : read.params) q.SetParam(name, value);
  }
  std::vector<db::Query*> along;
  for (std::size_t k = 1; k < queries.size(); ++k) along.push_back(queries[k].get());
  bool firstFailed = false;
  try {
    queries.front()->OpenSendingAhead(along);
  } catch (const db::DbError&) {
    firstFailed = true;  // read at its ask; the others run at their Open
  }
  for (std::size_t k = firstFailed ? 1 : 0; k < queries.size(); ++k) {
    const MasterRead& read = m.lastMasterReads[k];
    db::Query& q = *queries[k];
    try {
      if (k > 0) q.Open();  // the first is open already
    } catch (const db::DbError&) {
      continue;
    }
    if (!read.keyColumn.empty()) {
      MasterRows rows = MasterRowsOf(q);
      if (!rows.failed) m.masterRows.emplace(read.sql, std::move(rows));
      continue;
    }
    KeyOf(p.key, {}, q.SQL(), q.Params(), {});
    m.lookups.emplace(p.key, MasterLookup{q.TakeResult(), false});
  }
}

}  // namespace
}  // namespace run_prefetch_detail

void OpenMasterLookup(db::Query& q) {
  using namespace run_prefetch_detail;
  MasterReads& m = Master();
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db) {
    q.Open();
    return;
  }
  SendRememberedMasterReads(p);
  if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), q.SQL());
  KeyOf(p.key, {}, q.SQL(), q.Params(), {});
  if (const auto it = m.lookups.find(p.key); it != m.lookups.end()) {
    if (!it->second.asked) {
      it->second.asked = true;
      RememberMasterRead(p, q, {});
    }
    OpenOnCopy(q, it->second.rows);
    return;
  }
  std::string key = p.key;
  q.Open();
  m.lookups.emplace(std::move(key), MasterLookup{q.Result(), true});
  RememberMasterRead(p, q, {});
}

void OpenMasterRowsByKey(db::Query& q, std::string_view keyColumn) {
  using namespace run_prefetch_detail;
  MasterReads& m = Master();
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db || q.Params().size() != 1) {
    q.Open();
    return;
  }
  const Value& param = q.Params().begin()->second;
  if (param.Kind() != ValueKind::Integer) {
    q.Open();
    return;
  }
  SendRememberedMasterReads(p);
  if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), q.SQL());
  auto it = m.masterRows.find(q.SQL());
  if (it == m.masterRows.end()) {
    const std::string whole = WholeTableStatement(q.SQL(), keyColumn);
    MasterRows rows;
    if (whole.empty()) {
      rows.failed = true;
    } else {
      rows = FetchMasterRows(*p.db, whole);
    }
    it = m.masterRows.emplace(q.SQL(), std::move(rows)).first;
  }
  MasterRows& rows = it->second;
  if (!rows.asked) {
    rows.asked = true;
    if (!rows.failed) RememberMasterRead(p, q, keyColumn);
  }
  if (rows.failed) {
    q.Open();
    return;
  }
  db::ResultSet answer = AnswerStorage(q, rows.names, rows.namesTag);
  answer.hasRows = true;
  if (const auto own = rows.byKey.find(param.AsInt64()); own != rows.byKey.end()) answer.rows = own->second;
  answer.rowsAffected = static_cast<std::int64_t>(answer.rows.size());
  q.OpenOnDescribed(std::move(answer));
}

}  // namespace kalvex
