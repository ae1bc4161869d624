// The part "Addon": the tables of the add-on database.
#include "schema/parts.h"
#include "schema/table_builder.h"

namespace kalvex::schema {

namespace {

using namespace dsl;

}  // namespace

const SchemaPart& AddonPart() {
  static const SchemaPart part{
    "Addon", DatabaseId::Addon,
    {
      {"tbl_addsp_mit_stamm", nullptr},
      {"tbl_addsp_feiertage", nullptr},
      {"tbl_addsp_mit_abwesenheiten", nullptr},
      {"tbl_addsp_mit_quali", nullptr},
      {"tbl_addsp_mit_quali_stamm", nullptr},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
