// The content of a table in a canonical form, as a row count and a 64-bit
// checksum, so that the same rows read from SQLite and from PostgreSQL give
// the same figures.
//
// The rows are taken in the order of the table's key, each value by its
// field's type, as the database layer reads it on either engine: integers
// and Booleans as numbers, a Double by its bits, a date, time or date-time
// as whole milliseconds of its serial value, texts and bytes as their bytes
// (PostgreSQL's bytea arrives as "\x" and hex digits and is turned back into
// its bytes), NULL as a mark of its own. Each value is framed by its kind and
// length, so no two different rows run together into the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/connection_params.h"
#include "platform/value.h"
#include "schema/table_def.h"

namespace kalvex::schema {

class TableChecksum {
 public:
  TableChecksum(const TableDef& table, db::Engine engine);

  // One row: its values in the order of the table's fields.
  void AddRow(const std::vector<Value>& row);

  std::int64_t Rows() const { return rows_; }
  std::uint64_t Sum() const { return hash_; }

 private:
  void Mix(const void* data, std::size_t size);
  void MixFramed(char kind, const std::string& bytes);

  std::vector<FieldType> types_;
  db::Engine engine_;
  std::int64_t rows_ = 0;
  std::uint64_t hash_ = 14695981039346656037ull;  // FNV-1a's offset basis
};

// The checksum as 16 hexadecimal digits.
std::string ChecksumText(std::uint64_t sum);

}  // namespace kalvex::schema
