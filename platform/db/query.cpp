#include "platform/db/query.h"

#include <algorithm>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/paired_read.h"
#include "platform/db/sql_text.h"
#include "platform/db/statement_clock.h"

namespace kalvex::db {

namespace {

// Text storage beyond this (a long script's) is not worth keeping for the
// next query.
constexpr std::size_t kKeptTextCapacity = 4096;

}  // namespace

// The states of queries that ended on this thread, emptied, for the next
// queries to take (see Query::State). A few cover nested walks. Trivially
// destructible and constant-initialized, so a query reaches it without the
// check for a first use that a thread-local object with a destructor costs
// on every access; the states are freed by SpareStatesCleanup, armed when
// the first one is put here.
//
// Rule: a state here is owned by no query and looks new (State::LooksNew:
// no text but a held-over one, no parameters, no rows), so a query that
// takes one cannot tell it from a new one. Debug: checked at every take.
//
// Why it stays: the key reads by a query per read, as the model's readers
// make them, would allocate a state for every read; they and the
// evaluation run's database part are measured in docs/benchmarks.md.
struct QuerySpareStates {
  static constexpr std::size_t kKept = 8;
  Query::State* states[kKept] = {};
  std::size_t count = 0;
  bool armed = false;
  bool closed = false;  // the thread is ending: states are freed, not kept

