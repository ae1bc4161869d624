// The tables of the add-on database: employees with their absences and qualifications, and
// holidays. Unlike the other databases, it keys its rows by an AutoInc field named ID.
//
// One builder per table; the part sources list them in their fixed order.
#pragma once

#include "schema/table_def.h"

namespace kalvex::schema::addon {

TableDef tbl_addsp_mit_stamm();
TableDef tbl_addsp_feiertage();
TableDef tbl_addsp_mit_abwesenheiten();
TableDef tbl_addsp_mit_quali();
TableDef tbl_addsp_mit_quali_stamm();

}  // namespace kalvex::schema::addon
