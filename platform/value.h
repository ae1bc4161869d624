// One database value: NULL, a 64-bit integer, a double, UTF-8 text, a Boolean,
// a date, time or date-time (held as the serial value of datetime.h), or
// bytes for a BLOB or bytea column. Text never holds a zero byte (the layer
// refuses one, as PostgreSQL text cannot hold it); bytes may.
//
// The As... getters convert like the data-aware code expects: NULL gives
// the neutral value (0, false, empty), while a non-NULL value that cannot be
// converted raises ValueConvertError. The null-safe helpers VarAsBool,
// VarAsIntDef and friends give a caller's default for NULL instead.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/datetime.h"

namespace kalvex {

class ValueConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ValueKind { Null, Integer, Double, Text, Boolean, Date, Time, DateTime, Bytes };

class Value {
 public:
  Value() = default;
  Value(std::int32_t v) : kind_(ValueKind::Integer), data_(static_cast<std::int64_t>(v)) {}
  Value(std::int64_t v) : kind_(ValueKind::Integer), data_(v) {}
  Value(std::uint32_t v) : kind_(ValueKind::Integer), data_(static_cast<std::int64_t>(v)) {}
  Value(double v) : kind_(ValueKind::Double), data_(v) {}
  Value(bool v) : kind_(ValueKind::Boolean), data_(v) {}
  Value(std::string v) : kind_(ValueKind::Text), data_(std::move(v)) {}
  Value(const char* v) : kind_(ValueKind::Text), data_(std::string(v)) {}

  static Value Null() { return Value(); }
  static Value Date(TDateTime v) { return Value(ValueKind::Date, v); }
  static Value Time(TDateTime v) { return Value(ValueKind::Time, v); }
  static Value DateTime(TDateTime v) { return Value(ValueKind::DateTime, v); }
  // A parameter for a BLOB or bytea column: bound as a blob on SQLite and
  // as bytea on PostgreSQL. Reads give such a column's value as Text.
  static Value Bytes(std::string bytes) {
    Value v(std::move(bytes));
    v.kind_ = ValueKind::Bytes;
    return v;
  }

  ValueKind Kind() const { return kind_; }
  bool IsNull() const { return kind_ == ValueKind::Null; }

  bool AsBool() const;
  // Inline for the kind a reader meets row after row (a number stored as
  // such); every other kind, and every text, which is parsed, converts out
  // of line.
  std::int32_t AsInt32() const {
    if (const auto* i = std::get_if<std::int64_t>(&data_); i != nullptr && *i == static_cast<std::int32_t>(*i)) {
      return static_cast<std::int32_t>(*i);
    }
    return ConvertToInt32();
  }
  std::int64_t AsInt64() const {
    if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
    return ConvertToInt64();
  }
  double AsDouble() const {
    if (const auto* d = std::get_if<double>(&data_)) return *d;
    return ConvertToDouble();
  }
  std::string AsString() const;
  TDateTime AsDateTime() const {
    if (const auto* d = std::get_if<double>(&data_)) return *d;
    return ConvertToDateTime();
  }

  // The text of a Text value without a copy; nullptr for every other kind.
  const std::string* TextIf() const {
    return kind_ == ValueKind::Text ? std::get_if<std::string>(&data_) : nullptr;
  }
  // The bytes of a Bytes value without a copy; nullptr for every other kind.
  const std::string* BytesIf() const {
    return kind_ == ValueKind::Bytes ? std::get_if<std::string>(&data_) : nullptr;
  }
  // Makes this a Text value holding text, in the text storage it already
  // has when it was one: a reader that fills the same values row after row
  // then allocates nothing for texts that fit.
  void AssignText(std::string_view text) {
    if (auto* own = std::get_if<std::string>(&data_)) {
      own->assign(text);
    } else {
      data_.emplace<std::string>(text);
    }
    kind_ = ValueKind::Text;
  }

  // Make this a value of that kind in place, as AssignText does for a
  // text: no Value is made to be moved from (GCC 12 took the moved-from
  // temporary's text for one that may be read uninitialized).
  // A value that holds that alternative already (a reader's row filled
  // again, column by column) is overwritten: an emplace first destroys the
  // old alternative through a call by table, which cost as much as the
  // rest of the layer's decoding of a number.
  void SetNull() {
    if (!std::holds_alternative<std::monostate>(data_)) data_.emplace<std::monostate>();
    kind_ = ValueKind::Null;
  }
  void SetInteger(std::int64_t v) {
    Overwrite(v);
    kind_ = ValueKind::Integer;
  }
  void SetBool(bool v) {
    Overwrite(v);
    kind_ = ValueKind::Boolean;
  }
  // A number of kind Double, Date, Time or DateTime.
  void SetNumber(double v, ValueKind kind = ValueKind::Double) {
    Overwrite(v);
    kind_ = kind;
  }

  bool operator==(const Value& other) const { return kind_ == other.kind_ && data_ == other.data_; }

 private:
  Value(ValueKind kind, double v) : kind_(kind), data_(v) {}
  template <class T>
  void Overwrite(T v) {
    if (T* own = std::get_if<T>(&data_)) {
      *own = v;
    } else {
      data_.emplace<T>(v);
    }
  }
  // The As... conversions past their inline case.
  std::int32_t ConvertToInt32() const;
  std::int64_t ConvertToInt64() const;
  double ConvertToDouble() const;
  TDateTime ConvertToDateTime() const;

  ValueKind kind_ = ValueKind::Null;
  std::variant<std::monostate, std::int64_t, double, std::string, bool> data_;
};

// Null-safe conversions of field values.
inline bool VarAsBool(const Value& v) { return v.IsNull() ? false : v.AsBool(); }
inline std::int32_t VarAsIntDef(const Value& v, std::int32_t def) { return v.IsNull() ? def : v.AsInt32(); }
inline std::int32_t VarAsInt(const Value& v) { return VarAsIntDef(v, 0); }
inline std::int64_t VarAsInt64Def(const Value& v, std::int64_t def) { return v.IsNull() ? def : v.AsInt64(); }
inline std::int64_t VarAsInt64(const Value& v) { return VarAsInt64Def(v, 0); }

}  // namespace kalvex