  bool Valid(const Query::State& taken) const { return taken.LooksNew(); }
};

namespace {

thread_local QuerySpareStates spareStates;

struct SpareStatesCleanup {
  void Arm() {}
  ~SpareStatesCleanup() {
    for (std::size_t i = 0; i < spareStates.count; ++i) delete spareStates.states[i];
    spareStates.count = 0;
    spareStates.closed = true;
  }
};
thread_local SpareStatesCleanup spareStatesCleanup;

}  // namespace

Query::State& Query::NewState() {
  QuerySpareStates& spare = spareStates;
  if (!fast_path::kSpareStates || spare.count == 0) {
    state_ = new State;
    return *state_;
  }
  state_ = spare.states[--spare.count];  // owned from here, also when the check throws
  KALVEX_CHECK_RULE(spare.Valid(*state_), "QuerySpareStates: a spare state looks as a new one does");
  return *state_;
}

Query::~Query() {
  if (state_ == nullptr) return;
  QuerySpareStates& spare = spareStates;
  if (!fast_path::kSpareStates || spare.closed || spare.count == QuerySpareStates::kKept) {
    delete state_;
    return;
  }
  if (!spare.armed) {
    spareStatesCleanup.Arm();  // makes the thread's cleanup run at its end
    spare.armed = true;
  }
  // Emptied as a new query starts, each part keeping its storage (a long
  // text's and a large result's excepted). The values of the parameters
  // stay until their entries are used again, and the places found for
  // them hold again once the same names are set.
  State& s = *state_;
  if (s.sql.capacity() > kKeptTextCapacity) {
    std::string().swap(s.sql);
    s.statements.reset();
    s.heldOver = false;
  } else if (s.statements && fast_path::kHeldOverText) {
    s.heldOver = true;  // for the next query (see State::heldOver)
  } else {
    s.sql.clear();
    s.statements.reset();
    s.heldOver = false;
  }
  s.params.count_ = 0;
  ClearResult(s.result);
  spare.states[spare.count++] = state_;
}

Query::Query(const Query& other)
    : db_(other.db_),
      paramGuess_(other.paramGuess_),
      timeoutMs_(other.timeoutMs_),
      guarded_(other.guarded_),
      active_(other.active_),
      readAhead_(other.readAhead_),
      row_(other.row_) {
  if (other.state_ != nullptr) {
    Own() = *other.state_;
    state_->paramSlots.Forget();  // they point into the other's parameters
  }
}

Query::Query(Query&& other) noexcept
    : db_(other.db_),
      state_(std::exchange(other.state_, nullptr)),
      paramGuess_(other.paramGuess_),
      timeoutMs_(other.timeoutMs_),
      guarded_(other.guarded_),
      active_(std::exchange(other.active_, false)),
      readAhead_(std::exchange(other.readAhead_, false)),
      row_(std::exchange(other.row_, 0)) {}

Query& Query::operator=(const Query& other) {
  if (this == &other) return *this;
  if (other.state_ != nullptr) {
    Own() = *other.state_;
    state_->paramSlots.Forget();  // they point into the other's parameters
  } else if (state_ != nullptr) {
    Query emptied(std::move(*this));  // gives the state back
  }
  db_ = other.db_;
  paramGuess_ = other.paramGuess_;
  timeoutMs_ = other.timeoutMs_;
  guarded_ = other.guarded_;
  active_ = other.active_;
  readAhead_ = other.readAhead_;
  row_ = other.row_;
  return *this;
}

Query& Query::operator=(Query&& other) noexcept {
  if (this == &other) return *this;
  if (state_ != nullptr) {
    Query released(std::move(*this));  // gives the state back
  }
  db_ = other.db_;
  state_ = std::exchange(other.state_, nullptr);
  paramGuess_ = other.paramGuess_;
  timeoutMs_ = other.timeoutMs_;
  guarded_ = other.guarded_;
  active_ = std::exchange(other.active_, false);
  readAhead_ = std::exchange(other.readAhead_, false);
  row_ = std::exchange(other.row_, 0);
  return *this;
}

namespace {
// What a query that holds no state yet shows.
const std::string kNoText;
const ResultSet kNoResult;
}  // namespace

const std::string& Query::SQL() const {
  return state_ != nullptr && !state_->heldOver ? state_->sql : kNoText;
}

void Query::DropHeldOver() {
  State& s = *state_;
  s.heldOver = false;
  // Kept for a query built line by line (see KeptTranslation).
  s.sql.swap(s.last.sql);
  s.sql.clear();
  s.last.statements = std::move(s.statements);
  s.last.engine = s.statementsEngine;
}
void Query::CheckTranslation(const std::string& sql, Engine engine, const Statements& statements) {
  const std::vector<std::string> split = SplitScript(sql);
  bool same = split.size() == statements.size();
  for (std::size_t i = 0; same && i < split.size(); ++i) {
    const PreparedText fresh = TranslateStatement(split[i], engine);
    same = fresh.sql == statements[i].sql && fresh.paramNames == statements[i].paramNames &&
           fresh.createdTempTable == statements[i].createdTempTable;
  }
  KALVEX_CHECK_RULE(same, "Query: the statements kept for a text are its translation for the engine");
}

const QueryParams& Query::Params() const {
  if (state_ != nullptr) return state_->params;
  static const QueryParams none;  // made on first use: a deque is made at run time
  return none;
}
const ResultSet& Query::Result() const { return state_ != nullptr ? state_->result : kNoResult; }

void Query::SetDatabase(Database& db) {
  Close();
  readAhead_ = false;
  db_ = &db;
}

Query& Query::Add(std::string_view line) {
  readAhead_ = false;
  State& s = Own();
  if (s.heldOver) DropHeldOver();
  s.statements.reset();
  s.sql.append(line);
  s.sql.push_back('\n');
  return *this;
}

void Query::SetSQL(std::string_view text) {
  readAhead_ = false;
  State& s = Own();
  if (s.heldOver) {
    s.heldOver = false;
    // The text of the query that held this state before: its statements
    // hold, and nothing is copied.
    if (text == s.sql) return;
  }
  s.statements.reset();
  s.sql.assign(text);
}

void Query::ClearSQL() {
  Close();
  if (state_ == nullptr) return;
  state_->heldOver = false;
  state_->statements.reset();
  state_->sql.clear();
  state_->params.count_ = 0;
}

Value& Query::FindParam(std::string_view name) {
  QueryParams& params = Own().params;
  const std::size_t i = SearchParam(params, name);
  paramGuess_.Found(i);
  return params.at_[i]->second;
}

std::size_t Query::SearchParam(QueryParams& params, std::string_view name) {
  for (std::size_t i = 0; i < params.count_; ++i) {
    if (SameColumnName(params.spelled_[i], name)) return i;
  }
  // A new parameter, in the entry after the last one when one is left
  // there (its name's storage is reused; its old value goes).
  // A query built again sets the names of the one before in the same
  // order, so the entry has the name already.
  if (params.count_ == params.at_.size()) {
    params.at_.push_back(&params.entries_.emplace_back());
    params.spelled_.emplace_back();
  }
  const std::size_t i = params.count_++;
  QueryParams::Entry& entry = *params.at_[i];
  if (!SameColumnName(params.spelled_[i], name)) {
    ++params.names_;
    params.spelled_[i].assign(name);
    entry.first.assign(name);
    for (char& c : entry.first) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  entry.second = Value();
  return i;
}

Value& Query::CheckedFirstAgain(QueryParams& params, std::string_view name) {
  QueryParams plain = params;
  const std::size_t at = SearchParam(plain, name);
  Value& value = paramGuess_.TakeFirstAgain(params);
  // The statements find it by the name in lower case (QueryParams::find).
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  KALVEX_CHECK_RULE(at == 0 && params.count_ == plain.count_ && params.names_ == plain.names_ &&
                        params.spelled_[0] == plain.spelled_[0] && params.at_[0]->first == plain.at_[0]->first &&
                        params.find(lower) == params.begin() && value.IsNull() && paramGuess_.Next() == at + 1,
                    "ParamGuess: the first parameter taken again is the one FindParam gives for its name");
  return value;
}

void Query::ClearParams() {
  readAhead_ = false;
  if (state_ != nullptr) state_->params.count_ = 0;
}

const std::vector<PreparedText>& Query::TranslateAgain(Connection& conn) {
  State& s = Own();
  if (s.heldOver) DropHeldOver();  // no text was given: the query has none
  if (!s.statements || s.statementsEngine != conn.GetEngine()) {
    if (s.last.Valid(s.sql, conn.GetEngine())) {
      // Moved, not shared: a copy would count the reference up and down
      // with atomic instructions on every read; the query that ends hands
      // them back (see ~Query).
      s.statements = std::move(s.last.statements);
      s.statementsEngine = s.last.engine;
    } else {
      s.statements = db_->Translate(s.sql);
      s.statementsEngine = conn.GetEngine();
    }
  }
  if (s.statements->empty()) throw DbError(ErrorKind::Other, "Abfrage ohne SQL-Text");
  if constexpr (kDebugChecks) CheckTranslation(s.sql, s.statementsEngine, *s.statements);
  return *s.statements;
}

ParamValues Query::FindPlaces(const PreparedText& text, std::size_t& slot) {
  State& s = *state_;
  const QueryParams& params = s.params;
  if (slot == 0 && !s.paramSlots.Valid(params, s.statements)) s.paramSlots.Reset(params, s.statements);
  const std::size_t first = slot;
  const std::size_t count = text.paramNames.size();
  if (first + count <= s.paramSlots.size()) {  // all found on an earlier run
    s.paramSlots.Check(text, first, params);
    slot += count;
    return ParamValues(s.paramSlots.data() + first, count);
  }
  for (std::size_t i = 0; i < count; ++i, ++slot) {
    if (slot < s.paramSlots.size()) continue;
    const std::string& name = text.paramNames[i];
    const auto found = params.find(name);
    if (found == params.end()) throw DbError(ErrorKind::Other, "Parameter :" + name + " hat keinen Wert");
    s.paramSlots.Add(&found->second, static_cast<std::size_t>(found - params.begin()));
  }
  s.paramSlots.Check(text, first, params);
  return ParamValues(s.paramSlots.data() + first, count);
}

void Query::BindCopies(const PreparedText& text, std::size_t& slot) {
  const ParamValues places = Bind(text, slot);
  std::vector<Value>& values = state_->values;
  // Assigned over the last run's values, whose text buffers are reused.
  if (values.size() != places.size()) values.resize(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) values[i] = places[i];
}

void Query::OpenSendingAhead(Query& next) { OpenSendingAhead(std::vector<Query*>{&next}); }

void Query::OpenSendingAhead(Query& next, Query& last) { OpenSendingAhead(std::vector<Query*>{&next, &last}); }

void Query::OpenSendingAhead(const std::vector<Query*>& along) { OpenSendingAhead(along, {}); }

void Query::OpenSendingAhead(const std::vector<Query*>& along, const std::vector<const RowSink*>& sinks) {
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
  State& s = Own();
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
      next->BindCopies(theirs[0], slot);
      const RowSink* sink = sent.size() < sinks.size() ? sinks[sent.size()] : nullptr;
      sent.push_back({&theirs[0].sql, &next->state_->values, &next->state_->result, false, sink});
    } catch (const DbError&) {
      break;  // met again at its own Open
    }
  }
  if (sent.empty() || mine.size() != 1 || !mine[0].createdTempTable.empty()) {
    Open();
    return;
  }
  std::size_t slot = 0;
  BindCopies(mine[0], slot);
  pair->ExecuteAlong(mine[0].sql, s.values, s.result, sent, timeoutMs_);
  for (std::size_t i = 0; i < sent.size(); ++i) along[i]->readAhead_ = sent[i].ran;
  row_ = 0;
  active_ = true;
}

