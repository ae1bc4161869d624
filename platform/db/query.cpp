#include "platform/db/query.h"

#include <utility>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/paired_read.h"
#include "platform/db/sql_text.h"
#include "platform/db/statement_clock.h"

namespace kalvex::db {

namespace {

// The vectors of the last query that ended on this thread, emptied, with
// their storage: the model's readers build a query for every call, and a
// query's first run would otherwise allocate its values, parameter places,
// column names, rows and first row anew (five allocations and five frees
// of a read by key, a tenth of the layer's cost of it).
struct SpareStorage {
  std::vector<Value> values;
  std::vector<std::map<std::string, Value>::const_iterator> slots;
  ResultSet result;
  bool held = false;
  // The SQL text's storage and one parameter's map node (name and value),
  // each taken by the next query that sets a text or a new parameter.
  std::string sql;
  std::map<std::string, Value>::node_type param;
  ~SpareStorage();
};

// A long script's text is not worth keeping for the next query.
constexpr std::size_t kKeptTextCapacity = 4096;

// Trivially destructible, so a query that ends after the thread's storage
// (a static one) still reads it.
thread_local bool spareStorageAlive = true;
thread_local SpareStorage spareStorage;

SpareStorage::~SpareStorage() { spareStorageAlive = false; }

}  // namespace

Query::~Query() {
  // A query that never held a text, a parameter or a result (one made and
  // left unused, or moved from) has nothing to leave.
  const bool nothingHeld = sql_.capacity() <= std::string().capacity() && params_.empty() &&
                           result_.rows.capacity() == 0 && values_.capacity() == 0;
  if (nothingHeld || !spareStorageAlive) return;
  SpareStorage& spare = spareStorage;
  if (sql_.capacity() > spare.sql.capacity() && sql_.capacity() <= kKeptTextCapacity) {
    sql_.clear();
    spare.sql.swap(sql_);
  }
  if (spare.param.empty() && !params_.empty()) {
    spare.param = params_.extract(params_.begin());
    spare.param.mapped() = Value();
  }
  // A query that never ran, or was moved from, has no vectors to leave.
  if (result_.rows.capacity() == 0 && values_.capacity() == 0) return;
  if (spare.held) return;
  ClearResult(result_);
  spare.result = std::move(result_);
  values_.clear();
  spare.values = std::move(values_);
  slots_.clear();
  spare.slots.swap(slots_);
  spare.held = true;
}

void Query::TakeSpareStorage() {
  if (!spareStorageAlive) return;
  SpareStorage& spare = spareStorage;
  if (!spare.held) return;
  result_ = std::move(spare.result);
  values_ = std::move(spare.values);
  slots_.swap(spare.slots);  // both empty: the new query finds its own places
  spare.held = false;
}

void Query::TakeSpareText() {
  if (!spareStorageAlive || spareStorage.sql.capacity() <= sql_.capacity()) return;
  spareStorage.sql.clear();
  sql_.swap(spareStorage.sql);
}

void Query::SetDatabase(Database& db) {
  Close();
  readAhead_ = false;
  db_ = &db;
}

Query& Query::Add(std::string_view line) {
  readAhead_ = false;
  statements_.reset();
  if (sql_.empty()) TakeSpareText();
  sql_.append(line);
  sql_.push_back('\n');
  return *this;
}

void Query::SetSQL(std::string_view text) {
  readAhead_ = false;
  statements_.reset();
  if (sql_.capacity() < text.size()) TakeSpareText();
  sql_.assign(text);
}

void Query::ClearSQL() {
  Close();
  statements_.reset();
  sql_.clear();
  params_.clear();
  slots_.clear();
}

Value& Query::FindParam(std::string_view name) {
  // The slot after the one found last missed (see ParamByName): the other
  // slots, in order after it.
  const std::size_t count = slots_.size();
  for (std::size_t n = 1, k = nextSlot_ + 1; n < count; ++n, ++k) {
    if (k >= count) k -= count;
    const auto slot = slots_[k];
    if (slot == params_.end() || !SameColumnName(slot->first, name)) continue;
    nextSlot_ = k + 1;
    return const_cast<Value&>(slot->second);  // slots_ holds const iterators to params_'s own entries
  }
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (!spareStorageAlive || spareStorage.param.empty()) return params_[AsciiLower(name)];
  // A new name goes into the thread's spare map node, when it is not a
  // parameter already, which spares allocating a node.
  auto& node = spareStorage.param;
  std::string& key = node.key();
  key.assign(name);
  for (char& c : key) c = lower(c);
  if (!params_.empty()) {
    if (const auto found = params_.find(key); found != params_.end()) return found->second;
  }
  return params_.insert(std::move(node)).position->second;
}

void Query::ClearParams() {
  readAhead_ = false;
  params_.clear();
  slots_.clear();
}

const std::vector<PreparedText>& Query::Translated(Connection& conn) {
  if (!statements_ || statementsEngine_ != conn.GetEngine()) {
    statements_ = db_->Translate(sql_);
    statementsEngine_ = conn.GetEngine();
    slots_.clear();
  }
  if (statements_->empty()) throw DbError(ErrorKind::Other, "Abfrage ohne SQL-Text");
  return *statements_;
}

void Query::Bind(const PreparedText& text, std::size_t& slot) {
  // Assigned over the last run's values, whose text buffers are reused.
  values_.resize(text.paramNames.size());
  for (std::size_t i = 0; i < text.paramNames.size(); ++i, ++slot) {
    if (slot == slots_.size()) slots_.push_back(params_.end());
    auto& found = slots_[slot];
    if (found == params_.end()) found = params_.find(text.paramNames[i]);
    if (found == params_.end()) {
      throw DbError(ErrorKind::Other, "Parameter :" + text.paramNames[i] + " hat keinen Wert");
    }
    values_[i] = found->second;
  }
}

void Query::OpenSendingAhead(Query& next) { OpenSendingAheadAll({&next}); }

void Query::OpenSendingAhead(Query& next, Query& last) { OpenSendingAheadAll({&next, &last}); }

void Query::OpenSendingAheadAll(const std::vector<Query*>& along) {
  // Rows a query sent along kept from an earlier pairing it never opened
  // are not the ones this call promises: every path below reads it anew or
  // not at all.
  bool sameDatabase = db_ != nullptr;
  for (Query* next : along) {
    next->readAhead_ = false;
    sameDatabase = sameDatabase && next->db_ == db_;
  }
  if (!sameDatabase) {
    Open();
    return;
  }
  const StatementClockScope clock;
  Connection& conn = db_->Conn();
  auto* pair = dynamic_cast<PairedReads*>(&conn);
  bool plain = pair == nullptr || guarded_;
  for (const Query* next : along) plain = plain || timeoutMs_ != next->timeoutMs_ || next->guarded_;
  if (plain) {
    Open();
    return;
  }
  if (result_.rows.capacity() == 0 && values_.capacity() == 0) TakeSpareStorage();
  Close();
  for (Query* next : along) next->Close();
  const std::vector<PreparedText>& mine = Translated(conn);
  // Only single statements go together: a script's "#name" tables and its
  // statements in between need the plain path. A query that cannot go
  // along (nor the ones behind it) runs at its own Open.
  std::vector<ReadSentAlong> sent;
  for (Query* next : along) {
    try {
      const std::vector<PreparedText>& theirs = next->Translated(conn);
      if (theirs.size() != 1 || !theirs[0].createdTempTable.empty()) break;
      std::size_t slot = 0;
      next->Bind(theirs[0], slot);
      sent.push_back({&theirs[0].sql, &next->values_, &next->result_, false});
    } catch (const DbError&) {
      break;  // met again at its own Open
    }
  }
  if (sent.empty() || mine.size() != 1 || !mine[0].createdTempTable.empty()) {
    Open();
    return;
  }
  std::size_t slot = 0;
  Bind(mine[0], slot);
  pair->ExecuteAlong(mine[0].sql, values_, result_, sent, timeoutMs_);
  for (std::size_t i = 0; i < sent.size(); ++i) along[i]->readAhead_ = sent[i].ran;
  row_ = 0;
  active_ = true;
}

void Query::Run() {
  if (db_ == nullptr) throw DbError(ErrorKind::Other, "Abfrage ohne Datenbank");
  // The translation and the copies of the rows count as database time too.
  const StatementClockScope clock;
  Connection& conn = db_->Conn();
  if (result_.rows.capacity() == 0 && values_.capacity() == 0) TakeSpareStorage();
  Close();
  Translated(conn);
  // "#name" tables made by the script live only while it runs.
  std::vector<std::string> localTables;
  auto dropLocalTables = [&] {
    if (localTables.empty()) return;
    ResultSet ignored;
    for (const std::string& t : localTables) {
      try {
        conn.Execute("DROP TABLE IF EXISTS " + t, {}, ignored, 0, false);
      } catch (const DbError&) {
        // an aborted transaction or a lost connection takes them anyway
      }
    }
  };
  try {
    std::size_t slot = 0;  // of the script's parameters, statement after statement
    for (const PreparedText& text : *statements_) {
      Bind(text, slot);
      if (!text.createdTempTable.empty()) {
        // A leftover of an earlier run that failed to clean up would refuse the new one.
        ResultSet ignored;
        conn.Execute("DROP TABLE IF EXISTS " + text.createdTempTable, {}, ignored, 0, false);
        localTables.push_back(text.createdTempTable);
      }
      conn.Execute(text.sql, values_, result_, timeoutMs_, guarded_);
    }
  } catch (...) {
    dropLocalTables();
    throw;
  }
  dropLocalTables();
  row_ = 0;
}

void Query::Open() {
  if (readAhead_) {
    // Read by the query that sent this one along; nothing changed since.
    readAhead_ = false;
    row_ = 0;
    active_ = true;
    return;
  }
  Run();
  active_ = true;
}

std::int64_t Query::ExecSQL() {
  Run();
  return result_.rowsAffected;
}

void Query::OpenOn(ResultSet rows) {
  Close();
  result_ = std::move(rows);
  row_ = 0;
  active_ = true;
}

ResultSet Query::TakeResult() {
  ResultSet taken = std::move(result_);
  Close();
  return taken;
}

void Query::Close() {
  active_ = false;
  readAhead_ = false;
  ClearResult(result_);
  row_ = 0;
}

const Value* Query::FindField(std::string_view name) const {
  const int i = FieldIndex(name);
  if (i < 0 || Eof()) return nullptr;
  return &result_.rows[row_][i];
}

const Value& Query::Field(int index) const {
  if (Eof()) throw DbError(ErrorKind::Other, "Kein aktueller Datensatz");
  return result_.rows[row_].at(index);
}

void Query::FieldByNameFailed(std::string_view name, int i) const {
  if (i < 0) throw DbError(ErrorKind::Other, "Feld '" + std::string(name) + "' nicht gefunden");
  throw DbError(ErrorKind::Other, "Kein aktueller Datensatz");
}

}  // namespace kalvex::db
