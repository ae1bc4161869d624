// The description of one table: fields with types and defaults, indices with
// their kinds, the default index and the cascading references of which the
// table is the parent. One builder function per table produces it; the DDL of
// both engines, the stored fingerprint and the restructure all derive from it,
// so it is the single source of the database format.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalvex::schema {

class SchemaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FieldType {
  Boolean, Byte, Int8, Word16, Word32, Int32, Int64, AutoInc, RecRev, Double,
  Date, Time, DateTime, ShortString, NullString, ByteArray, Blob, BlobMemo, BlobGraphic, Guid,
};

const char* FieldTypeName(FieldType type);
bool IsTextType(FieldType type);     // ShortString, NullString

// A type with its units (display width, text or byte length, precision) and
// decimals. Calling a type gives it other units: ShortString(30), Double(5, 2).
struct TypeSpec {
  FieldType type;
  int units = 0;
  int decimals = 0;
  constexpr TypeSpec operator()(int u, int d = 0) const { return TypeSpec{type, u, d}; }
};

// The types as a builder line writes them, with their standard units.
namespace types {
inline constexpr TypeSpec Boolean{FieldType::Boolean, 0, 0};
inline constexpr TypeSpec Byte{FieldType::Byte, 3, 0};
inline constexpr TypeSpec Int8{FieldType::Int8, 3, 0};
inline constexpr TypeSpec Word16{FieldType::Word16, 5, 0};
inline constexpr TypeSpec Word32{FieldType::Word32, 10, 0};
inline constexpr TypeSpec Int32{FieldType::Int32, 10, 0};
inline constexpr TypeSpec Int64{FieldType::Int64, 20, 0};
inline constexpr TypeSpec AutoInc{FieldType::AutoInc, 10, 0};
inline constexpr TypeSpec RecRev{FieldType::RecRev, 10, 0};
inline constexpr TypeSpec Double{FieldType::Double, 10, 3};
inline constexpr TypeSpec Date{FieldType::Date, 0, 0};
inline constexpr TypeSpec Time{FieldType::Time, 0, 0};
inline constexpr TypeSpec DateTime{FieldType::DateTime, 0, 0};
inline constexpr TypeSpec ShortString{FieldType::ShortString, 0, 0};  // needs a length
inline constexpr TypeSpec NullString{FieldType::NullString, 0, 0};    // needs a length
inline constexpr TypeSpec ByteArray{FieldType::ByteArray, 0, 0};      // needs a length
inline constexpr TypeSpec BLOB{FieldType::Blob, 0, 0};
inline constexpr TypeSpec BLOBMemo{FieldType::BlobMemo, 0, 0};
inline constexpr TypeSpec BLOBGraphic{FieldType::BlobGraphic, 0, 0};
inline constexpr TypeSpec Guid{FieldType::Guid, 0, 0};
}  // namespace types

enum class DefaultKind { None, Constant, CurrentDateTime, EmptyGuid };

// A default with its three switches. Without overwrite it fills the field only
// when it is NULL at that moment; with overwrite it replaces what the writer gave.
struct DefaultDef {
  DefaultKind kind = DefaultKind::None;
  std::string constant;  // as written: "0", "False", "", "00:00:30", "01.01.1990 00:00:01"
  bool atInsert = true;
  bool atUpdate = false;
  bool overwrite = false;
};

struct FieldDef {
  std::string name;
  FieldType type;
  int units = 0;
  int decimals = 0;
  bool required = false;
  DefaultDef def;
};

enum class IndexKind { Unique, UniqueIgnoreNulls, AllowDups };
const char* IndexKindName(IndexKind kind);  // "Unique", "Unique (ignore nulls)", "Allow Dups"

enum CaseMode { RespectCase, IgnoreCase };

struct KeyField {
  std::string field;
  bool ignoreCase = false;
  KeyField(const char* f) : field(f) {}                      // NOLINT: a builder line writes the bare name
  KeyField(const char* f, CaseMode c) : field(f), ignoreCase(c == IgnoreCase) {}
};

struct IndexDef {
  std::string name;
  IndexKind kind;
  std::vector<KeyField> keys;
};

// Deleting a parent row deletes the child rows whose leading key field of the
// child index equals the parent field; with cascade modify a changed parent
// field is written into those rows. The null-key skip leaves a parent row with
// a NULL parent field alone.
struct ReferenceDef {
  std::string childTable;
  std::string childIndex;
  std::string parentField;
  bool cascadeModify = false;
  bool deleteSkipsNullKey = true;
  bool modifySkipsNullKey = true;
  // The parent field the delete compares the child key with, where it is
  // another than parentField (empty: parentField). The cascade modify keeps
  // to parentField.
  std::string deleteParentField;
};

struct TableDef {
  std::string name;
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indices;
  std::string defaultIndex;
  std::vector<ReferenceDef> references;

  // Look-ups ignore case, as the engine's name look-ups do; nullptr when missing.
  const FieldDef* FindField(const std::string& fieldName) const;
  const IndexDef* FindIndex(const std::string& indexName) const;
  const FieldDef* AutoIncField() const;
  const FieldDef* RecRevField() const;
};

// The canonical text of a definition (one line per field, index and
// reference) and its 64-bit FNV-1a hash in hex.
std::string CanonicalText(const TableDef& table);
std::string Fingerprint(const std::string& text);

bool EqualsIgnoreCase(const std::string& a, const std::string& b);

}  // namespace kalvex::schema
