// Builders of the access tables; each reads like the table's field list.
#include "schema/tables/access_tables.h"

#include "schema/table_builder.h"

namespace kalvex::schema::access {

// Raw bookings carry the device but no employee. Its idx_adz spans five fields, so the same
// AusweisNr, TimeInfo and ZKStatus can be stored twice if ZM or TM differs, while an exact repeat
// is refused.
TableDef tbl_rawdata_acc() {
  using namespace dsl;
  TableBuilder t("tbl_rawdata_acc");
  t.Field("RecNo", AutoInc);
  t.Field("DevID", Word32).Default("0");
  t.Field("Art", Byte).Default("0");
  t.Field("AusweisNr", Int64);
  t.Field("KindOfSet", Byte).Default("0");
  t.Field("TimeInfo", DateTime);
  t.Field("ZKStatus", Int32).Default("-1");
  t.Field("ZM", Word32).Default("0");
  t.Field("TM", Word32).Default("0");
  t.Field("ImportCount", Int32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_adz", UniqueIgnoreNulls, {"AusweisNr", "TimeInfo", "ZKStatus", "ZM", "TM"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// Assigned bookings add MitID and Status to the raw fields and name the time DatumZeit. Here
// idx_adz leaves out ZM and TM, so two raw rows that differ only in ZM 1 and ZM 2 cannot both be
// stored here.
TableDef tbl_zeit_acc() {
  using namespace dsl;
  TableBuilder t("tbl_zeit_acc");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Default("0");
  t.Field("Art", Byte).Default("0");
  t.Field("AusweisNr", Int64);
  t.Field("DatumZeit", DateTime);
  t.Field("ZKStatus", Int32).Default("-1");
  t.Field("ZM", Word32).Default("0");
  t.Field("TM", Word32).Default("0");
  t.Field("DevID", Word32).Default("0");
  t.Field("Status", Byte);
  t.Field("ImportCount", Int32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_adz", UniqueIgnoreNulls, {"AusweisNr", "DatumZeit", "ZKStatus"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

}  // namespace kalvex::schema::access
