// Column walkers shared by the settings records.
//
// A settings record lists its columns once, in a function template that calls
// one method per column on a walker (see VisitColumns in the record sources).
// ColumnReader copies the columns of a query's current row into the fields;
// InsertBuilder collects the same columns into one INSERT with a named
// parameter per column. Reading and inserting thus always agree on the
// columns, their types and their conversions.
//
// Texts: the reader cuts a value to the field's length (255 characters unless
// the field names less); the insert cuts it to the column's length, because
// the database refuses a text longer than its column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/basefunc.h"
#include "platform/db/query.h"
#include "platform/value.h"

namespace kalvex {

class ColumnReader {
 public:
  explicit ColumnReader(const db::Query& query) : q_(query) {}

  void Int(const char* col, std::int32_t& field) { field = q_.AsInt(col); }
  void Int64(const char* col, std::int64_t& field) { field = q_.AsInt64(col); }
  template <class T>
  void Unsigned(const char* col, T& field) {
    field = static_cast<T>(q_.AsInt64(col));
  }
  void Bool(const char* col, bool& field) { field = q_.AsBool(col); }
  // A NULL column reads as ifNull.
  void BoolOr(const char* col, bool& field, bool ifNull) {
    const Value& v = q_.FieldByName(col);
    field = v.IsNull() ? ifNull : v.AsBool();
  }
  void Text(const char* col, std::string& field, std::size_t /*colLen*/,
            std::size_t fieldLen = kShortStrMax) {
    field = CutShortStr(q_.AsString(col), fieldLen);
  }
  void Double(const char* col, double& field) { field = q_.AsDouble(col); }
  void DateTime(const char* col, TDateTime& field) { field = q_.AsDateTime(col); }
  void Time(const char* col, TDateTime& field) { field = q_.AsDateTime(col); }
  // tObDate and tObTime fields, through their date-time conversion.
  template <class DateOrTime>
  void ObDate(const char* col, DateOrTime& field) {
    field.SetDateTime(q_.AsDateTime(col));
  }
  template <class DateOrTime>
  void ObTime(const char* col, DateOrTime& field) {
    field.SetDateTime(q_.AsDateTime(col));
  }
  // The column holds a wage type's RecNo; the field its Nummer (empty when
  // the RecNo names none). Looked up on the main database.
  void WageType(const char* col, std::string& field);
  // The column holds a week rule's RecNo; the field its Nummer (0 for none).
  void WeekRule(const char* col, std::int32_t& field);

  const db::Query& Query() const { return q_; }

 private:
  const db::Query& q_;
};

class InsertBuilder {
 public:
  void Int(const char* col, std::int32_t field) { Add(col, Value(field)); }
  void Int64(const char* col, std::int64_t field) { Add(col, Value(field)); }
  template <class T>
  void Unsigned(const char* col, T field) {
    Add(col, Value(static_cast<std::int64_t>(field)));
  }
  void Bool(const char* col, bool field) { Add(col, Value(field)); }
  void BoolOr(const char* col, bool field, bool /*ifNull*/) { Bool(col, field); }
  void Text(const char* col, const std::string& field, std::size_t colLen,
            std::size_t /*fieldLen*/ = kShortStrMax) {
    Add(col, Value(CutShortStr(field, colLen)));
  }
  void Double(const char* col, double field) { Add(col, Value(field)); }
  void DateTime(const char* col, TDateTime field) { Add(col, Value::DateTime(field)); }
  void Time(const char* col, TDateTime field) { Add(col, Value::Time(field)); }
  // A null or invalid date is written as 31.12.2099 (its date-time value).
  template <class Date>
  void ObDate(const char* col, const Date& field) {
    Add(col, Value::Date(field.GetDateTime()));
  }
  template <class Time>
  void ObTime(const char* col, const Time& field) {
    Add(col, Value::Time(field.GetDateTime()));
  }
  // The wage type's or week rule's RecNo, 0 when the Nummer names none.
  void WageType(const char* col, const std::string& field);
  void WeekRule(const char* col, std::int32_t field);

  // Any value under a column name (reserved columns, arguments).
  void Add(std::string_view col, Value value) {
    cols_.emplace_back(col);
    values_.push_back(std::move(value));
  }

  // Orders the columns by name (for lists of numbered columns).
  void SortColumns();
  void AppendTo(InsertBuilder& other) const;

  // Writes "INSERT INTO <table>", the column list, "VALUES" and the named
  // parameters, one item per line, and binds every parameter.
  void BuildInsert(db::Query& q, std::string_view table) const;

 private:
  std::vector<std::string> cols_;
  std::vector<Value> values_;
};

}  // namespace kalvex