void Query::Run() {
  if (db_ == nullptr) throw DbError(ErrorKind::Other, "Abfrage ohne Datenbank");
  // The translation and the copies of the rows count as database time too.
  const StatementClockScope clock;
  Connection& conn = db_->Conn();
  State& s = Own();
  Close();
  const std::vector<PreparedText>& statements = Translated(conn);
  if (statements.size() == 1 && statements[0].createdTempTable.empty()) {
    std::size_t slot = 0;
    const ParamValues params = Bind(statements[0], slot);
    conn.Execute(statements[0].sql, params, s.result, timeoutMs_, guarded_);
    row_ = 0;
    return;
  }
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
    for (const PreparedText& text : statements) {
      const ParamValues params = Bind(text, slot);
      if (!text.createdTempTable.empty()) {
        // A leftover of an earlier run that failed to clean up would refuse the new one.
        ResultSet ignored;
        conn.Execute("DROP TABLE IF EXISTS " + text.createdTempTable, {}, ignored, 0, false);
        localTables.push_back(text.createdTempTable);
      }
      conn.Execute(text.sql, params, s.result, timeoutMs_, guarded_);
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
  return state_->result.rowsAffected;
}

void Query::OpenOn(ResultSet rows) {
  Close();
  // Names the caller made or changed are not the engine's (see ResultSet).
  rows.namesTag = 0;
  Own().result = std::move(rows);
  row_ = 0;
  active_ = true;
}

void Query::OpenOnDescribed(ResultSet rows) {
  KALVEX_CHECK_RULE(((rows.namesTag & kDistinctNames) != 0) == (rows.namesTag != 0 && NamesDistinct(rows.names)),
                    "Query::OpenOnDescribed: the rows' tag tells distinct names as their names do");
  Close();
  Own().result = std::move(rows);
  row_ = 0;
  active_ = true;
}

ResultSet Query::TakeResult() {
  ResultSet taken = std::move(Own().result);
  // The caller may change the names (see ResultSet); the moved-from names
  // here are not the statement's either.
  taken.namesTag = 0;
  state_->result.namesTag = 0;
  Close();
  return taken;
}

const Value* Query::FindField(std::string_view name) const {
  const int i = FieldIndex(name);
  if (i < 0 || Eof()) return nullptr;
  return &state_->result.rows[row_][i];
}

const Value& Query::Field(int index) const {
  if (Eof()) throw DbError(ErrorKind::Other, "Kein aktueller Datensatz");
  return state_->result.rows[row_].at(index);
}

void Query::FieldByNameFailed(std::string_view name, int i) const {
  if (i < 0) throw DbError(ErrorKind::Other, "Feld '" + std::string(name) + "' nicht gefunden");
  throw DbError(ErrorKind::Other, "Kein aktueller Datensatz");
}

}  // namespace kalvex::db
