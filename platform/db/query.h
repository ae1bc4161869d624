// A query: SQL added line by line, named parameters, and the result rows.
//
//   Query q(db);
//   q.Add("SELECT RecNo, Nachname FROM tbl_mit");
//   q.Add(" WHERE Abteilung = :Abt AND :abt > 0");   // same parameter twice
//   q.ParamByName("ABT") = 7;                          // names ignore case
//   q.Open();
//   for (; !q.Eof(); q.Next()) Use(q.FieldByName("nachname").AsString());
//
// The text may hold several statements separated by ";" (a script): they run
// in order, each with the parameters it names, and the last one's rows are
// the result. "##name" memory tables and "#name" temporary tables are mapped
// to their SQL names (sql_text.h). The rows are read completely on Open, so
// the connection is free for other statements while the result is walked
// (a nested walk may open the same text again).
//
// The translated text and the prepared statements are cached per connection
// by their text (Database::Translate, and each engine's connection), so a
// query built afresh for every call costs no more than a rerun.
#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/bounded_read.h"
#include "platform/db/connection.h"
#include "platform/db/sql_text.h"
#include "platform/value.h"

namespace kalvex::db {

class Database;
struct QuerySpareStates;

// A query's parameters by lower-cased name, in the order they were first
// set. A parameter's value stays where it is while others are added (a
// reference from ParamByName holds until ClearParams or ClearSQL).
class QueryParams {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::deque<Entry>::const_iterator;

  QueryParams() = default;
  QueryParams(const QueryParams& other)
      : entries_(other.entries_), spelled_(other.spelled_), count_(other.count_), names_(other.names_) {
    Index();
  }
  QueryParams& operator=(const QueryParams& other) {
    if (this == &other) return *this;
    entries_ = other.entries_;
    spelled_ = other.spelled_;
    count_ = other.count_;
    names_ = other.names_;
    Index();
    return *this;
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.begin() + static_cast<std::ptrdiff_t>(count_); }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The parameter of that (lower-case) name, or end().
  const_iterator find(std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (at_[i]->first == name) return entries_.begin() + static_cast<std::ptrdiff_t>(i);
    }
    return end();
  }

 private:
  friend class Query;
  // The first count_ entries are the parameters; the ones after them are
  // left from earlier ones, kept for their storage.
  std::deque<Entry> entries_;
  // Each of entries_, reached without the deque's arithmetic.
  std::vector<Entry*> at_;
  // Each entry's name as a caller spelled it: the same name, case ignored,
  // but compared with the next caller's word by word, where the lower-case
  // one would differ at the first capital and be compared letter by letter.
  std::vector<std::string> spelled_;
  std::size_t count_ = 0;
  // Changes whenever an entry gets another name. While it stays, each of
  // the first count_ entries has the name it had: a parameter found at
  // entry i is still there as long as count_ > i.
  std::uint64_t names_ = 0;

  void Index() {
    at_.clear();
    for (Entry& entry : entries_) at_.push_back(&entry);
  }
};

class Query {
 public:
  Query() = default;
  explicit Query(Database& db) : db_(&db) {}
  // Gives its state back to the thread's spare ones (see State).
  ~Query();
  Query(const Query& other);
  Query(Query&& other) noexcept;
  Query& operator=(const Query& other);
  Query& operator=(Query&& other) noexcept;

  void SetDatabase(Database& db);
  Database* GetDatabase() const { return db_; }

  // SQL text
  Query& Add(std::string_view line);  // appends the line and a line break
  void SetSQL(std::string_view text);
  void ClearSQL();
  const std::string& SQL() const;

  // Parameters keep their values across Close and reruns; ClearSQL drops them.
  Value& ParamByName(std::string_view name) {
    readAhead_ = false;  // the caller may change the value
    // Callers mostly set the parameters in the same order run after run:
    // the one after the parameter found last is tried first, which spares
    // a search. (Names are compared ignoring case, so the spelling kept
    // for an entry stands for its name.)
    if (state_ != nullptr && state_->params.count_ > 0) {
      if (nextParam_ >= state_->params.count_) nextParam_ = 0;
      if (SameColumnName(state_->params.spelled_[nextParam_], name)) {
        return state_->params.at_[nextParam_++]->second;
      }
    } else if (state_ != nullptr && !state_->params.at_.empty() &&
               SameColumnName(state_->params.spelled_[0], name)) {
      // The first parameter of a query built again, named as the first one
      // of the query before: its entry, emptied, as FindParam would give it.
      state_->params.count_ = 1;
      nextParam_ = 1;
      Value& value = state_->params.at_[0]->second;
      value = Value();
      return value;
    }
    return FindParam(name);
  }
  Query& SetParam(std::string_view name, Value value) {
    ParamByName(name) = std::move(value);
    return *this;
  }
  void ClearParams();

