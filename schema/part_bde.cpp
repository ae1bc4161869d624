// The part "BDE" (production data) of the data database.
#include "schema/parts.h"
#include "schema/table_builder.h"

namespace kalvex::schema {

namespace {

using namespace dsl;

}  // namespace

// The list is built on the first call, and later calls return the same object, so the reference
// may be kept.
const SchemaPart& BdePart() {
  // No entry has a builder, so CreateOrUpdateTables passes over them all, while PackTables goes by
  // name and packs those that exist. Both hooks are null and do nothing.
  static const SchemaPart part{
    "BDE", DatabaseId::Data,
    {
      {"tbl_bde_rawdata", nullptr},
      {"tbl_erp_repdata", nullptr},
      {"tbl_material", nullptr},
      {"tbl_proj_level", nullptr},
      {"tbl_proj_mit", nullptr},
      {"tbl_proj_ress", nullptr},
      {"tbl_proj_template", nullptr},
      {"tbl_ress_grp", nullptr},
      {"tbl_settings_bde", nullptr},
      {"tbl_stamm_ebene", nullptr},
      {"tbl_stamm_ress", nullptr},
      {"tbl_stamm_ressgrp", nullptr},
      {"tbl_stdnachweis", nullptr},
      {"tbl_to_report", nullptr},
      {"tbl_zeit_bde", nullptr},
      {"tbl_zeit_bde_change", nullptr},
      {"tbl_zeit_bde_ess", nullptr},
      {"tbl_zeit_ress", nullptr},
      {"tbl_zeit_unk_bde", nullptr},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
