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
#include "platform/db/query_caches.h"
#include "platform/db/query_params.h"
#include "platform/db/sql_text.h"
#include "platform/debug_check.h"
#include "platform/value.h"

namespace kalvex::db {

class Database;
struct QuerySpareStates;
struct QueryTestAccess;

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
    if (state_ == nullptr) return FindParam(name);
    QueryParams& params = state_->params;
    if (params.count_ > 0) {
      // The entry after the one found last first (see ParamGuess). Names
      // are compared ignoring case, so the spelling kept for an entry
      // stands for its name.
      const std::size_t at = paramGuess_.At(params);
      if (paramGuess_.Valid(params, at, name)) {
        ParamGuess::Check(params, at, name);
        paramGuess_.Found(at);
        return params.at_[at]->second;
      }
    } else if (paramGuess_.FirstAgainValid(params, name)) {
      if constexpr (kDebugChecks) return CheckedFirstAgain(params, name);
      return paramGuess_.TakeFirstAgain(params);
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
  // OpenOn for rows whose namesTag NewNamesTag gave to the very list of
  // names they share (a shared list is never changed, see ColumnNames): the
  // tag stays, and with it FieldByName's guess. Debug: the tag tells
  // distinct names as the names do.
  void OpenOnDescribed(ResultSet rows);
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
  friend struct QueryTestAccess;  // tests that break a cache's rule on purpose
  // What a query holds besides its settings. It lives apart, made on first
  // use, so that a query that ends hands it, emptied, to the next query of
  // its thread with its storage: the model's readers build a query for
  // every read, and its text, parameters, values and rows would otherwise
  // be allocated and freed each time.
  struct State {
    std::string sql;
    // The statements of sql translated for the engine (from the database's
    // cache); looked up again when the text or the engine changes, so a
    // rerun costs no text work. Rule: they are sql's translation for
    // statementsEngine (checked in Debug at every run, CheckTranslation).
    std::shared_ptr<const Statements> statements;
    Engine statementsEngine = Engine::SQLite;
    // sql and statements are still those of the query that held this state
    // before, and this one has no text yet: a SetSQL of the same text takes
    // them over as they are, anything else drops them (DropHeldOver).
    bool heldOver = false;
    // The text and statements of a query that held this state before.
    KeptTranslation last;
    QueryParams params;
    // The places of the statements' parameters in params (not named "slots":
    // Qt defines that word away in every file that includes its headers).
    ParamSlots paramSlots;
    std::vector<Value> values;  // a read sent along: its parameter values, in its order
    ResultSet result;
    FieldGuess fieldGuess;  // where FieldIndex looks first

    // What a new state shows: no text (a held-over one shows as none), no
    // parameters, no rows. A state handed to the next query is so.
    bool LooksNew() const {
      return (heldOver ? statements != nullptr : sql.empty() && !statements) && params.count_ == 0 &&
             result.rows.empty() && result.names.empty() && !result.hasRows;
    }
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
      if constexpr (kDebugChecks) CheckTranslation(s.sql, s.statementsEngine, *s.statements);
      return *s.statements;
    }
    return TranslateAgain(conn);
  }
  // Debug: statements are the translation of sql for the engine, made afresh.
  static void CheckTranslation(const std::string& sql, Engine engine, const Statements& statements);
  // Translated past the statements the state holds for the engine already.
  const std::vector<PreparedText>& TranslateAgain(Connection& conn);
  // The statement's parameters, found in params once and then kept in
  // paramSlots; slot counts the script's parameters on from statement to
  // statement. They hold until the next Bind.
  ParamValues Bind(const PreparedText& text, std::size_t& slot) {
    const State& s = *state_;
    const std::size_t count = text.paramNames.size();
    if (slot == 0 && count <= s.paramSlots.size() && s.paramSlots.Valid(s.params, s.statements)) {
      s.paramSlots.Check(text, 0, s.params);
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
  // The entry of name among params, a new one (its value empty) when none
  // has it: FindParam's steps.
  static std::size_t SearchParam(QueryParams& params, std::string_view name);
  // Debug: ParamGuess::TakeFirstAgain, compared with FindParam's steps on a
  // copy of the parameters.
  Value& CheckedFirstAgain(QueryParams& params, std::string_view name);
  int FieldIndex(std::string_view name) const {
    if (state_ == nullptr) return -1;
    const ResultSet& result = state_->result;
    // The field after the one found last first (see FieldGuess).
    FieldGuess& guess = state_->fieldGuess;
    if (guess.Valid(result, name)) return guess.Take(result, name);
    const int i = ColumnIndex(result.names, name);
    guess.Found(i);
    return i;
  }
  // Throws FieldByName's error: no field of that name (i < 0), or no row.
  [[noreturn]] void FieldByNameFailed(std::string_view name, int i) const;

  Database* db_ = nullptr;
  State* state_ = nullptr;  // owned; null until first used, and when moved from
  ParamGuess paramGuess_;  // where ParamByName looks first
  int timeoutMs_ = 0;
  bool guarded_ = false;

  bool active_ = false;
  // Rows read by another query's OpenSendingAhead, for the next Open; any
  // change of the text, the parameters or the database drops the mark.
  bool readAhead_ = false;
  std::size_t row_ = 0;
};

}  // namespace kalvex::db
