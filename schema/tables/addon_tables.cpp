// Builders of the addon tables; each reads like the table's field list.
#include "schema/tables/addon_tables.h"

#include "schema/table_builder.h"

namespace kalvex::schema::addon {

// Builds the employee master table that the absence and qualification tables hang on. Fields come
// first, then the unique index on ID, then the references, and Build() turns what was collected
// into the definition. The other builders here keep that order but reference no child table.
TableDef tbl_addsp_mit_stamm() {
  using namespace dsl;
  TableBuilder t("tbl_addsp_mit_stamm");
  t.Field("ID", AutoInc);
  t.Field("MainID", Word32).Required().Default("0");
  t.Field("PersNr", NullString(10)).Default("");
  t.Field("Vorname", NullString(100)).Default("");
  t.Field("Nachname", NullString(100)).Required().Default("");
  // Both ends of the period share one default date, so a row stored without a period shows that
  // date twice instead of a blank.
  t.Field("Beschaeftigungszeitraum_Von", Date).Default("01.01.1990");
  t.Field("Beschaeftigungszeitraum_Bis", Date).Default("01.01.1990");
  t.Field("UserID", Word32).Required().Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_ID", Unique, {"ID"});
  t.DefaultIndex("idx_ID");
  // Each reference names a child table and that child's index on MitID. The names are plain
  // strings, so renaming idx_MitID in a child builder means changing it here too; the compiler
  // doesn't notice a mismatch.
  t.Reference("tbl_addsp_mit_abwesenheiten", "idx_MitID");
  t.Reference("tbl_addsp_mit_quali", "idx_MitID");
  t.Reference("tbl_addsp_mit_quali_stamm", "idx_MitID");
  return t.Build();
}

TableDef tbl_addsp_feiertage() {
  using namespace dsl;
  TableBuilder t("tbl_addsp_feiertage");
  t.Field("ID", AutoInc);
  // Von and Bis default to the same instant, one second after midnight, so a row without explicit
  // times covers no span at all.
  t.Field("Von", DateTime).Default("01.01.1990 00:00:01");
  t.Field("Bis", DateTime).Default("01.01.1990 00:00:01");
  t.Field("Bezeichnung", NullString(50)).Default("");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_ID", Unique, {"ID"});
  t.DefaultIndex("idx_ID");
  return t.Build();
}

TableDef tbl_addsp_mit_abwesenheiten() {
  using namespace dsl;
  TableBuilder t("tbl_addsp_mit_abwesenheiten");
  t.Field("ID", AutoInc);
  t.Field("MitID", Word32).Default("0");
  t.Field("Grund", NullString(300)).Default("");
  t.Field("Datum", Date).Default("01.01.1990");
  t.Field("Dauer", Double(10, 2)).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_ID", Unique, {"ID"});
  // Duplicates are allowed because one employee can have many absences.
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.DefaultIndex("idx_ID");
  return t.Build();
}

TableDef tbl_addsp_mit_quali() {
  using namespace dsl;
  TableBuilder t("tbl_addsp_mit_quali");
  t.Field("ID", AutoInc);
  t.Field("MitID", Word32).Default("0");
  t.Field("Qualifikation_ID", Word32).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_ID", Unique, {"ID"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.DefaultIndex("idx_ID");
  return t.Build();
}

TableDef tbl_addsp_mit_quali_stamm() {
  using namespace dsl;
  TableBuilder t("tbl_addsp_mit_quali_stamm");
  t.Field("ID", AutoInc);
  t.Field("MitID", Word32).Default("0");
  // Repeats the ID kept in tbl_addsp_mit_quali and adds a short text beside it.
  t.Field("Qualifikation_ID", Word32).Default("0");
  t.Field("Qualifikation_Name", NullString(3)).Default("");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_ID", Unique, {"ID"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.DefaultIndex("idx_ID");
  return t.Build();
}

}  // namespace kalvex::schema::addon
