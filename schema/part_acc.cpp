// The part "Zutritt" (access control) of the data database.
#include "schema/parts.h"
#include "schema/table_builder.h"

namespace kalvex::schema {

namespace {

using namespace dsl;

}  // namespace

const SchemaPart& AccPart() {
  static const SchemaPart part{
    "Zutritt", DatabaseId::Data,
    {
      {"tbl_rawdata_acc", nullptr},
      {"tbl_zeit_acc", nullptr},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
