/*
 * Collects a table's fields, indices and references into one TableDef and checks it as a whole at
 * the end. A Field or Reference call appends an entry and hands back a small line object, whose
 * chained calls then change that entry through the builder. The line holds a pointer to the
 * builder, so it is valid only while the builder lives, stays in place and has not been built.
 * Nothing is checked until Build, which throws SchemaError or gives the definition away.
 */
#include "schema/table_builder.h"

#include "schema/constant_value.h"

namespace kalvex::schema {

namespace {

[[noreturn]] void Fail(const TableDef& t, const std::string& what) {
  throw SchemaError("table " + t.name + ": " + what);
}

}  // namespace

// Looks the entry up by index on each call, because a later Field call can make the vector
// reallocate and would leave a stored pointer dangling.
FieldDef& FieldLine::F() { return b_->t_.fields[i_]; }

FieldLine& FieldLine::Required() {
  F().required = true;
  return *this;
}

FieldLine& FieldLine::Default(const std::string& value) {
  // The three switches are atInsert, atUpdate and overwrite, in that order. The whole DefaultDef
  // is replaced, so of two default calls on one field the last one wins.
  F().def = DefaultDef{DefaultKind::Constant, value, true, false, false};
  return *this;
}

FieldLine& FieldLine::DefaultAlsoOnUpdate(const std::string& value) {
  F().def = DefaultDef{DefaultKind::Constant, value, true, true, false};
  return *this;
}

FieldLine& FieldLine::NowAtInsert() {
  F().def = DefaultDef{DefaultKind::CurrentDateTime, {}, true, false, false};
  return *this;
}

FieldLine& FieldLine::NowAlways() {
  F().def = DefaultDef{DefaultKind::CurrentDateTime, {}, true, true, true};
  return *this;
}

FieldLine& FieldLine::NowAtUpdate() {
  F().def = DefaultDef{DefaultKind::CurrentDateTime, {}, false, true, false};
  return *this;
}

FieldLine& FieldLine::NilGuid() {
  F().def = DefaultDef{DefaultKind::EmptyGuid, {}, true, false, false};
  return *this;
}

ReferenceDef& ReferenceLine::R() { return b_->t_.references[i_]; }

ReferenceLine& ReferenceLine::CascadeModify() {
  R().cascadeModify = true;
  return *this;
}

ReferenceLine& ReferenceLine::DeleteWithoutNullKeySkip() {
  R().deleteSkipsNullKey = false;
  return *this;
}

ReferenceLine& ReferenceLine::ModifyWithoutNullKeySkip() {
  R().modifySkipsNullKey = false;
  return *this;
}

ReferenceLine& ReferenceLine::DeleteByParentField(const std::string& field) {
  R().deleteParentField = field;
  return *this;
}

TableBuilder::TableBuilder(std::string tableName) { t_.name = std::move(tableName); }

FieldLine TableBuilder::Field(const std::string& name, TypeSpec type) {
  t_.fields.push_back(FieldDef{name, type.type, type.units, type.decimals, false, {}});
  return FieldLine(*this, t_.fields.size() - 1);
}

void TableBuilder::Index(const std::string& name, IndexKind kind, std::initializer_list<KeyField> keys) {
  t_.indices.push_back(IndexDef{name, kind, std::vector<KeyField>(keys)});
}

void TableBuilder::DefaultIndex(const std::string& name) { t_.defaultIndex = name; }

ReferenceLine TableBuilder::Reference(const std::string& childTable, const std::string& childIndex,
                                      const std::string& parentField) {
  // Starts with cascade modify off and both null-key skips on; an empty parentField stays empty
  // until Build puts in the AutoInc field.
  t_.references.push_back(ReferenceDef{childTable, childIndex, parentField, false, true, true, {}});
  return ReferenceLine(*this, t_.references.size() - 1);
}

// The checks the engine makes of a whole definition, plus those that keep the
// two engines' DDL sound.
TableDef TableBuilder::Build() {
  if (t_.name.empty()) throw SchemaError("table without a name");
  if (t_.fields.empty()) Fail(t_, "no fields");
  int autoIncs = 0, recRevs = 0;
  for (std::size_t i = 0; i < t_.fields.size(); ++i) {
    const FieldDef& f = t_.fields[i];
    if (f.name.empty()) Fail(t_, "field without a name");
    // Names are compared without case, so Flag and FLAG count as the same field.
    for (std::size_t j = 0; j < i; ++j)
      if (EqualsIgnoreCase(t_.fields[j].name, f.name)) Fail(t_, "field " + f.name + " twice");
    if (f.type == FieldType::AutoInc) ++autoIncs;
    if (f.type == FieldType::RecRev) ++recRevs;
    if ((f.type == FieldType::AutoInc || f.type == FieldType::RecRev) && (f.required || f.def.kind != DefaultKind::None))
      Fail(t_, "field " + f.name + ": " + FieldTypeName(f.type) + " takes no required flag or default");
    // The standard ShortString, NullString and ByteArray have 0 units, so a builder line that
    // forgets the length, as in ShortString without (30), ends here.
    if ((IsTextType(f.type) || f.type == FieldType::ByteArray) && f.units <= 0)
      Fail(t_, "field " + f.name + " needs a length");
    if (f.type == FieldType::ShortString && f.units > 255) Fail(t_, "field " + f.name + " longer than 255");
    switch (f.def.kind) {
      // Nothing is kept from this call; def.constant stays the text as written.
      case DefaultKind::Constant: ParseConstant(f, f.def.constant); break;
      case DefaultKind::CurrentDateTime:
        if (f.type != FieldType::DateTime && f.type != FieldType::Date && f.type != FieldType::Time)
          Fail(t_, "field " + f.name + ": current date-time on a field that is no date or time");
        break;
      case DefaultKind::EmptyGuid:
        if (f.type != FieldType::Guid) Fail(t_, "field " + f.name + ": empty default on a field that is no Guid");
        break;
      case DefaultKind::None: break;
    }
  }
  if (autoIncs > 1) Fail(t_, "more than one AutoInc field");
  if (recRevs > 1) Fail(t_, "more than one RecRev field");
  for (std::size_t i = 0; i < t_.indices.size(); ++i) {
    const IndexDef& x = t_.indices[i];
    for (std::size_t j = 0; j < i; ++j)
      if (EqualsIgnoreCase(t_.indices[j].name, x.name)) Fail(t_, "index " + x.name + " twice");
    if (x.keys.empty()) Fail(t_, "index " + x.name + " without key fields");
    for (const auto& k : x.keys) {
      const FieldDef* f = t_.FindField(k.field);
      if (!f) Fail(t_, "index " + x.name + ": no field " + k.field);
      if (f->type == FieldType::Blob || f->type == FieldType::BlobMemo || f->type == FieldType::BlobGraphic)
        Fail(t_, "index " + x.name + ": a BLOB field cannot be a key");
    }
  }
  if (!t_.defaultIndex.empty() && !t_.FindIndex(t_.defaultIndex)) Fail(t_, "no default index " + t_.defaultIndex);
  // Taken by non-const reference because an empty parent field is filled in here, so that later
  // readers of the definition find a real name. With an AutoInc field RecNo,
  // Reference("tbl_child", "idx_mitid") gets the parent field RecNo. The child table and its index
  // are not looked up, as the builder knows only its own table.
  for (auto& r : t_.references) {
    if (r.parentField.empty()) {
      const FieldDef* key = t_.AutoIncField();
      if (!key) Fail(t_, "reference to " + r.childTable + " needs a parent field");
      r.parentField = key->name;
    } else if (!t_.FindField(r.parentField)) {
      Fail(t_, "reference to " + r.childTable + ": no field " + r.parentField);
    }
    if (!r.deleteParentField.empty() && !t_.FindField(r.deleteParentField))
      Fail(t_, "reference to " + r.childTable + ": no field " + r.deleteParentField);
  }
  // Moves the definition out of the builder, so Build can be called only once.
  return std::move(t_);
}

}  // namespace kalvex::schema
