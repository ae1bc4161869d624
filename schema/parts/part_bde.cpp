// The part "BDE" (production data) of the data database.
#include "schema/parts.h"
#include "schema/table_builder.h"
#include "schema/sql/production_sql_objects.h"
#include "schema/tables/production_tables.h"

namespace kalvex::schema {

const SchemaPart& BdePart() {
  // The 19 entries all have a builder. tbl_mit refers to tbl_proj_mit, tbl_stdnachweis,
  // tbl_zeit_bde and tbl_zeit_bde_ess by name, so renaming one of these means changing the
  // builder, the entry here and the reference in tbl_mit. The two hooks at the end have the same
  // function type, and their order is drop first, then create: if they were swapped, the code
  // would still compile and each would run in place of the other.
  static const SchemaPart part{
    "BDE", DatabaseId::Data,
    {  // the part's tables in pass order
      {"tbl_bde_rawdata", production::tbl_bde_rawdata},
      {"tbl_erp_repdata", production::tbl_erp_repdata},
      {"tbl_material", production::tbl_material},
      {"tbl_proj_level", production::tbl_proj_level},
      {"tbl_proj_mit", production::tbl_proj_mit},
      {"tbl_proj_ress", production::tbl_proj_ress},
      {"tbl_proj_template", production::tbl_proj_template},
      {"tbl_ress_grp", production::tbl_ress_grp},
      {"tbl_settings_bde", production::tbl_settings_bde},
      {"tbl_stamm_ebene", production::tbl_stamm_ebene},
      {"tbl_stamm_ress", production::tbl_stamm_ress},
      {"tbl_stamm_ressgrp", production::tbl_stamm_ressgrp},
      {"tbl_stdnachweis", production::tbl_stdnachweis},
      {"tbl_to_report", production::tbl_to_report},
      {"tbl_zeit_bde", production::tbl_zeit_bde},
      {"tbl_zeit_bde_change", production::tbl_zeit_bde_change},
      {"tbl_zeit_bde_ess", production::tbl_zeit_bde_ess},
      {"tbl_zeit_ress", production::tbl_zeit_ress},
      {"tbl_zeit_unk_bde", production::tbl_zeit_unk_bde},
    },
    production::DropSQLObjects, production::CreateSQLObjects};
  return part;
}

}  // namespace kalvex::schema
