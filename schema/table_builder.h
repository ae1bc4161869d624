// The builder a table function uses: one line per field, then the indices,
// the default index and the references, read like the field table.
//
//   TableBuilder t("tbl_mit_grp");
//   t.Field("RecNo", AutoInc);
//   t.Field("MitID", Word32).Required();
//   t.Field("Flag", Boolean).Default("False");
//   t.Field("LockHelper", RecRev);
//   t.Field("LastChangeTime", DateTime).NowAlways();
//   t.Index("idx_recno", Unique, {"RecNo"});
//   t.Index("idx_name", AllowDups, {{"Name", IgnoreCase}});
//   t.DefaultIndex("idx_recno");
//   t.Reference("tbl_child", "idx_mitid");
//   return t.Build();
//
// Build checks the definition as a whole and throws SchemaError.
#pragma once

#include <initializer_list>
#include <string>

#include "schema/table_def.h"

namespace kalvex::schema {

class TableBuilder;

// The switches of the field just added.
class FieldLine {
 public:
  FieldLine(TableBuilder& b, std::size_t i) : b_(&b), i_(i) {}
  FieldLine& Required();
  // A constant, at insert when NULL: Default("0"), Default("True"), Default("")
  // (the empty text), Default("00:02:00"), Default("01.01.1990 00:00:01").
  FieldLine& Default(const std::string& value);
  // A constant at insert and at every update, when NULL.
  FieldLine& DefaultAlsoOnUpdate(const std::string& value);
  // Current date-time at insert, when NULL.
  FieldLine& NowAtInsert();
  // Current date-time at insert and every update, overriding the writer.
  FieldLine& NowAlways();
  // Current date-time at every update (not at insert), when NULL.
  FieldLine& NowAtUpdate();
  // 16 zero bytes at insert, when NULL.
  FieldLine& NilGuid();

 private:
  FieldDef& F();
  TableBuilder* b_;
  std::size_t i_;
};

class ReferenceLine {
 public:
  ReferenceLine(TableBuilder& b, std::size_t i) : b_(&b), i_(i) {}
  ReferenceLine& CascadeModify();
  // For the actions the table lists mark "(without null-key skip)".
  ReferenceLine& DeleteWithoutNullKeySkip();
  ReferenceLine& ModifyWithoutNullKeySkip();
  // The delete compares the child key with this parent field instead.
  ReferenceLine& DeleteByParentField(const std::string& field);

 private:
  ReferenceDef& R();
  TableBuilder* b_;
  std::size_t i_;
};

class TableBuilder {
 public:
  explicit TableBuilder(std::string tableName);

  FieldLine Field(const std::string& name, TypeSpec type);
  void Index(const std::string& name, IndexKind kind, std::initializer_list<KeyField> keys);
  void DefaultIndex(const std::string& name);
  // A reference from this table's AutoInc key (or the field given).
  ReferenceLine Reference(const std::string& childTable, const std::string& childIndex,
                          const std::string& parentField = {});

  TableDef Build();

 private:
  friend class FieldLine;
  friend class ReferenceLine;
  TableDef t_;
};

// The names a builder line uses.
namespace dsl {
using namespace types;
inline constexpr IndexKind Unique = IndexKind::Unique;
inline constexpr IndexKind UniqueIgnoreNulls = IndexKind::UniqueIgnoreNulls;
inline constexpr IndexKind AllowDups = IndexKind::AllowDups;
using kalvex::schema::IgnoreCase;
using kalvex::schema::TableBuilder;
}  // namespace dsl

}  // namespace kalvex::schema
