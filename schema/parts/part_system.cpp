// The part "System": the tables of the system database (users and their rights,
// system flags, basic settings per client, device catalogue, log, reports).
#include "schema/parts.h"
#include "schema/table_builder.h"

namespace kalvex::schema {

namespace {

// One row per entry of an application log kept in the system database.
TableDef tbl_sys_app_log() {
  using namespace dsl;
  TableBuilder t("tbl_sys_app_log");
  t.Field("RecNo", AutoInc);
  t.Field("UserID", Word32);
  t.Field("ProductID", Byte).Default("0");
  t.Field("ContextID", Int32).Default("0");
  t.Field("OpCode", Int32).Default("0");
  // Uses NowAlways just like LastChangeTime below, so the definition treats both time columns
  // alike.
  t.Field("DTStamp", DateTime).NowAlways();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  // The log has no index besides this one. A search by UserID or DTStamp finds no index to use,
  // which matters as the table grows.
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per kind of device that the installation knows (the device catalogue).
TableDef tbl_sys_devices() {
  using namespace dsl;
  TableBuilder t("tbl_sys_devices");
  t.Field("RecNo", AutoInc);
  t.Field("DevType", Word32);
  t.Field("Bez", ShortString(30));
  t.Field("DevManuf", Word32);
  t.Field("Notizen", BLOBMemo);
  t.Field("Bild_gross", BLOBGraphic);
  t.Field("Bild_klein", BLOBGraphic);
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  // DevType identifies a device kind: a second row with the same DevType is refused. DevManuf
  // repeats, since one maker can have many kinds, so its index allows duplicates.
  t.Index("idx_Type", Unique, {"DevType"});
  t.Index("idx_Manuf", AllowDups, {"DevManuf"});
  return t.Build();
}

// One row per device maker.
TableDef tbl_sys_devmanuf() {
  using namespace dsl;
  TableBuilder t("tbl_sys_devmanuf");
  t.Field("RecNo", AutoInc);
  t.Field("Bezeichnung", ShortString(80));
  // Only RecNo is unique here; two makers with the same Bezeichnung would both be accepted.
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// The system flags with which an administrator blocks log-ins and forces log-outs while the programs
// run.
TableDef tbl_sys_flags() {
  using namespace dsl;
  TableBuilder t("tbl_sys_flags");
  t.Field("RecNo", AutoInc);
  // All ten flags, six that block and four that force, start as False, so a newly created row
  // locks nobody out and logs nobody off. A new flag should keep that default, or adding it would
  // take effect at once.
  t.Field("BlockMainAppLogin", Boolean).Default("False");
  t.Field("BlockAppClientLogin", Boolean).Default("False");
  t.Field("BlockESSLogin", Boolean).Default("False");
  t.Field("BlockESSJournal", Boolean).Default("False");
  t.Field("BlockESSRoster", Boolean).Default("False");
  t.Field("BlockWebLogin", Boolean).Default("False");
  t.Field("ForceMainAppLogout", Boolean).Default("False");
  t.Field("ForceAppClientLogout", Boolean).Default("False");
  t.Field("ForceESSLogout", Boolean).Default("False");
  t.Field("ForceESSReload", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per stored report definition.
TableDef tbl_sys_reports() {
  using namespace dsl;
  TableBuilder t("tbl_sys_reports");
  t.Field("RecNo", AutoInc);
  t.Field("Bezeichnung", ShortString(80));
  t.Field("Product", Byte).Default("0");
  // The four Is flags have no default, unlike most Boolean columns in this part. A row written
  // without them can hold null, so a reader has three cases to tell apart: True, False and null.
  t.Field("IsPublic", Boolean);
  t.Field("IsAdmin", Boolean);
  t.Field("IsSystem", Boolean);
  t.Field("IsReadOnly", Boolean);
  t.Field("Version", Word32);
  t.Field("RelDate", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("Report", BLOB);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // The title is unique over the whole table and not per Product: a report "Monat" for product 1
  // rules out another "Monat" for product 2.
  t.Index("idx_Bez", Unique, {"Bezeichnung"});
  return t.Build();
}

// The basic settings of one client per row (MandID).
TableDef tbl_sys_settings() {
  using namespace dsl;
  TableBuilder t("tbl_sys_settings");
  t.Field("RecNo", AutoInc);
  // A row stored without a client gets MandID 0 and not null. MandID has no index of its own, so
  // the definition does not limit a client to one row.
  t.Field("MandID", Word32).Default("0");
  t.Field("EncryptMode", Int32).Default("0");
  t.Field("RecordChanges", Boolean).Default("False");
  t.Field("RecChgComments", Boolean).Default("False");
  t.Field("RecChgAllowEmptyCmt", Boolean).Default("False");
  t.Field("NumEmpNo", Boolean).Default("False");
  t.Field("EmpTwoStep", Boolean).Default("False");
  t.Field("UnkDataDontMove", Boolean).Default("False");
  t.Field("SuppressGridMT", Boolean).Default("False");
  t.Field("CloneDBTgtServer", ShortString(80)).Default("");
  // Word16 holds 0 to 65535, which is exactly the range of TCP port numbers. The default 0 is not
  // a port one can connect to, so it can serve as "not set".
  t.Field("CloneDBPort", Word16).Default("0");
  t.Field("CloneDBUsername", ShortString(30)).Default("");
  t.Field("CloneDBPassword", ShortString(30)).Default("");
  // These three flags start as True, while the other Boolean columns of this table start as False.
  // Code that creates a settings row and wants them off has to write False explicitly.
  t.Field("CloneDBEncrypt", Boolean).Default("True");
  t.Field("CloneDBOverwrite", Boolean).Default("True");
  t.Field("CloneDBDataOnly", Boolean).Default("True");
  t.Field("ConvV3V4", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per user of the suite.
TableDef tbl_sys_user() {
  using namespace dsl;
  TableBuilder t("tbl_sys_user");
  t.Field("RecNo", AutoInc);
  t.Field("UserName", ShortString(20)).Required();
  t.Field("FullName", ShortString(50));
  // A second key beside RecNo: it is assigned by the caller and not by AutoInc, and idx_usernr
  // refuses a value already in use. The rights tables below have a UserID column too, so code that
  // fills them must not confuse it with RecNo.
  t.Field("UserID", Word32).Required();
  t.Field("UserTag", ShortString(3)).Required();
  t.Field("Passwort", ShortString(20)).Required();
  t.Field("Passwort2nd", ShortString(20));
  t.Field("CreationTime", DateTime);
  t.Field("ChangeTime", DateTime);
  t.Field("MitAusweis", Boolean);
  t.Field("Ausweis1_Typ", Byte);
  t.Field("Ausweis1_Nr", Int64);
  t.Field("Ausweis1_Ausg", Byte);
  t.Field("Ausweis1_Data", ByteArray(16));
  t.Field("Ausweis2_Typ", Byte);
  t.Field("Ausweis2_Nr", Int64);
  t.Field("Ausweis2_Ausg", Byte);
  t.Field("Ausweis2_Data", ByteArray(16));
  // tbl_mit is in the data database and this table in the system database. BuildDatabaseTables
  // collects one database at a time, so no Reference links the two, and tbl_mit does not list this
  // table among its children.
  t.Field("MitID", Word32);
  t.Field("PersNr", ShortString(15));
  t.Field("IsAdmin", Boolean).Default("False");
  t.Field("AlleProd", Boolean).Default("False");
  t.Field("AlleDaten", Boolean).Default("False");
  // The Alle flags start as False, so a new user begins with the narrow view. While AlleAbt,
  // AlleMitGrp or AlleRessGrp is False, the rows in tbl_sys_user_abt, tbl_sys_user_mgrp or
  // tbl_sys_user_rgrp decide what the user sees.
  t.Field("AlleAbt", Boolean).Default("False");
  t.Field("AlleMand", Boolean).Default("False");
  t.Field("AlleMitGrp", Boolean).Default("False");
  t.Field("AlleRessGrp", Boolean).Default("False");
  t.Field("DefaultRechte", Word32).Default("0");
  t.Field("ShowMainToolbar", Boolean).Default("True");
  t.Field("ShowNavigation", Boolean).Default("True");
  t.Field("DefStyle", Byte).Default("0");
  t.Field("DefColorset", Byte).Default("0");
  t.Field("SplitPos_PZE", Int32).Default("0");
  t.Field("SplitPos_BDE", Int32).Default("0");
  t.Field("NavUnpinned_PZE", Boolean).Default("False");
  t.Field("NavUnpinned_BDE", Boolean).Default("False");
  // From here on come twelve pairs, each with a Color_ and a TextColor_ column for the same state,
  // all Word32 with default 0. A further state needs both columns, or one half of its pair has
  // nowhere to be stored.
  t.Field("Color_JMActive", Word32).Default("0");
  t.Field("TextColor_JMActive", Word32).Default("0");
  t.Field("Color_JMDoneOdd", Word32).Default("0");
  t.Field("TextColor_JMDoneOdd", Word32).Default("0");
  t.Field("Color_JMDoneEven", Word32).Default("0");
  t.Field("TextColor_JMDoneEven", Word32).Default("0");
  t.Field("Color_JMInactive", Word32).Default("0");
  t.Field("TextColor_JMInactive", Word32).Default("0");
  t.Field("Color_JMUrlaub", Word32).Default("0");
  t.Field("TextColor_JMUrlaub", Word32).Default("0");
  t.Field("Color_JMKrank", Word32).Default("0");
  t.Field("TextColor_JMKrank", Word32).Default("0");
  t.Field("Color_JMDienst", Word32).Default("0");
  t.Field("TextColor_JMDienst", Word32).Default("0");
  t.Field("Color_JMPrivat", Word32).Default("0");
  t.Field("TextColor_JMPrivat", Word32).Default("0");
  t.Field("Color_JMWehrZiv", Word32).Default("0");
  t.Field("TextColor_JMWehrZiv", Word32).Default("0");
  t.Field("Color_JMErzieh", Word32).Default("0");
  t.Field("TextColor_JMErzieh", Word32).Default("0");
  t.Field("Color_JMAbwesend", Word32).Default("0");
  t.Field("TextColor_JMAbwesend", Word32).Default("0");
  t.Field("Color_JMGehtgrund", Word32).Default("0");
  t.Field("TextColor_JMGehtgrund", Word32).Default("0");
  t.Field("UseRibbonStyle", Boolean).Default("True");
  t.Field("UseRibbonForm", Boolean).Default("True");
  t.Field("ShowAppBtn", Boolean).Default("True");
  t.Field("ShowQAToolbar", Boolean).Default("True");
  t.Field("ShowQATBelow", Boolean).Default("False");
  t.Field("MinimizeRibbon", Boolean).Default("False");
  t.Field("RibbonColorset", Byte).Default("0");
  t.Field("ShowDimmer", Boolean).Default("True");
  t.Field("DisableAero", Boolean).Default("False");
  t.Field("BackgroundMode", Int32).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("TouchMode", Boolean).Default("False");
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_usernr", Unique, {"UserID"});
  // The six children each have an index named idx_userid on UserID, and these lines depend on that
  // name. A further rights table per user needs the same kind of index, a line here and an entry
  // in the list of SystemPart.
  t.Reference("tbl_sys_user_abt", "idx_userid");
  t.Reference("tbl_sys_user_mand", "idx_userid");
  // The one reference of the six with DeleteWithoutNullKeySkip, so these lines are not
  // interchangeable; keep the call when reordering or copying them.
  t.Reference("tbl_sys_user_mgrp", "idx_userid").DeleteWithoutNullKeySkip();
  t.Reference("tbl_sys_user_rgrp", "idx_userid");
  t.Reference("tbl_sys_user_rechte", "idx_userid");
  t.Reference("tbl_sys_user_acl", "idx_userid");
  return t.Build();
}

// One row per department whose employees a user may see (when the user does not have AlleAbt).
TableDef tbl_sys_user_abt() {
  using namespace dsl;
  TableBuilder t("tbl_sys_user_abt");
  t.Field("RecNo", AutoInc);
  t.Field("UserID", Word32).Required();
  t.Field("AbtID", Word32).Required();
  t.Field("SubAdmin", Boolean).Default("False");
  // TempOnly and the two dates are independent columns, and the dates are not Required. A row can
  // be marked temporary with one date or both left empty, so readers must handle an open start or
  // end.
  t.Field("TempOnly", Boolean).Default("False");
  t.Field("FromDate", DateTime);
  t.Field("ToDate", DateTime);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_userid", AllowDups, {"UserID"});
  // No index covers UserID and AbtID together. User 5 can therefore have a lasting row and a
  // temporary one for the same department, and a reader has to go through all rows of the pair and
  // not stop at the first.
  t.Index("idx_abtid", AllowDups, {"AbtID"});
  return t.Build();
}

// Rights of a user per program and function.
TableDef tbl_sys_user_acl() {
  using namespace dsl;
  TableBuilder t("tbl_sys_user_acl");
  t.Field("RecNo", AutoInc);
  t.Field("UserID", Word32).Required();
  // Required together with a default: a row written without ProdNr or FuncNr is not refused for
  // the gap but gets 0. Code that leaves them out by mistake thus ends up with rights stored under
  // 0.
  t.Field("ProdNr", Int32).Required().Default("0");
  t.Field("FuncNr", Int32).Required().Default("0");
  t.Field("Rechte", Word32).Default("0");
  t.Field("TempOnly", Boolean).Default("False");
  t.Field("FromDate", DateTime);
  t.Field("ToDate", DateTime);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // Each of the three columns has its own index and duplicates are allowed in all of them, so the
  // same user, program and function can occur in more than one row, for example once lasting and
  // once limited in time.
  t.Index("idx_userid", AllowDups, {"UserID"});
  t.Index("idx_prodnr", AllowDups, {"ProdNr"});
  t.Index("idx_funcnr", AllowDups, {"FuncNr"});
  return t.Build();
}

// The clients assigned to a user.
TableDef tbl_sys_user_mand() {
  using namespace dsl;
  TableBuilder t("tbl_sys_user_mand");
  t.Field("RecNo", AutoInc);
  t.Field("UserID", Word32).Required();
  t.Field("MandID", Word32).Required();
  t.Field("SubAdmin", Boolean).Default("False");
  t.Field("TempOnly", Boolean).Default("False");
  t.Field("FromDate", DateTime);
  t.Field("ToDate", DateTime);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_userid", AllowDups, {"UserID"});
  // Clients are kept in tbl_mandant in the data database, so no Reference connects MandID with it.
  // Deleting a client there does not reach these rows through the schema.
  t.Index("idx_mandid", AllowDups, {"MandID"});
  return t.Build();
}

// One row per employee group whose employees a user may see (when the user does not have
// AlleMitGrp).
TableDef tbl_sys_user_mgrp() {
  using namespace dsl;
  TableBuilder t("tbl_sys_user_mgrp");
  t.Field("RecNo", AutoInc);
  t.Field("UserID", Word32).Required();
  t.Field("GrpID", Word32).Required();
  // Without a default here, while the tables for departments, clients and resource groups give
  // SubAdmin the default False. A row written without it can hold null, which is not the same as
  // False in a comparison.
  t.Field("SubAdmin", Boolean);
  t.Field("TempOnly", Boolean).Default("False");
  t.Field("FromDate", DateTime);
  t.Field("ToDate", DateTime);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_userid", AllowDups, {"UserID"});
  // Despite its name the index is keyed by GrpID, the employee group, and not by a department.
  // Code that opens it by name has to pass a group id.
  t.Index("idx_abtid", AllowDups, {"GrpID"});
  return t.Build();
}

// One row per user and program with the user's rights in that program.
TableDef tbl_sys_user_rechte() {
  using namespace dsl;
  TableBuilder t("tbl_sys_user_rechte");
  t.Field("RecNo", AutoInc);
  t.Field("UserID", Word32).Required();
  t.Field("ProdNr", Int32).Required().Default("0");
  // Holds the rights for a whole program; tbl_sys_user_acl has the finer split with FuncNr in
  // addition to ProdNr. The two tables are not linked, so a change in one leaves the other as it
  // is.
  t.Field("AppRechte", Word32).Default("0");
  t.Field("TempOnly", Boolean).Default("False");
  t.Field("FromDate", DateTime);
  t.Field("ToDate", DateTime);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_userid", AllowDups, {"UserID"});
  t.Index("idx_prodnr", AllowDups, {"ProdNr"});
  return t.Build();
}

// One row per resource group whose resources a user may see (when the user does not have
// AlleRessGrp).
TableDef tbl_sys_user_rgrp() {
  using namespace dsl;
  TableBuilder t("tbl_sys_user_rgrp");
  t.Field("RecNo", AutoInc);
  t.Field("UserID", Word32).Required();
  // A resource group here, whereas GrpID in tbl_sys_user_mgrp is an employee group. The two tables
  // look almost alike, but the same number means different groups in them.
  t.Field("GrpID", Word32).Required();
  t.Field("SubAdmin", Boolean).Default("False");
  t.Field("TempOnly", Boolean).Default("False");
  t.Field("FromDate", DateTime);
  t.Field("ToDate", DateTime);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_userid", AllowDups, {"UserID"});
  // Keyed by GrpID like the index of the same name in tbl_sys_user_mgrp, while in tbl_sys_user_abt
  // idx_abtid is keyed by AbtID.
  t.Index("idx_abtid", AllowDups, {"GrpID"});
  return t.Build();
}

}  // namespace

const SchemaPart& SystemPart() {
  // All 13 builders are the functions above, so both table counts answer 13. tbl_sys_user comes
  // before the six tables it refers to, which works because BuildDatabaseTables returns the
  // definitions of the whole database together. A new builder takes effect only once it has an
  // entry here, and the position of that entry sets its place in the pass.
  static const SchemaPart part{
    "System", DatabaseId::System,
    {  // the part's tables in pass order
      {"tbl_sys_app_log", tbl_sys_app_log},
      {"tbl_sys_devices", tbl_sys_devices},
      {"tbl_sys_devmanuf", tbl_sys_devmanuf},
      {"tbl_sys_flags", tbl_sys_flags},
      {"tbl_sys_reports", tbl_sys_reports},
      {"tbl_sys_settings", tbl_sys_settings},
      {"tbl_sys_user", tbl_sys_user},
      {"tbl_sys_user_abt", tbl_sys_user_abt},
      {"tbl_sys_user_acl", tbl_sys_user_acl},
      {"tbl_sys_user_mand", tbl_sys_user_mand},
      {"tbl_sys_user_mgrp", tbl_sys_user_mgrp},
      {"tbl_sys_user_rechte", tbl_sys_user_rechte},
      {"tbl_sys_user_rgrp", tbl_sys_user_rgrp},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
