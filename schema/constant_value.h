// A constant default as the builder writes it, read for its field's type:
// Booleans "True"/"False", integers and decimals with a dot, texts as they
// are, dates "dd.mm.yyyy", times "hh:nn:ss" and date-times
// "dd.mm.yyyy hh:nn:ss" (German notation, as the definitions are written).
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"
#include "schema/table_def.h"

namespace kalvex::schema {

struct ConstantValue {
  bool boolean = false;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;
  TDateTime serial = 0;  // Date, Time, DateTime
};

// Throws SchemaError when the text does not fit the field (type, range, length).
ConstantValue ParseConstant(const FieldDef& field, const std::string& text);

// The range of an integer type (AutoInc and RecRev unsigned 32-bit).
std::int64_t IntegerMin(FieldType type);
std::int64_t IntegerMax(FieldType type);

}  // namespace kalvex::schema
