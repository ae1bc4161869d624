/*
 * Ties an alias to one native connection: Open builds it from the session's parameters, Adopt
 * takes one already built, and Close drops it along with the cached translations. Statements and
 * transaction calls go through Conn, which throws while the database is closed. ExecSQL has
 * Translate split a script and put it into the engine's SQL, then runs the pieces in order;
 * ExecRaw passes its text straight to the connection.
 */
#include "platform/db/database.h"

#include "platform/db/db_error.h"
#include "platform/db/kept_heap.h"
#include "platform/db/session.h"
#include "platform/db/sql_text.h"

namespace kalvex::db {

Database::Database(Session& session, std::string aliasName) : session_(&session), alias_(std::move(aliasName)) {
  session_->Register(this);
}

Database::~Database() {
  // A session that goes first detaches its databases; session_ is then null and there is nothing
  // to unregister from.
  if (session_ != nullptr) session_->Unregister(this);
}

void Database::SetAliasName(std::string alias) {
  if (Connected()) throw DbError(ErrorKind::Other, "Der Aliasname einer offenen Datenbank kann nicht geändert werden");
  alias_ = std::move(alias);
}

void Database::Open() {
  if (Connected()) return;
  if (session_ == nullptr) throw DbError(ErrorKind::Other, "Die Datenbank " + alias_ + " hat keine Session");
  ConnectionParams params = session_->ParamsFor(alias_);
  // Set after ParamsFor, so this database's own switch decides. If OpenConnection throws,
  // connection_ stays empty and the database still counts as closed.
  params.exclusive = exclusive_;
  KeepFreedHeap();
  connection_ = OpenConnection(params);
}

void Database::Adopt(std::unique_ptr<Connection> connection) {
  if (Connected()) throw DbError(ErrorKind::Other, "Die Datenbank " + alias_ + " ist bereits geöffnet");
  connection_ = std::move(connection);
}

void Database::Close() {
  connection_.reset();
  // The kept translations are SQL for one engine, and the next connection may belong to another.
  translations_.Clear();
}

Engine Database::GetEngine() const {
  if (connection_) return connection_->GetEngine();
  return session_ != nullptr ? session_->GetEngine() : Engine::SQLite;
}

Connection& Database::Conn() const {
  if (!connection_) throw DbError(ErrorKind::Other, "Die Datenbank " + alias_ + " ist nicht geöffnet");
  return *connection_;
}

void Database::StartTransaction() {
  if (Conn().InTransaction()) throw DbError(ErrorKind::Other, "Es ist bereits eine Transaktion aktiv");
  Conn().Begin();
}

void Database::Commit() { Conn().Commit(); }
void Database::Rollback() { Conn().Rollback(); }
bool Database::InTransaction() const { return connection_ && connection_->InTransaction(); }

std::shared_ptr<const Database::TranslatedScript> Database::Translate(const std::string& script) {
  // The key is the exact text: a script that differs by one blank is translated anew.
  if (auto* cached = translations_.Find(script)) return *cached;
  auto translated = std::make_shared<TranslatedScript>();
  for (const std::string& statement : SplitScript(script)) {
    translated->push_back(TranslateStatement(statement, GetEngine()));
  }
  // A long script (a schema, a generated body) runs once or seldom and would
  // only crowd the cache.
  if (script.size() <= kCachedScriptLimit) translations_.Insert(script, translated);
  return translated;
}

std::int64_t Database::ExecSQL(const std::string& script) {
  ResultSet rs;
  const std::shared_ptr<const TranslatedScript> statements = Translate(script);
  for (const PreparedText& text : *statements) {
    // Checked when the statement's turn comes: with a parameter in the third statement, the first
    // two have already run.
    if (!text.paramNames.empty()) {
      throw DbError(ErrorKind::Other, "Parameter :" + text.paramNames.front() + " ohne Wert; Query verwenden");
    }
    Conn().Execute(text.sql, {}, rs, 0, false);
  }
  return rs.rowsAffected;
}

void Database::ExecRaw(const std::string& statement) {
  ResultSet rs;
  Conn().Execute(statement, {}, rs, 0, false);
}

std::int64_t Database::LastInsertId() { return Conn().LastInsertId(); }
bool Database::TableExists(const std::string& tableName) { return Conn().TableExists(MemTableSqlName(tableName)); }
void Database::DropTemporaryTables() { Conn().DropTemporaryTables(); }

bool Database::NeedsReset() const { return Conn().NeedsReset(); }

}  // namespace kalvex::db
