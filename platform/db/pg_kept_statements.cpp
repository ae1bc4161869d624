// PostgreSQL: the statements prepared on the server and kept, and when they are let go.

#include <cstring>
#include <string_view>

#include "platform/db/pg_connection.h"
#include "platform/db/sql_text.h"
#include "platform/db/statement_clock.h"

namespace kalvex::db::pg {

namespace {

bool IsPgNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Whether the lower-case text names the table (as a whole word, or with
// prefix set any word that starts with it).
bool NamesTable(const std::string& text, const std::string& table, bool prefix) {
  for (std::size_t at = text.find(table); at != std::string::npos; at = text.find(table, at + 1)) {
    const std::size_t end = at + table.size();
    const bool startsWord = at == 0 || !IsPgNameChar(text[at - 1]);
    const bool endsWord = prefix || end == text.size() || !IsPgNameChar(text[end]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

// The tables (lower case, without schema) that a "DROP TABLE" or an
// "ALTER TABLE" statement names; empty for any other statement.
std::vector<std::string> DroppedTables(const std::string& sql) {
  std::vector<std::string> words;
  std::string word;
  const std::string text = AsciiLower(sql);
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (IsPgNameChar(c) || c == '.' || c == '"') {
      if (c != '"') word.push_back(c);
    } else {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (c == ',') words.emplace_back(",");
    }
  }
  std::vector<std::string> tables;
  if (words.size() < 3 || (words[0] != "drop" && words[0] != "alter") || words[1] != "table") return tables;
  std::size_t i = 2;
  while (i < words.size() && (words[i] == "if" || words[i] == "exists" || words[i] == "only")) ++i;
  for (; i < words.size(); i += 2) {
    const std::size_t dot = words[i].rfind('.');
    tables.push_back(dot == std::string::npos ? words[i] : words[i].substr(dot + 1));
    if (words[0] == "alter" || i + 1 >= words.size() || words[i + 1] != ",") break;
  }
  return tables;
}

}  // namespace

// Whether a kept statement failed only because it is stale, and is to be
// prepared once more and run again (here in Run; a pipeline's first
// statement that fails so runs again through Execute, which comes here).
// It is stale when a table behind it was dropped and made anew with other
// columns ("cached plan must not change result type", 0A000) or is
// missing since (42P01), by a statement this connection did not see
// (another session, a function body). Only outside a transaction: inside
// one the failure has aborted it, and the drops this connection runs let
// go of their statements beforehand (ForgetStatementsOverDropped). A
// statement prepared for this very run (fresh) is not retried.
bool PgConnection::StaleKeptStatement(const PGresult* error, bool fresh) const {
  if (fresh || InTransaction()) return false;
  const char* state = PQresultErrorField(error, PG_DIAG_SQLSTATE);
  return state != nullptr && (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "42P01") == 0);
}

void PgConnection::SetPreparedKey(const std::string& sql) {
  preparedKey_.assign(sql);
  preparedKey_.push_back('\0');
  preparedKey_.append(reinterpret_cast<const char*>(types_.data()), types_.size() * sizeof(Oid));
}

void PgConnection::ForgetPrepared(const std::string& key) {
  const std::string name = [&] {
    std::string found;
    prepared_.EraseIf([&](const std::string& k, KeptStatement& kept) {
      if (k != key) return false;
      found = kept.name;
      return true;
    });
    return found;
  }();
  if (!name.empty()) Command("DEALLOCATE " + name);
}

std::string PgConnection::PreparedName(const std::string& sql, bool& fresh) {
  if (const KeptStatement* kept = prepared_.Find(preparedKey_)) {
    fresh = false;
    return kept->name;
  }
  fresh = true;
  return Prepare(sql).name;
}

PgConnection::KeptStatement& PgConnection::Prepare(const std::string& sql) {
  KeptStatement kept;
  kept.name = "kx" + std::to_string(++preparedCounter_);
  kept.makesNoTempTable = MakesNoTempTable(sql);
  CountThreadStatement();
  PgResultPtr r;
  {
    const AnswerWait wait(*this);
    r.reset(PQprepare(conn_, kept.name.c_str(), sql.c_str(), static_cast<int>(types_.size()), types_.data()));
  }
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail(r.get());
  if (auto evicted = prepared_.Insert(preparedKey_, std::move(kept))) Command("DEALLOCATE " + evicted->second.name);
  return *prepared_.Find(preparedKey_);
}

void PgConnection::ForgetStatementsOverDropped(const std::string& sql) {
  const std::vector<std::string> dropped = DroppedTables(sql);
  if (!dropped.empty()) ForgetStatementsNaming(dropped, false);
}

void PgConnection::ForgetStatementsNaming(const std::vector<std::string>& tables, bool prefixes) {
  std::string deallocate;
  prepared_.EraseIf([&](const std::string& key, KeptStatement& kept) {
    const std::string text = AsciiLower(std::string_view(key).substr(0, key.find('\0')));
    for (const std::string& table : tables) {
      if (NamesTable(text, table, prefixes)) {
        deallocate.append("DEALLOCATE ").append(kept.name).append(";");
        return true;
      }
    }
    return false;
  });
  if (!deallocate.empty()) Command(deallocate);
}

}  // namespace kalvex::db::pg