  // Statement time-out in ms (0: none); stays set for later runs.
  void SetTimeout(int ms) { timeoutMs_ = ms; }
  int Timeout() const { return timeoutMs_; }
  // With a transaction open on PostgreSQL, run each statement inside a
  // savepoint so that a failure (an expected key violation) leaves the
  // transaction usable. Costs a round trip; off by default.
  void SetGuarded(bool guarded) { guarded_ = guarded; }

  // Runs the statements; the last one's rows become the result.
  void Open();
  // Opens this query and sends `next` along: on PostgreSQL, outside a
  // transaction, both go to the server together, so the server computes
  // next's rows while this query's are received, and next's rows are read
  // too. next.Open() then opens on them without running again, unless its
  // text, parameters or database changed in between. Where that cannot be
  // (SQLite, a transaction, a script of several statements, another
  // database) or next fails there, next runs at its own Open, and meets its
  // error there. This query's error is thrown here, as Open throws it.
  void OpenSendingAhead(Query& next);
  // The same with two queries sent along, next and then last.
  void OpenSendingAhead(Query& next, Query& last);
  // The same with the queries sent along in the list's order.
  void OpenSendingAhead(const std::vector<Query*>& along);
  // The same, inside a BoundedReadScope with a sink: the rows of along[i]
  // go to sinks[i] where the list has one (null or missing: the scope's
  // sink, which also takes this query's rows), so that reads of different
  // shapes go together. A query that runs at its own Open instead hands
  // its rows to the sink of the scope open then.
  void OpenSendingAhead(const std::vector<Query*>& along, const std::vector<const RowSink*>& sinks);
  // Runs the statements; answers the rows affected by the last one.
  std::int64_t ExecSQL();
  void Close() {
    active_ = false;
    readAhead_ = false;
    if (state_ != nullptr) ClearResult(state_->result);
    row_ = 0;
  }
  bool Active() const { return active_; }

  // The parameters as set (lower-cased names, in the order first set), and
  // the rows of the last run.
  const QueryParams& Params() const;
  const ResultSet& Result() const;
  // Makes rows read before the result, as if Open had read them: for
  // readers that answer a statement from rows fetched for many callers at
  // once. The SQL text and the parameters stay as they are.
  void OpenOn(ResultSet rows);
  // Hands the rows of the last run over and closes the query.
  ResultSet TakeResult();

  // Result navigation. An active query always has its state.
  bool Eof() const { return !active_ || row_ >= state_->result.rows.size(); }
  bool Bof() const { return row_ == 0; }
  bool IsEmpty() const { return Result().rows.empty(); }
  void First() { row_ = 0; }
  void Last() { row_ = RecordCount() == 0 ? 0 : RecordCount() - 1; }
  void Next() {
    if (state_ != nullptr && row_ < state_->result.rows.size()) ++row_;
  }
  std::size_t RecordCount() const { return Result().rows.size(); }
  std::size_t RecNo() const { return row_; }
  std::int64_t RowsAffected() const { return Result().rowsAffected; }

  // Fields of the current row; names ignore case. FieldByName throws
  // DbError when the field does not exist; FindField answers nullptr.
  int FieldCount() const { return static_cast<int>(Result().names.size()); }
  const std::string& FieldName(int index) const { return Result().names.at(index); }
  const Value& Field(int index) const;
  // Inline: readers look up every field of every row by name.
  const Value& FieldByName(std::string_view name) const {
    const int i = FieldIndex(name);
    if (i < 0 || Eof()) FieldByNameFailed(name, i);
    return state_->result.rows[row_].at(static_cast<std::size_t>(i));
  }
  const Value* FindField(std::string_view name) const;

  // Null-safe getters of the current row's fields.
  bool AsBool(std::string_view name) const { return VarAsBool(FieldByName(name)); }
  std::int32_t AsInt(std::string_view name, std::int32_t def = 0) const {
    return VarAsIntDef(FieldByName(name), def);
  }
  std::int64_t AsInt64(std::string_view name, std::int64_t def = 0) const {
    return VarAsInt64Def(FieldByName(name), def);
  }
  double AsDouble(std::string_view name, double def = 0) const {
    const Value& v = FieldByName(name);
    return v.IsNull() ? def : v.AsDouble();
  }
  std::string AsString(std::string_view name) const { return FieldByName(name).AsString(); }
  TDateTime AsDateTime(std::string_view name, TDateTime def = 0) const {
    const Value& v = FieldByName(name);
    return v.IsNull() ? def : v.AsDateTime();
  }

