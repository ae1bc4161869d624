/*
 * Converts single columns of a query's current row into the model's types, looking each column up
 * by name and leaving the row position alone.
 */
#include "model/access/reader_helpers.h"

#include "common/base/basefunc.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex {

void ReadDate(const db::Query& q, std::string_view name, tObDate& date) {
  const Value& v = q.FieldByName(name);
  if (v.IsNull()) {
    // The caller's date may still hold the previous row's value, so NULL has to overwrite it.
    date.Clear();
  } else {
    date.SetDateTime(v.AsDateTime());
  }
}

void ReadTimeOfDay(const db::Query& q, std::string_view name, tObTime& time) {
  time.SetDateTime(q.AsDateTime(name));
}

std::int32_t ReadHoursAsMinutes(const db::Query& q, std::string_view name) {
  return HoursToMinutes(q.AsDouble(name));
}

std::string ReadText(const db::Query& q, std::string_view name, std::size_t n) {
  const Value& v = q.FieldByName(name);
  return v.IsNull() ? std::string() : CutShortStr(v.AsString(), n);
}

// The cast keeps the low eight bits: 255 stays 255, but 256 becomes 0.
std::uint8_t ReadByte(const db::Query& q, std::string_view name) { return static_cast<std::uint8_t>(q.AsInt(name)); }

Value ByteParam(std::uint8_t b) { return static_cast<std::int32_t>(b); }

std::string ReadBytes(const db::Query& q, std::string_view name) {
  // The stored form depends on the engine; a query without a database is decoded as SQLite.
  const db::Engine engine = q.GetDatabase() != nullptr ? q.GetDatabase()->GetEngine() : db::Engine::SQLite;
  return db::ColumnBytes(q.FieldByName(name), engine);
}

}  // namespace kalvex
