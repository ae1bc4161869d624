// The part "Ergebnisse" (results) of the data database.
#include "schema/parts.h"
#include "schema/table_builder.h"
#include "schema/tables/result_tables.h"
#include "schema/sql/result_view.h"

namespace kalvex::schema {

const SchemaPart& ErgPart() {
  static const SchemaPart part{
    "Ergebnisse", DatabaseId::Data,
    {  // the part's tables in pass order
      {"tbl_erg_mit", results::tbl_erg_mit},
      {"tbl_erg_ress", results::tbl_erg_ress},
      {"tbl_erg_proj", results::tbl_erg_proj},
      {"tbl_erg_bde", results::tbl_erg_bde},
      {"tbl_erg_tage", results::tbl_erg_tage},
      {"tbl_erg_tage_werte", results::tbl_erg_tage_werte},
      {"tbl_erg_tage_zeiten", results::tbl_erg_tage_zeiten},
      {"tbl_erg_tage_zkto", results::tbl_erg_tage_zkto},
    },
    results::DropSQLObjects, results::CreateSQLObjects};
  return part;
}

}  // namespace kalvex::schema
