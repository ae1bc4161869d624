// The part "Addon": the tables of the add-on database.
#include "schema/parts.h"
#include "schema/table_builder.h"
#include "schema/tables/addon_tables.h"

namespace kalvex::schema {

const SchemaPart& AddonPart() {
  static const SchemaPart part{
    "Addon", DatabaseId::Addon,
    {  // the part's tables in pass order
      {"tbl_addsp_mit_stamm", addon::tbl_addsp_mit_stamm},
      {"tbl_addsp_feiertage", addon::tbl_addsp_feiertage},
      {"tbl_addsp_mit_abwesenheiten", addon::tbl_addsp_mit_abwesenheiten},
      {"tbl_addsp_mit_quali", addon::tbl_addsp_mit_quali},
      {"tbl_addsp_mit_quali_stamm", addon::tbl_addsp_mit_quali_stamm},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
