// The part "Zutritt" (access control) of the data database.
#include "schema/parts.h"
#include "schema/table_builder.h"
#include "schema/tables/access_tables.h"

namespace kalvex::schema {

const SchemaPart& AccPart() {
  static const SchemaPart part{
    "Zutritt", DatabaseId::Data,
    {  // the part's tables in pass order
      {"tbl_rawdata_acc", access::tbl_rawdata_acc},
      {"tbl_zeit_acc", access::tbl_zeit_acc},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
