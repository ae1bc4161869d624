#include "model/access/reader_helpers.h"

#include "common/base/basefunc.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex {

void ReadDate(const db::Query& q, std::string_view name, tObDate& date) {
  const Value& v = q.FieldByName(name);
  if (v.IsNull()) {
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

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint8_t ReadByte(const db::Query& q, std::string_view name) { return static_cast<std::uint8_t>(q.AsInt(name)); }

Value ByteParam(std::uint8_t b) { return static_cast<std::int32_t>(b); }

std::string ReadBytes(const db::Query& q, std::string_view name) {
  const Value& v = q.FieldByName(name);
  if (v.IsNull()) return {};
  std::string text = v.AsString();
  if (q.GetDatabase() == nullptr || q.GetDatabase()->GetEngine() != db::Engine::PostgreSQL) return text;
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x') return text;
  std::string bytes;
  bytes.reserve((text.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return text;  // not the hex form: take the text as it is
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

}  // namespace kalvex
