// The tables that hold calculated results: copies of employee, resource and order master data,
// the production-order results and the stored attendance days with their detail rows.
//
// One builder per table; the part sources list them in their fixed order.
#pragma once

#include "schema/table_def.h"

namespace kalvex::schema::results {

TableDef tbl_erg_mit();
TableDef tbl_erg_ress();
TableDef tbl_erg_proj();
TableDef tbl_erg_bde();
TableDef tbl_erg_tage();
TableDef tbl_erg_tage_werte();
TableDef tbl_erg_tage_zeiten();
TableDef tbl_erg_tage_zkto();

}  // namespace kalvex::schema::results
