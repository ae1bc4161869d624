// The raw and the assigned access-control bookings.
//
// One builder per table; the part sources list them in their fixed order.
#pragma once

#include "schema/table_def.h"

namespace kalvex::schema::access {

TableDef tbl_rawdata_acc();
TableDef tbl_zeit_acc();

}  // namespace kalvex::schema::access
