// Terminals with their readers, signal times and time zones, the assignment
// of terminals to employees and employee groups, text import and export
// definitions with their fields, the wage-type field list and stored report
// definitions: tables of the part "Base".
#include "schema/tables/area_tables.h"
#include "schema/table_builder.h"

namespace kalvex::schema::tables {

// One row per field of a field list that assigns a position, a wage type and a label.
TableDef tbl_biint_field() {
  using namespace dsl;
  TableBuilder t("tbl_biint_field");
  t.Field("RecNo", AutoInc);
  t.Field("FieldPos", Int32).Required().Default("0");
  t.Field("LAID", Word32).Required().Default("0");
  t.Field("FieldLabel", ShortString(50)).Required().Default("");
  t.Field("Beschreibung", ShortString(80)).Default("");
  t.Field("LastChangeTime", DateTime).NowAlways();
  // Only RecNo is indexed. FieldPos may repeat, and a caller that needs the list in position order
  // has to sort it.
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per terminal (and optionally reader and time zone) assigned to an employee.
TableDef tbl_mit_device() {
  using namespace dsl;
  TableBuilder t("tbl_mit_device");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32);
  // Terminal, reader and time zone default to 0, so a part that was left out reads as 0. Searching
  // for null alone would miss assignments without a reader or a time zone.
  t.Field("DevID", Word32).Default("0");
  t.Field("SubDevID", Word32).Default("0");
  t.Field("TimezoneID", Word32).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_mitID", AllowDups, {"MitID"});
  // This index and the two below are named in the references of tbl_stamm_device,
  // tbl_stamm_subdevice and tbl_stamm_zeitzone. tbl_stamm_mitgrp_device declares the same three
  // names, so a rename touches both assignment tables and the three parents.
  t.Index("idx_devid", AllowDups, {"DevID"});
  t.Index("idx_subid", AllowDups, {"SubDevID"});
  t.Index("idx_tzid", AllowDups, {"TimezoneID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per signal time of a terminal: time of day, length, the relays (1 to 8) and the days
// (weekdays, public holidays, the days before and after them, rest days) on which it applies.
TableDef tbl_signals() {
  using namespace dsl;
  TableBuilder t("tbl_signals");
  t.Field("RecNo", AutoInc);
  t.Field("DevID", Word32).Required();
  t.Field("Zeit", Time).Required();
  t.Field("Len", Int32).Required().Default("0");
  // One flag per relay, and they are independent: with Relais1 and Relais3 set, a single signal
  // time applies to both. All eight start as False, so a row without a choice names no relay.
  t.Field("Relais1", Boolean).Default("False");
  t.Field("Relais2", Boolean).Default("False");
  t.Field("Relais3", Boolean).Default("False");
  t.Field("Relais4", Boolean).Default("False");
  t.Field("Relais5", Boolean).Default("False");
  t.Field("Relais6", Boolean).Default("False");
  t.Field("Relais7", Boolean).Default("False");
  t.Field("Relais8", Boolean).Default("False");
  // The day flags also start as False, so a new signal applies to no day until at least one is
  // set. They can be combined freely, for example Mo to Fr without Fe; the table doesn't check
  // whether a combination makes sense.
  t.Field("Mo", Boolean).Default("False");
  t.Field("Di", Boolean).Default("False");
  t.Field("Mi", Boolean).Default("False");
  t.Field("Do", Boolean).Default("False");
  t.Field("Fr", Boolean).Default("False");
  t.Field("Sa", Boolean).Default("False");
  t.Field("So", Boolean).Default("False");
  t.Field("Fe", Boolean).Default("False");
  t.Field("FeVorNach", Boolean).Default("False");
  t.Field("Ruhetage", Boolean).Default("False");
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_devid", AllowDups, {"DevID"});
  // Duplicates are needed because several terminals may signal at the same time of day.
  t.Index("idx_time", AllowDups, {"Zeit"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per terminal (data-collection device, import file or software terminal), 138 fields.
TableDef tbl_stamm_device() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_device");
  // The settings of all terminal kinds lie side by side in one row, grouped by prefixes such as
  // IP_, USB_, ser_, mdm_ or dfox_. Each row has every group, whatever its devType and connType,
  // so a filled field doesn't show that the terminal uses it.
  t.Field("RecNo", AutoInc);
  t.Field("Bezeichnung", ShortString(50)).Required().Default("");
  t.Field("Nummer", Word32).Default("0");
  t.Field("Beschr", ShortString(80)).Default("");
  t.Field("Disabled", Boolean).Default("False");
  t.Field("Deselected", Boolean).Default("False");
  t.Field("devType", Word16).Required().Default("0");
  t.Field("connType", Word16).Default("0");
  t.Field("SetupFilename", ShortString(250)).Default("");
  t.Field("Timeout", Word32(6)).Default("3000");
  t.Field("TimeAdjust", Word16).Default("0");
  t.Field("CustFirmware", Boolean).Default("False");
  // Starts as the nil GUID rather than null, so code that looks for terminals without a GUID must
  // compare with that value.
  t.Field("DevGUID", Guid).NilGuid();
  t.Field("LocationID", Word32).Default("0");
  t.Field("SWT_StayOpen", Boolean).Default("False");
  t.Field("SWT_Select", Boolean).Default("False");
  t.Field("SWT_PIN", Boolean).Default("False");
  t.Field("SWT_TagReader", Int32).Default("0");
  t.Field("SWT_BCReader", Int32).Default("0");
  t.Field("IP_ResMode", Int32).Default("0");
  // Fifteen characters are just enough for an IPv4 address in dotted form: 4 groups of 3 digits
  // plus 3 dots. An IPv6 address can be longer and doesn't fit.
  t.Field("IP_Address", ShortString(15)).Default("");
  t.Field("IP_Hostname", ShortString(250)).Default("");
  t.Field("IP_UseAltPort", Boolean).Default("False");
  // Word16 covers the full port range of 0 to 65535. The default 0 is only a filler; IP_UseAltPort
  // beside it, off by default, says whether a port was chosen.
  t.Field("IP_AltPort", Word16).Default("0");
  t.Field("IP_RS485_BusNr", Byte).Default("0");
  t.Field("USB_Drive", ShortString(4)).Default("");
  t.Field("USB_UseSerNr", Boolean).Default("False");
  t.Field("USB_SerNr", ShortString(5)).Default("");
  t.Field("USB_DoArchivate", Boolean).Default("False");
  t.Field("USB_ArchiveDir", ShortString(250)).Default("");
  t.Field("File_Filename", ShortString(250)).Default("");
  // This field and File_DefFiletype are the only two here whose default also applies on update,
  // not just on insert. Keep the pair alike.
  t.Field("File_Filetype", Int32).DefaultAlsoOnUpdate("0");
  t.Field("File_DefFiletype", Int32).DefaultAlsoOnUpdate("0");
  t.Field("File_DefID", Word32).Default("0");
  t.Field("File_ImpKeytype", Int32).Default("0");
  t.Field("File_DoArchivate", Boolean).Default("False");
  t.Field("File_ArchiveDir", ShortString(250)).Default("");
  t.Field("ser_Port", Byte).Default("0");
  // Needs more than 16 bits: a common rate such as 115200 is above the Word16 limit of 65535.
  t.Field("ser_Baudrate", Word32(6)).Default("9600");
  t.Field("ser_Mirror", Boolean).Default("False");
  t.Field("ser_DelayByte", Word16).Default("0");
  t.Field("ser_DelayCont", Word16).Default("0");
  t.Field("ser_ContSize", Word16).Default("16");
  t.Field("ser_Retries", Word16).Default("3");
  t.Field("ser_UseRTS", Boolean).Default("False");
  t.Field("ser_DelayNext", Word16).Default("250");
  t.Field("mdm_Use", Boolean).Default("False");
  t.Field("mdm_PhoneNr", ShortString(25)).Default("");
  t.Field("mdm_WaitDialTone", Boolean).Default("False");
  t.Field("mdm_PulseDial", Boolean).Default("False");
  t.Field("mdm_Kompress", Boolean).Default("False");
  t.Field("mdm_forceDTR_on", Boolean).Default("False");
  t.Field("mdm_InitString", ShortString(80)).Default("");
  t.Field("mdm_DialString", ShortString(80)).Default("");
  t.Field("mdm_HangupString", ShortString(80)).Default("");
  // This switch and mdm_BeQuiet are on by default; the other modem switches start off.
  t.Field("mdm_WatchDCD", Boolean).Default("True");
  t.Field("mdm_BeQuiet", Boolean).Default("True");
  t.Field("mdm_DialTimeout", Int32).Default("45000");
  t.Field("gate_FW2x", Boolean).Default("False");
  t.Field("eco_FW3x", Boolean).Default("False");
  t.Field("eco_DoorMode", Byte).Default("0");
  t.Field("eco_StromZeit", Word16).Default("0");
  t.Field("eco_AutoMode", Byte).Default("0");
  t.Field("eco_AutoKTime", Byte).Default("0");
  t.Field("eco_AutoGTime", Byte).Default("0");
  t.Field("eco_QuittTon", Boolean).Default("False");
  t.Field("eco_RandSignal", Boolean).Default("False");
  t.Field("eco_RandQuote", Byte).Default("0");
  t.Field("eco_ExRdKommt", Boolean).Default("False");
  t.Field("eco_UseTZones", Boolean).Default("False");
  t.Field("eco_SZWZAuto", Boolean).Default("False");
  // From here to mft_BDEStueckE no field has a default, unlike the eco_ group above. They stay
  // null in a terminal for which they were never set, so readers must handle null besides 0 and
  // False.
  t.Field("mft_AutoMode", Byte);
  t.Field("mft_AutoKTime", Byte);
  t.Field("mft_AutoGTime", Byte);
  t.Field("mft_QuittTon", Boolean);
  t.Field("mft_DoorMode", Byte);
  t.Field("mft_DoorRelais", Byte);
  t.Field("mft_StromZt", Word16);
  t.Field("mft_RandSignal", Boolean);
  t.Field("mft_RandQuote", Byte);
  t.Field("mft_RandRelais", Byte);
  t.Field("mft_RandStromZt", Word16);
  t.Field("mft_ExRd1Ko", Boolean);
  t.Field("mft_ExRd1Relais", Byte);
  t.Field("mft_ExRd1StromZt", Word16);
  t.Field("mft_ExRd2Ko", Boolean);
  t.Field("mft_ExRd2Relais", Byte);
  t.Field("mft_ExRd2StromZt", Word16);
  t.Field("mft_UseTZones", Boolean);
  t.Field("mft_ReaderType", Byte);
  t.Field("mft_SZWZAuto", Boolean);
  t.Field("mft_ROM_FName", ShortString(250));
  t.Field("mft_BMP_FName", ShortString(250));
  t.Field("mft_TXT_FName", ShortString(250));
  t.Field("mft_DispBias", Byte);
  t.Field("mft_DispGain", Byte);
  t.Field("mft_DispPoti", Byte);
  t.Field("mft_DispVLCD", Byte);
  t.Field("mft_DispInv", Boolean);
  t.Field("mft_BeepVolume", Byte);
  t.Field("mft_PICSwitch1", Byte);
  t.Field("mft_PICSwitch2", Byte);
  t.Field("mft_RecordCust", Boolean);
  t.Field("mft_SIO1Latency", Byte);
  t.Field("mft_SIO2Latency", Byte);
  t.Field("mft_SIO3Latency", Byte);
  t.Field("mft_KtoInMin", Boolean);
  t.Field("mft_DefLang", Byte);
  // Stored as a number, so leading zeros are lost: 0042 comes back as 42 and has to be padded when
  // all four digits matter.
  t.Field("mft_MPIN", Word16(4));
  t.Field("mft_MenueType", Byte);
  t.Field("mft_OEMAusw", Boolean);
  t.Field("mft_KeyBeep", Boolean);
  t.Field("mft_BDETiefe", Byte);
  t.Field("mft_BDEStueck", Byte);
  t.Field("mft_BDEStueckB", Boolean);
  t.Field("mft_BDEStueckU", Boolean);
  t.Field("mft_BDEStueckE", Boolean);
  t.Field("mft_BDEBarcode1", Boolean).Default("False");
  t.Field("dfox_Salden", Boolean).Default("False");
  t.Field("dfox_Qty", Boolean).Default("False");
  // Together with dfox_TagPad, which starts as True, this is an exception in its group: the other
  // dfox_ fields default to 0 or False.
  t.Field("dfox_QtyDepth", Byte).Default("3");
  t.Field("dfox_BDE", Boolean).Default("False");
  t.Field("dfox_Reserved", Boolean).Default("False");
  t.Field("dfox_Signals", Boolean).Default("False");
  t.Field("dfox_AccControl", Boolean).Default("False");
  t.Field("dfox_BDE_OneKey", Boolean).Default("False");
  t.Field("dfox_BDE_RessNr", Boolean).Default("False");
  t.Field("dfox_TagLen", Int32).Default("0");
  t.Field("dfox_TagPad", Boolean).Default("True");
  t.Field("dfox_TagHex", Boolean).Default("False");
  t.Field("dfox_TagHexRev", Boolean).Default("False");
  t.Field("dfox_LogLists", Boolean).Default("False");
  t.Field("dfox_UseEmpList", Boolean).Default("False");
  t.Field("dfox_Fingerprint", Boolean).Default("False");
  t.Field("dfox_FPOpMode", Int32).Default("0");
  t.Field("dfox_FPStorageMode", Int32).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // Names are unique without regard to case, so Gate and gate can't both exist. As Bezeichnung
  // defaults to empty text, only one terminal can be left unnamed; a second one is refused.
  t.Index("idx_Bez", Unique, {{"Bezeichnung", IgnoreCase}});
  t.DefaultIndex("idx_RecNo");
  // The four children are the signal times, the employee assignments, the readers and the group
  // assignments. Readers are themselves parents of both assignment tables, so an assignment is
  // tied to a terminal directly by DevID and also through its reader by SubDevID. Each line must
  // use the index name of its child, which for the readers is idx_Device, not idx_devid.
  t.Reference("tbl_signals", "idx_devid");
  t.Reference("tbl_mit_device", "idx_devid");
  t.Reference("tbl_stamm_subdevice", "idx_Device");
  t.Reference("tbl_stamm_mitgrp_device", "idx_devid");
  return t.Build();
}

// One row per terminal (and optionally reader and time zone) assigned to an employee group.
TableDef tbl_stamm_mitgrp_device() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_mitgrp_device");
  t.Field("RecNo", AutoInc);
  // Apart from GrpID in place of MitID, the fields equal those of tbl_mit_device. A new assignment
  // setting normally belongs in both tables.
  t.Field("GrpID", Word32);
  t.Field("DevID", Word32).Default("0");
  t.Field("SubDevID", Word32).Default("0");
  t.Field("TimezoneID", Word32).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_grpid", AllowDups, {"GrpID"});
  t.Index("idx_devid", AllowDups, {"DevID"});
  t.Index("idx_subid", AllowDups, {"SubDevID"});
  t.Index("idx_tzid", AllowDups, {"TimezoneID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per reader attached to a terminal, with up to two relays.
TableDef tbl_stamm_subdevice() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_subdevice");
  t.Field("RecNo", AutoInc);
  t.Field("DevID", Word32).Required();
  // Required, but not unique per terminal: no index covers DevID with Nummer, so the code that
  // adds a reader must pick a free number.
  t.Field("Nummer", Int32).Required();
  t.Field("Bezeichnung", ShortString(50)).Default("");
  t.Field("devType", Word16).Required();
  t.Field("connType", Word16).Required();
  // Relay number and location have no default, so they stay null for a relay that isn't set up,
  // while Relais1Ref and Relais2Ref read as 0. The reference value alone therefore doesn't show
  // that a relay exists.
  t.Field("Relais1Nr", Byte);
  t.Field("Relais1Loc", Byte);
  t.Field("Relais1Ref", Byte).Default("0");
  t.Field("Duration1", Int32);
  t.Field("Relais2Nr", Byte);
  t.Field("Relais2Loc", Byte);
  t.Field("Relais2Ref", Byte).Default("0");
  t.Field("Duration2", Byte);
  t.Field("PINTastatur", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_Device", AllowDups, {"DevID"});
  t.DefaultIndex("idx_RecNo");
  // Both assignment tables store the reader in SubDevID and index it as idx_subid, the name these
  // two references rely on.
  t.Reference("tbl_mit_device", "idx_subid");
  t.Reference("tbl_stamm_mitgrp_device", "idx_subid");
  return t.Build();
}

// One row per time zone of the terminals: 6 bytes per weekday and the zone's number inside the
// terminal (NrInDev).
TableDef tbl_stamm_zeitzone() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_zeitzone");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Int32);
  t.Field("Bezeichnung", ShortString(50));
  t.Field("Bez_Kurz", ShortString(10)).Default("");
  t.Field("Kommentar", ShortString(80));
  // Separate from RecNo and Nummer, so the number a zone has in the terminal need not match its
  // number in the database. No index keeps it unique.
  t.Field("NrInDev", Word16);
  // Each weekday has its own block of 6 bytes, 7 x 6 = 42 bytes per zone. The database sees only
  // raw bytes and can't check them, so the code that writes a block and the code that reads it
  // must agree on the layout.
  t.Field("Montag", ByteArray(6));
  t.Field("Dienstag", ByteArray(6));
  t.Field("Mittwoch", ByteArray(6));
  t.Field("Donnerstag", ByteArray(6));
  t.Field("Freitag", ByteArray(6));
  t.Field("Samstag", ByteArray(6));
  t.Field("Sonntag", ByteArray(6));
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Reference("tbl_mit_device", "idx_tzid");
  t.Reference("tbl_stamm_mitgrp_device", "idx_tzid");
  return t.Build();
}

// One row per text-export definition (file type, delimiter, source).
TableDef tbl_txtexp() {
  using namespace dsl;
  TableBuilder t("tbl_txtexp");
  t.Field("RecNo", AutoInc);
  t.Field("Bezeichnung", ShortString(30)).Required().Default("");
  t.Field("Filetype", Int32).Required().Default("0");
  t.Field("DelimiterSet", Int32).Default("0");
  // The delimiter is stored as a character code, not as text: 59 is the semicolon in ASCII. A Byte
  // holds one code only, so a delimiter of several characters can't be stored.
  t.Field("Delimiter", Byte).Default("59");
  t.Field("Source", Int32).Required().Default("0");
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  // The field rows belong to their definition through DefID. tbl_txtimp_field has an index called
  // idx_Def too, but index names count within their table, so the two don't clash.
  t.Reference("tbl_txtexp_field", "idx_Def");
  return t.Build();
}

// One row per field of a text-export definition.
TableDef tbl_txtexp_field() {
  using namespace dsl;
  TableBuilder t("tbl_txtexp_field");
  t.Field("RecNo", AutoInc);
  // Required doesn't catch a forgotten value here, because the default 0 fills it. The code that
  // adds a field must set the ID of its definition.
  t.Field("DefID", Word32).Required().Default("0");
  t.Field("FieldPos", Int32).Default("0");
  // FieldPos, FromPos and ToPos are not checked against each other: the table accepts a ToPos
  // below FromPos, and positions that repeat within one definition.
  t.Field("FromPos", Int32).Default("0");
  t.Field("ToPos", Int32).Default("0");
  t.Field("SourceField", Int32).Required().Default("0");
  t.Field("FieldLabel", ShortString(50)).Default("");
  t.Field("FieldLength", Int32).Default("0");
  t.Field("FieldContent", ShortString(30)).Default("");
  t.Field("FieldType", Int32).Default("0");
  t.Field("FieldRegExpr", ShortString(30)).Default("");
  t.Field("Beschreibung", ShortString(80)).Default("");
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_Def", AllowDups, {"DefID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per text-import definition (file type, delimiter, target).
TableDef tbl_txtimp() {
  using namespace dsl;
  TableBuilder t("tbl_txtimp");
  t.Field("RecNo", AutoInc);
  t.Field("Bezeichnung", ShortString(30)).Required().Default("");
  t.Field("Filetype", Int32).Required().Default("0");
  t.Field("DelimiterSet", Int32).Default("0");
  // Same type and default as in tbl_txtexp, so a definition made with the defaults reads the
  // delimiter that an export made with the defaults writes.
  t.Field("Delimiter", Byte).Default("59");
  t.Field("Target", Int32).Required().Default("0");
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  t.Reference("tbl_txtimp_field", "idx_Def");
  return t.Build();
}

// One row per field of a text-import definition, with an optional text comparison and replacement.
TableDef tbl_txtimp_field() {
  using namespace dsl;
  TableBuilder t("tbl_txtimp_field");
  t.Field("RecNo", AutoInc);
  t.Field("DefID", Word32).Required().Default("0");
  t.Field("FieldPos", Int32).Default("0");
  t.Field("FromPos", Int32).Default("0");
  t.Field("ToPos", Int32).Default("0");
  // Required like SourceField in tbl_txtexp_field, and likewise filled with 0 if left out, so a
  // missing target is stored without complaint.
  t.Field("TargetField", Int32).Required().Default("0");
  t.Field("FieldLabel", ShortString(50)).Default("");
  t.Field("Beschreibung", ShortString(80)).Default("");
  t.Field("StringToComp", ShortString(250)).Default("");
  // Decides how StringToComp is to be read, as plain text by default. The text a.c stands only for
  // itself when plain, but as a regular expression it also matches abc, so switching the flag can
  // change which values match.
  t.Field("StringIsRegEx", Boolean).Default("False");
  t.Field("StringToReplace", ShortString(250)).Default("");
  t.Field("ValueToComp", Int32).Default("0");
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_Def", AllowDups, {"DefID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per stored report definition.
TableDef tbl_user_reports() {
  using namespace dsl;
  TableBuilder t("tbl_user_reports");
  t.Field("RecNo", AutoInc);
  t.Field("Bezeichnung", ShortString(80));
  t.Field("Product", Byte).Default("0");
  // The four flags have no default and can be null, which is neither True nor False; a filter on
  // False alone skips such reports.
  t.Field("IsPublic", Boolean);
  t.Field("IsAdmin", Boolean);
  t.Field("IsSystem", Boolean);
  t.Field("IsReadOnly", Boolean);
  t.Field("Version", Word32);
  t.Field("RelDate", DateTime);
  // No LastChangeTime follows here, unlike in the other tables of this source that have a
  // LockHelper, and RelDate is not filled automatically. The time of the last edit is therefore
  // not recorded.
  t.Field("LockHelper", RecRev);
  t.Field("Report", BLOB);
  t.Index("idx_recno", Unique, {"RecNo"});
  // Names are unique, but without the IgnoreCase option that tbl_stamm_device uses for its names.
  // Storing a changed report under an existing name must update that row, as a second one is
  // refused.
  t.Index("idx_Bez", Unique, {"Bezeichnung"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

}  // namespace kalvex::schema::tables
