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
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/sql_text.h"
#include "platform/value.h"

namespace kalvex::db {

class Database;

class Query {
 public:
  Query() = default;
  explicit Query(Database& db) : db_(&db) {}
  // Leaves its vectors' storage to the next query this thread runs (see
  // query.cpp).
  ~Query();
  Query(const Query&) = default;
  Query(Query&&) = default;
  Query& operator=(const Query&) = default;
  Query& operator=(Query&&) = default;

  void SetDatabase(Database& db);
  Database* GetDatabase() const { return db_; }

  // SQL text
  Query& Add(std::string_view line);  // appends the line and a line break
  void SetSQL(std::string_view text);
  void ClearSQL();
  const std::string& SQL() const { return sql_; }

  // Parameters keep their values across Close and reruns; ClearSQL drops them.
  Value& ParamByName(std::string_view name) {
    readAhead_ = false;  // the caller may change the value
    // A rerun sets the parameters its text names: look among those first,
    // which spares building a lower-case key and searching the map.
    // Callers mostly set them in the text's order, so the slot after the
    // one found last comes first. (The keys are lower case: a name that
    // matches one ignoring case is that parameter.)
    if (nextSlot_ >= slots_.size()) nextSlot_ = 0;
    if (nextSlot_ < slots_.size()) {
      const auto slot = slots_[nextSlot_];
      if (slot != params_.end() && SameColumnName(slot->first, name)) {
        ++nextSlot_;
        return const_cast<Value&>(slot->second);  // slots_ holds const iterators to params_'s own entries
      }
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
  // Runs the statements; answers the rows affected by the last one.
  std::int64_t ExecSQL();
  void Close();
  bool Active() const { return active_; }

  // The parameters as set (lower-cased names), and the rows of the last run.
  const std::map<std::string, Value>& Params() const { return params_; }
  const ResultSet& Result() const { return result_; }
  // Makes rows read before the result, as if Open had read them: for
  // readers that answer a statement from rows fetched for many callers at
  // once. The SQL text and the parameters stay as they are.
  void OpenOn(ResultSet rows);
  // Hands the rows of the last run over and closes the query.
  ResultSet TakeResult();

  // Result navigation
  bool Eof() const { return !active_ || row_ >= result_.rows.size(); }
  bool Bof() const { return row_ == 0; }
  bool IsEmpty() const { return result_.rows.empty(); }
  void First() { row_ = 0; }
  void Last() { row_ = result_.rows.empty() ? 0 : result_.rows.size() - 1; }
  void Next() { if (row_ < result_.rows.size()) ++row_; }
  std::size_t RecordCount() const { return result_.rows.size(); }
  std::size_t RecNo() const { return row_; }
  std::int64_t RowsAffected() const { return result_.rowsAffected; }

  // Fields of the current row; names ignore case. FieldByName throws
  // DbError when the field does not exist; FindField answers nullptr.
  int FieldCount() const { return static_cast<int>(result_.names.size()); }
  const std::string& FieldName(int index) const { return result_.names.at(index); }
  const Value& Field(int index) const;
  // Inline: readers look up every field of every row by name.
  const Value& FieldByName(std::string_view name) const {
    const int i = FieldIndex(name);
    if (i < 0 || Eof()) FieldByNameFailed(name, i);
    return result_.rows[row_].at(static_cast<std::size_t>(i));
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
  void Run();
  // The statements of sql_ for the connection's engine, each parameter's
  // place in params_ found; throws as Run does.
  const std::vector<PreparedText>& Translated(Connection& conn);
  // The values of the statement's parameters into values_; slot counts the
  // script's parameters on from statement to statement.
  void Bind(const PreparedText& text, std::size_t& slot);
  void TakeSpareStorage();
  // OpenSendingAhead with the queries sent along in order.
  void OpenSendingAheadAll(const std::vector<Query*>& along);
  // ParamByName past the slot it tried first.
  Value& FindParam(std::string_view name);
  // The thread's spare text storage for sql_, when sql_ has less.
  void TakeSpareText();
  int FieldIndex(std::string_view name) const { return ColumnIndex(result_.names, name); }
  // Throws FieldByName's error: no field of that name (i < 0), or no row.
  [[noreturn]] void FieldByNameFailed(std::string_view name, int i) const;

  Database* db_ = nullptr;
  std::string sql_;
  // The statements of sql_ translated for the engine (from the database's
  // cache); looked up again when the text or the engine changes, so a
  // rerun costs no text work.
  std::shared_ptr<const std::vector<PreparedText>> statements_;
  Engine statementsEngine_ = Engine::SQLite;
  std::vector<Value> values_;
  std::map<std::string, Value> params_;  // lower-cased names
  // Where each parameter of the statements, one after the other, lives in
  // params_ (end() until found), so a rerun searches no names. Map entries
  // stay put until the parameters are cleared, and so does this; a copied or
  // moved query finds its own again.
  using ParamSlotList = std::vector<std::map<std::string, Value>::const_iterator>;
  struct ParamSlots : ParamSlotList {
    ParamSlots() = default;
    ParamSlots(const ParamSlots&) : ParamSlotList() {}
    ParamSlots(ParamSlots&&) noexcept : ParamSlotList() {}
    ParamSlots& operator=(const ParamSlots&) {
      clear();
      return *this;
    }
    ParamSlots& operator=(ParamSlots&&) noexcept {
      clear();
      return *this;
    }
    ~ParamSlots() = default;
  };
  ParamSlots slots_;
  std::size_t nextSlot_ = 0;  // where ParamByName looks first
  int timeoutMs_ = 0;
  bool guarded_ = false;

  bool active_ = false;
  // Rows read by another query's OpenSendingAhead, for the next Open; any
  // change of the text, the parameters or the database drops the mark.
  bool readAhead_ = false;
  ResultSet result_;
  std::size_t row_ = 0;
};

}  // namespace kalvex::db
