// The tables of the production data: the order tree with its levels and templates, resources
// and their groups, materials, the production-data settings, and the bookings on the orders with
// their side tables (report log, ERP reports, raw data, unassignable bookings).
//
// One builder per table; the part sources list them in their fixed order.
#pragma once

#include "schema/table_def.h"

namespace kalvex::schema::production {

TableDef tbl_bde_rawdata();
TableDef tbl_erp_repdata();
TableDef tbl_material();
TableDef tbl_proj_level();
TableDef tbl_proj_mit();
TableDef tbl_proj_ress();
TableDef tbl_proj_template();
TableDef tbl_ress_grp();
TableDef tbl_settings_bde();
TableDef tbl_stamm_ebene();
TableDef tbl_stamm_ress();
TableDef tbl_stamm_ressgrp();
TableDef tbl_stdnachweis();
TableDef tbl_to_report();
TableDef tbl_zeit_bde();
TableDef tbl_zeit_bde_change();
TableDef tbl_zeit_bde_ess();
TableDef tbl_zeit_ress();
TableDef tbl_zeit_unk_bde();

}  // namespace kalvex::schema::production
