#include "platform/db/query.h"

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_text.h"

namespace kalvex::db {

void Query::SetDatabase(Database& db) {
  Close();
  db_ = &db;
}

Query& Query::Add(std::string_view line) {
  sql_.append(line);
  sql_.push_back('\n');
  return *this;
}

void Query::SetSQL(std::string_view text) { sql_.assign(text); }

void Query::ClearSQL() {
  Close();
  sql_.clear();
  params_.clear();
}

Value& Query::ParamByName(std::string_view name) { return params_[AsciiLower(name)]; }

Query& Query::SetParam(std::string_view name, Value value) {
  params_[AsciiLower(name)] = std::move(value);
  return *this;
}

void Query::ClearParams() { params_.clear(); }

void Query::Run() {
  if (db_ == nullptr) throw DbError(ErrorKind::Other, "Abfrage ohne Datenbank");
  Connection& conn = db_->Conn();
  Close();
  const std::vector<std::string> statements = SplitScript(sql_);
  if (statements.empty()) throw DbError(ErrorKind::Other, "Abfrage ohne SQL-Text");
  std::vector<Value> values;
  for (const std::string& statement : statements) {
    const PreparedText text = TranslateStatement(statement, conn.GetEngine());
    values.clear();
    values.reserve(text.paramNames.size());
    for (const std::string& name : text.paramNames) {
      auto it = params_.find(name);
      if (it == params_.end()) throw DbError(ErrorKind::Other, "Parameter :" + name + " hat keinen Wert");
      values.push_back(it->second);
    }
    conn.Execute(text.sql, values, result_, timeoutMs_, guarded_);
  }
  row_ = 0;
  fieldIndex_.clear();
  for (int i = 0; i < static_cast<int>(result_.names.size()); ++i) {
    fieldIndex_.emplace(AsciiLower(result_.names[i]), i);  // the first of equal names wins
  }
}

void Query::Open() {
  Run();
  active_ = true;
}

std::int64_t Query::ExecSQL() {
  Run();
  return result_.rowsAffected;
}

void Query::Close() {
  active_ = false;
  result_ = ResultSet{};
  row_ = 0;
  fieldIndex_.clear();
}

int Query::FieldIndex(std::string_view name) const {
  auto it = fieldIndex_.find(AsciiLower(name));
  return it == fieldIndex_.end() ? -1 : it->second;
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

const Value& Query::FieldByName(std::string_view name) const {
  const int i = FieldIndex(name);
  if (i < 0) throw DbError(ErrorKind::Other, "Feld '" + std::string(name) + "' nicht gefunden");
  return Field(i);
}

double Query::AsDouble(std::string_view name, double def) const {
  const Value& v = FieldByName(name);
  return v.IsNull() ? def : v.AsDouble();
}

TDateTime Query::AsDateTime(std::string_view name, TDateTime def) const {
  const Value& v = FieldByName(name);
  return v.IsNull() ? def : v.AsDateTime();
}

}  // namespace kalvex::db
