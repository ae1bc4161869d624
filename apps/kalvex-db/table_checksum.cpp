/*
 * Reduces a table's rows to a count and one running 64-bit FNV-1a hash. The constructor keeps the
 * field types, by which AddRow picks the byte form that each value takes on its way through Mix.
 * Every byte continues from the hash left by the one before, so both sides must deliver their rows
 * in the same order.
 */
#include "apps/kalvex-db/table_checksum.h"

#include <cstdio>
#include <cstring>

#include "platform/datetime.h"
#include "platform/db/dialect.h"

namespace kalvex::schema {

TableChecksum::TableChecksum(const TableDef& table, db::Engine engine)
    : engine_(engine) {
  for (const FieldDef& f : table.fields) types_.push_back(f.type);
}

void TableChecksum::Mix(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t h = hash_;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;  // FNV-1a's prime
  }
  hash_ = h;
}

// The length goes in ahead of the bytes: "ab", "c" is hashed as T 2 ab T 1 c, but "a", "bc" as T 1
// a T 2 bc.
void TableChecksum::MixFramed(char kind, const std::string& bytes) {
  const std::uint64_t size = bytes.size();
  Mix(&kind, 1);
  Mix(&size, sizeof size);
  Mix(bytes.data(), bytes.size());
}

void TableChecksum::AddRow(const std::vector<Value>& row) {
  ++rows_;
  const std::size_t n = row.size() < types_.size() ? row.size() : types_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = row[i];
    // A NULL adds its mark alone, which keeps it apart from an empty text (T with length 0).
    if (v.IsNull()) {
      Mix("N", 1);
      continue;
    }
    switch (types_[i]) {
      case FieldType::Boolean: {
        const char b = v.AsBool() ? 1 : 0;
        Mix("B", 1);
        Mix(&b, 1);
        break;
      }
      case FieldType::Double: {
        // Taken bit for bit, without rounding through text; 0.0 and -0.0 therefore differ.
        const double d = v.AsDouble();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        Mix("F", 1);
        Mix(&bits, sizeof bits);
        break;
      }
      case FieldType::Date: case FieldType::Time: case FieldType::DateTime: {
        const std::int64_t ms = DateTimeToMSecs(v.AsDateTime());
        Mix("D", 1);
        Mix(&ms, sizeof ms);
        break;
      }
      case FieldType::ShortString: case FieldType::NullString: case FieldType::BlobMemo: {
        const std::string* text = v.TextIf();
        MixFramed('T', text != nullptr ? *text : v.AsString());
        break;
      }
      case FieldType::Blob: case FieldType::BlobGraphic: case FieldType::ByteArray: case FieldType::Guid:
        MixFramed('X', db::ColumnBytes(v, engine_));
        break;
      default: {
        const std::int64_t i64 = v.AsInt64();
        Mix("I", 1);
        Mix(&i64, sizeof i64);
        break;
      }
    }
  }
}

std::string ChecksumText(std::uint64_t sum) {
  char buf[20];
  // Padded with zeros, so 255 gives 00000000000000ff.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(sum));
  return buf;
}

}  // namespace kalvex::schema
