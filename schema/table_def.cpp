/*
 * Names, looks up and serializes the parts of a table definition. CanonicalText writes a TableDef
 * as plain lines with the help of the name functions, and Fingerprint hashes such text into a
 * short string that can be stored and compared. Because the names and the line layout go into that
 * text, rewording one of them changes the fingerprint of the tables concerned, which then count as
 * changed.
 */
#include "schema/table_def.h"

#include <cstdio>

namespace kalvex::schema {

namespace {

// Folds only ASCII A to Z and ignores the locale; other bytes, such as those of umlauts, must
// match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* DefaultKindName(DefaultKind k) {
  switch (k) {
    case DefaultKind::None: return "none";
    case DefaultKind::Constant: return "const";
    case DefaultKind::CurrentDateTime: return "now";
    case DefaultKind::EmptyGuid: return "empty";
  }
  return "?";
}

}  // namespace

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

const char* FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::Boolean: return "Boolean";
    case FieldType::Byte: return "Byte";
    case FieldType::Int8: return "Int8";
    case FieldType::Word16: return "Word16";
    case FieldType::Word32: return "Word32";
    case FieldType::Int32: return "Int32";
    case FieldType::Int64: return "Int64";
    case FieldType::AutoInc: return "AutoInc";
    case FieldType::RecRev: return "RecRev";
    case FieldType::Double: return "Double";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::ShortString: return "ShortString";
    case FieldType::NullString: return "NullString";
    case FieldType::ByteArray: return "ByteArray";
    case FieldType::Blob: return "BLOB";
    case FieldType::BlobMemo: return "BLOBMemo";
    case FieldType::BlobGraphic: return "BLOBGraphic";
    case FieldType::Guid: return "Guid";
  }
  return "?";
}

bool IsTextType(FieldType t) { return t == FieldType::ShortString || t == FieldType::NullString; }

const char* IndexKindName(IndexKind kind) {
  switch (kind) {
    case IndexKind::Unique: return "Unique";
    case IndexKind::UniqueIgnoreNulls: return "Unique (ignore nulls)";
    case IndexKind::AllowDups: return "Allow Dups";
  }
  return "?";
}

// The pointer leads into the fields vector, so it is good only until that vector changes or the
// TableDef goes away.
const FieldDef* TableDef::FindField(const std::string& fieldName) const {
  for (const auto& f : fields)
    if (EqualsIgnoreCase(f.name, fieldName)) return &f;
  return nullptr;
}

const IndexDef* TableDef::FindIndex(const std::string& indexName) const {
  for (const auto& i : indices)
    if (EqualsIgnoreCase(i.name, indexName)) return &i;
  return nullptr;
}

const FieldDef* TableDef::AutoIncField() const {
  for (const auto& f : fields)
    if (f.type == FieldType::AutoInc) return &f;
  return nullptr;
}

const FieldDef* TableDef::RecRevField() const {
  for (const auto& f : fields)
    if (f.type == FieldType::RecRev) return &f;
  return nullptr;
}

// Entries keep the order of the definition, so moving a field changes the text. A required Word32
// field MitID gives the line: field MitID Word32(10,0) required.
std::string CanonicalText(const TableDef& t) {
  std::string out = "table " + t.name + "\n";
  for (const auto& f : t.fields) {
    out += "field " + f.name + " " + FieldTypeName(f.type) + "(" + std::to_string(f.units) + "," +
           std::to_string(f.decimals) + ")" + (f.required ? " required" : "");
    // A constant default of empty text still writes its kind and a pair of quotes, which keeps it
    // apart from a field without a default.
    if (f.def.kind != DefaultKind::None) {
      out += std::string(" default ") + DefaultKindName(f.def.kind) + " \"" + f.def.constant + "\"" +
             (f.def.atInsert ? " insert" : "") + (f.def.atUpdate ? " update" : "") +
             (f.def.overwrite ? " overwrite" : "");
    }
    out += "\n";
  }
  for (const auto& i : t.indices) {
    out += "index " + i.name + " " + IndexKindName(i.kind);
    for (const auto& k : i.keys) out += " " + k.field + (k.ignoreCase ? "(ignore case)" : "");
    out += "\n";
  }
  out += "default index " + t.defaultIndex + "\n";
  for (const auto& r : t.references) {
    out += "reference " + r.parentField + " -> " + r.childTable + "." + r.childIndex + " delete" +
           (r.deleteSkipsNullKey ? "" : "(no null skip)") +
           (r.deleteParentField.empty() ? "" : " by " + r.deleteParentField) +
           (r.cascadeModify ? std::string(" modify") + (r.modifySkipsNullKey ? "" : "(no null skip)") : "") + "\n";
  }
  return out;
}

std::string Fingerprint(const std::string& text) {
  std::uint64_t h = 1469598103934665603ULL;
  // With unsigned char, bytes above 127 enter as 128 to 255 on every platform; a signed char would
  // be sign-extended and flip the upper bits of the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  // Room for sixteen hex digits and the closing zero byte; %016llx pads with zeros, so the result
  // is 16 characters long for every hash.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace kalvex::schema