 private:
  friend struct QuerySpareStates;
  // What a query holds besides its settings. It lives apart, made on first
  // use, so that a query that ends hands it, emptied, to the next query of
  // its thread with its storage: the model's readers build a query for
  // every read, and its text, parameters, values and rows would otherwise
  // be allocated and freed each time.
  struct State {
    std::string sql;
    // The statements of sql translated for the engine (from the database's
    // cache); looked up again when the text or the engine changes, so a
    // rerun costs no text work.
    std::shared_ptr<const std::vector<PreparedText>> statements;
    Engine statementsEngine = Engine::SQLite;
    // sql and statements are still those of the query that held this state
    // before, and this one has no text yet: a SetSQL of the same text takes
    // them over as they are, anything else drops them (DropHeldOver).
    bool heldOver = false;
    // The text and statements of a query that held this state before, for
    // a query built line by line: a reader that builds the same query for
    // every read finds them here and needs no look-up in the database's
    // cache.
    std::string lastSql;
    std::shared_ptr<const std::vector<PreparedText>> lastStatements;
    Engine lastEngine = Engine::SQLite;
    QueryParams params;
    // For each parameter of slotsStatements, one after the other, its value
    // in params, so a rerun searches no names. They hold for statements
    // that are slotsStatements while params.names_ == slotsFor and params
    // has slotsNeed entries or more (its entries stay put as others are
    // added). A query built again for the same text with the same names
    // finds them still right.
    std::vector<const Value*> paramSlots;
    std::shared_ptr<const std::vector<PreparedText>> slotsStatements;
    std::uint64_t slotsFor = kNoSlots;
    std::size_t slotsNeed = 0;
    static constexpr std::uint64_t kNoSlots = ~std::uint64_t{0};
    std::vector<Value> values;  // a read sent along: its parameter values, in its order
    ResultSet result;
    std::size_t nextField = 0;  // where FieldIndex looks first
  };

  // This query's state, taken from the thread's spare ones on first use.
  State& Own() { return state_ != nullptr ? *state_ : NewState(); }
  State& NewState();
  void Run();
  // The statements of the text for the connection's engine; throws as Run
  // does. Inline, as Bind: a rerun finds its statements and places here.
  const std::vector<PreparedText>& Translated(Connection& conn) {
    const State& s = Own();
    if (!s.heldOver && s.statements && s.statementsEngine == conn.GetEngine() && !s.statements->empty()) {
      return *s.statements;
    }
    return TranslateAgain(conn);
  }
  // Translated past the statements the state holds for the engine already.
  const std::vector<PreparedText>& TranslateAgain(Connection& conn);
  // The statement's parameters, found in params once and then kept in
  // paramSlots; slot counts the script's parameters on from statement to
  // statement. They hold until the next Bind.
  ParamValues Bind(const PreparedText& text, std::size_t& slot) {
    const State& s = *state_;
    const std::size_t count = text.paramNames.size();
    if (slot == 0 && s.slotsFor == s.params.names_ && s.params.count_ >= s.slotsNeed &&
        s.slotsStatements == s.statements && count <= s.paramSlots.size()) {
      slot = count;  // all found on an earlier run
      return ParamValues(s.paramSlots.data(), count);
    }
    return FindPlaces(text, slot);
  }
  // Bind past the places found on an earlier run.
  ParamValues FindPlaces(const PreparedText& text, std::size_t& slot);
  // The same, copied into values (for reads sent along).
  void BindCopies(const PreparedText& text, std::size_t& slot);
  // Makes a held-over text and its statements the last query's (see
  // State::heldOver).
  void DropHeldOver();
  // ParamByName past the parameter it tried first.
  Value& FindParam(std::string_view name);
  int FieldIndex(std::string_view name) const {
    if (state_ == nullptr) return -1;
    const ResultSet& result = state_->result;
    // Readers ask for the fields in the same order row after row: the one
    // after the field found last is tried first, which spares a search
    // through the names before it. Only where the names are known to be
    // distinct: with two of the same name the first one is the answer.
    // The place is kept with the state, which a query built for every read
    // takes over from the one before.
    std::size_t& next = state_->nextField;
    if ((result.namesTag & kDistinctNames) != 0 && next < result.names.size() &&
        SameColumnName(result.names[next], name)) {
      return static_cast<int>(next++);
    }
    const int i = ColumnIndex(result.names, name);
    next = static_cast<std::size_t>(i + 1);
    return i;
  }
  // Throws FieldByName's error: no field of that name (i < 0), or no row.
  [[noreturn]] void FieldByNameFailed(std::string_view name, int i) const;

  Database* db_ = nullptr;
  State* state_ = nullptr;  // owned; null until first used, and when moved from
  std::size_t nextParam_ = 0;  // where ParamByName looks first
  int timeoutMs_ = 0;
  bool guarded_ = false;

  bool active_ = false;
  // Rows read by another query's OpenSendingAhead, for the next Open; any
  // change of the text, the parameters or the database drops the mark.
  bool readAhead_ = false;
  std::size_t row_ = 0;
};

}  // namespace kalvex::db
