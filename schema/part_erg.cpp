// The part "Ergebnisse" (results) of the data database.
#include "schema/parts.h"
#include "schema/table_builder.h"

namespace kalvex::schema {

namespace {

using namespace dsl;

}  // namespace

// The eight entries have no builder, so for this part GetTableCount answers 8 and
// GetBuiltTableCount 0, and BuildDatabaseTables adds no definition from it. Both SQL hooks are
// null as well.
const SchemaPart& ErgPart() {
  static const SchemaPart part{
    "Ergebnisse", DatabaseId::Data,
    {
      {"tbl_erg_mit", nullptr},
      {"tbl_erg_ress", nullptr},
      {"tbl_erg_proj", nullptr},
      {"tbl_erg_bde", nullptr},
      {"tbl_erg_tage", nullptr},
      {"tbl_erg_tage_werte", nullptr},
      {"tbl_erg_tage_zeiten", nullptr},
      {"tbl_erg_tage_zkto", nullptr},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
