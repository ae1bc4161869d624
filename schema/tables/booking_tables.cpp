// Account and day-counter definitions, absence reasons, clock bookings with
// their change history and requests, bookings of unknown badges and raw
// terminal data: tables of the part "PZE".
#include "schema/tables/area_tables.h"
#include "schema/table_builder.h"

namespace kalvex::schema::tables {

// One row per raw booking of a terminal, by badge number and time stamp.
TableDef tbl_pze_rawdata() {
  using namespace dsl;
  TableBuilder t("tbl_pze_rawdata");
  t.Field("RecNo", AutoInc);
  t.Field("Art", Byte);
  // Badge numbers are 64 bits wide: 5000000000 is above the Word32 limit of 4294967295 and would
  // not fit there. The clock bookings, their history, the requests and the unknown bookings use
  // the same type, so a number can be copied between them without a range check.
  t.Field("AusweisNr", Int64);
  t.Field("TimeInfo", DateTime);
  t.Field("Mandant", Word32);
  t.Field("ImportCount", Int32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  // Badge, time stamp and kind together are unique, so reading the same terminal record twice
  // can't add a second row. Two records of one badge at the same instant fit only if Art differs.
  // None of the three fields is Required, and this index kind ignores nulls, unlike the plain
  // Unique on RecNo.
  t.Index("idx_ata", UniqueIgnoreNulls, {"AusweisNr", "TimeInfo", "Art"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per day-counter definition.
TableDef tbl_stamm_dcntdescr() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_dcntdescr");
  t.Field("RecNo", AutoInc);
  // A Byte holds 0 to 255. Only RecNo is unique in this table, so code that looks a counter up by
  // Nummer must allow for more than one hit.
  t.Field("Nummer", Byte);
  t.Field("Bezeichnung", ShortString(30));
  t.Field("Kurz", ShortString(3));
  t.Field("YearReset", Boolean);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per absence reason.
TableDef tbl_stamm_fehlgr() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_fehlgr");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32);
  t.Field("Bezeichnung", ShortString(30));
  t.Field("Bez_kurz", ShortString(3));
  t.Field("Kommentar", ShortString(80));
  t.Field("Art", Word32);
  t.Field("Lfz", Boolean).Default("False");
  t.Field("InStunden", Boolean).Default("False");
  t.Field("InTagen", Boolean).Default("False");
  // The wage-type, claim and account numbers have no default, unlike the flags around them. A
  // reason that was never given one holds null, not 0.
  t.Field("StundenLA", Word32);
  t.Field("TageLA", Word32);
  t.Field("AbAnspr", Boolean).Default("False");
  // Four fixed slots rather than a child table: a reason with a fifth number would need a new
  // field here and in the code that walks the slots.
  t.Field("AbzAnspr1", Word32);
  t.Field("AbzAnspr2", Word32);
  t.Field("AbzAnspr3", Word32);
  t.Field("AbzAnspr4", Word32);
  t.Field("AbzKonten", Boolean).Default("False");
  t.Field("Zeitkonto", Word32);
  t.Field("Kennzeichen", ShortString(20));
  t.Field("FehlSoll", Boolean).Default("False");
  t.Field("CntWoUeb", Boolean).Default("False");
  t.Field("NoKollAnw", Boolean).Default("False");
  t.Field("AbwBew", Boolean).Default("False");
  t.Field("IstBew", Boolean).Default("False");
  t.Field("SollBew", Boolean).Default("False");
  t.Field("UseMitLfz", Boolean).Default("False");
  t.Field("BWare_TgArt", Word16).Default("0");
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // A reason can be addressed by Nummer as well as by RecNo, since both are unique.
  t.Index("idx_Nr", Unique, {"Nummer"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per vacation-account definition; its Nummer is the number the employees' vacation accounts
// carry.
TableDef tbl_stamm_ukto() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_ukto");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32).Required();
  t.Field("Bezeichnung", ShortString(30)).Required();
  t.Field("Kurz", ShortString(3));
  t.Field("AnzPrio", Byte).Default("0");
  // A new vacation account starts inactive, whereas Aktiv in tbl_stamm_zkto defaults to True. Code
  // that adds both kinds of definition can't rely on one common default.
  t.Field("Aktiv", Boolean).Default("False");
  t.Field("Saldo", Double).Default("0");
  t.Field("SaldoDat", DateTime);
  t.Field("Anspruch", Double).Default("0");
  t.Field("AnsprCycle", Boolean).Default("False");
  t.Field("VerfallJN", Boolean).Default("False");
  t.Field("VerfallDat", DateTime);
  t.Field("Verfallen", Boolean).Default("False");
  t.Field("VerfallMenge", Double).Default("0");
  t.Field("YearCarry", Word32).Default("0");
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // This uniqueness is what keeps the delete by Nummer below exact. If two definitions could share
  // number 3, deleting one would also take the employee accounts that belong to the other.
  t.Index("idx_Nr", Unique, {"Nummer"});
  t.DefaultIndex("idx_RecNo");
  // An employee's vacation account carries the account number, not the
  // definition's row number: deleting a definition deletes exactly the
  // employee accounts of its Nummer. The cascade modify stays on RecNo.
  t.Reference("tbl_mit_ukto", "idx_KtoID").DeleteByParentField("Nummer").CascadeModify().ModifyWithoutNullKeySkip();
  return t.Build();
}

// One row per time-account definition (59 fields); its Nummer is the number the employees' time
// accounts carry.
TableDef tbl_stamm_zkto() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_zkto");
  // Written in capitals here, and the field list of idx_RecNo below repeats that spelling; change
  // both together.
  t.Field("RECNO", AutoInc);
  t.Field("Nummer", Word32).Required();
  t.Field("Bezeichnung", ShortString(30));
  t.Field("Kurz", ShortString(3));
  t.Field("AnzPrio", Byte).Default("0");
  t.Field("PlusLA", Word32);
  t.Field("MinusLA", Word32);
  t.Field("StandLA", Word32);
  t.Field("Aktiv", Boolean).Default("True");
  t.Field("Journal", Boolean).Default("True");
  t.Field("Display", Boolean).Default("True");
  t.Field("Saldo", Double).Default("0");
  t.Field("SaldoDat", DateTime);
  t.Field("VorfilterArt", Byte).Default("0");
  t.Field("Vorfilter", Double).Default("0");
  t.Field("TagAnteil", Double).Default("0");
  t.Field("ZuLimit", Double).Default("0");
  t.Field("ZuSumme", Double).Default("0");
  t.Field("EntLimit", Double).Default("0");
  t.Field("EntSumme", Double).Default("0");
  t.Field("Umspeichern", Boolean).Default("False");
  t.Field("Umsp_Kto", Word32);
  t.Field("Umsp_Fak", Double).Default("0");
  t.Field("VorMind_Off", Boolean).Default("False");
  t.Field("LimOSollDiff", Boolean).Default("False");
  // From here the same five fields repeat for PerLimO, PerLimU, VorLimO, VorLimU, GesLimO and
  // GesLimU: the value, then _Kto, _LA, _Fak and _Komb. That makes 6 x 5 = 30 of the 59 fields.
  // Value and factor default to 0 and the flag to False, while the _Kto and _LA numbers have no
  // default and can be null. A change to the pattern has to be made six times.
  t.Field("PerLimO", Double).Default("0");
  t.Field("PerLimO_Kto", Word32);
  t.Field("PerLimO_LA", Word32);
  t.Field("PerLimO_Fak", Double).Default("0");
  t.Field("PerLimO_Komb", Boolean).Default("False");
  t.Field("PerLimU", Double).Default("0");
  t.Field("PerLimU_Kto", Word32);
  t.Field("PerLimU_LA", Word32);
  t.Field("PerLimU_Fak", Double).Default("0");
  t.Field("PerLimU_Komb", Boolean).Default("False");
  t.Field("Vortrag", Double).Default("0");
  t.Field("VortragDat", DateTime);
  t.Field("VorLimO", Double).Default("0");
  t.Field("VorLimO_Kto", Word32);
  t.Field("VorLimO_LA", Word32);
  t.Field("VorLimO_Fak", Double).Default("0");
  t.Field("VorLimO_Komb", Boolean).Default("False");
  t.Field("VorLimU", Double).Default("0");
  t.Field("VorLimU_Kto", Word32);
  t.Field("VorLimU_LA", Word32);
  t.Field("VorLimU_Fak", Double).Default("0");
  t.Field("VorLimU_Komb", Boolean).Default("False");
  // The GesLim fields have a switch of their own, off by default. For PerLim and VorLim no such
  // Use flag exists, so the row alone doesn't tell an unset value from an entered 0.
  t.Field("UseGesLim", Boolean).Default("False");
  t.Field("GesLimO", Double).Default("0");
  t.Field("GesLimO_Kto", Word32);
  t.Field("GesLimO_LA", Word32);
  t.Field("GesLimO_Fak", Double).Default("0");
  t.Field("GesLimO_Komb", Boolean).Default("False");
  t.Field("GesLimU", Double).Default("0");
  t.Field("GesLimU_Kto", Word32);
  t.Field("GesLimU_LA", Word32);
  t.Field("GesLimU_Fak", Double).Default("0");
  t.Field("GesLimU_Komb", Boolean).Default("False");
  t.Field("YearReset", Boolean).Default("False");
  t.Index("idx_RecNo", Unique, {"RECNO"});
  // Needed for the same reason as in tbl_stamm_ukto: the reference below deletes by Nummer, which
  // must point to one definition only.
  t.Index("idx_Nr", Unique, {"Nummer"});
  t.DefaultIndex("idx_RecNo");
  // As for vacation accounts: the employee's time account carries the
  // account number, so the delete goes by Nummer; the modify stays on RECNO.
  t.Reference("tbl_mit_zkto", "idx_KtoID").DeleteByParentField("Nummer").CascadeModify().DeleteWithoutNullKeySkip();
  return t.Build();
}

// One clock booking per row: an employee's come, go, or go with a leave reason, at a date and time.
TableDef tbl_zeit_pze() {
  using namespace dsl;
  TableBuilder t("tbl_zeit_pze");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("AusweisNr", Int64);
  t.Field("MandNr", Word32);
  t.Field("Datum", Date).Required();
  t.Field("Zeit", Time).Required();
  t.Field("Art", Byte).Required();
  t.Field("Herkunft", Int32).Required();
  // All three Org_ fields are Required, so a writer has to fill them even for a booking that was
  // never corrected. Keeping them apart from Datum, Zeit and Art lets those change while these
  // stay.
  t.Field("Org_Datum", Date).Required();
  t.Field("Org_Zeit", Time).Required();
  t.Field("Org_Art", Byte).Required();
  // The change marks have no default, so an untouched booking may hold null in Changed rather than
  // False. Test for both.
  t.Field("Changed", Boolean);
  t.Field("Changed_By", Word32);
  t.Field("Changed_On", DateTime);
  t.Field("Device_ID", Word32);
  t.Field("Gen_Zeit", Boolean);
  t.Field("Gen_Uhrzeit", Time);
  t.Field("Gen_Zuschlag", Boolean);
  t.Field("Sonder_Kto", Word32);
  t.Field("Status", Byte).Required();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // Allows one booking per employee, date, time and kind. A come and a go at 08:00 on the same day
  // can both be stored because Art differs; a second come at 08:00 is refused. An import that may
  // repeat bookings has to expect that refusal.
  t.Index("idx_PDZA", Unique, {{"MitID", IgnoreCase}, "Datum", "Zeit", "Art"});
  t.Index("idx_mitid", AllowDups, {"MitID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per change of a clock booking.
TableDef tbl_zeit_pze_change() {
  using namespace dsl;
  TableBuilder t("tbl_zeit_pze_change");
  t.Field("RecNo", AutoInc);
  // tbl_zeit_pze declares no reference to this table, so the schema doesn't tie the history rows
  // to the life of the booking they belong to.
  t.Field("ParentID", Word32).Required();
  t.Field("ChangeOp", Byte).Default("0");
  t.Field("ChangeSeq", Int32(3)).Default("0");
  t.Field("ChangeCause", Byte).Default("0");
  t.Field("ChangeComment", ShortString(80)).Default("");
  // From here to Status the fields match tbl_zeit_pze in name, type and order, so each row holds a
  // full copy of a booking. A field added there must be added here as well if the history is to
  // keep it.
  t.Field("MitID", Word32).Required();
  t.Field("AusweisNr", Int64);
  t.Field("MandNr", Word32);
  t.Field("Datum", Date).Required();
  t.Field("Zeit", Time).Required();
  t.Field("Art", Byte).Required();
  t.Field("Herkunft", Int32).Required();
  t.Field("Org_Datum", Date).Required();
  t.Field("Org_Zeit", Time).Required();
  t.Field("Org_Art", Byte).Required();
  t.Field("Changed", Boolean);
  t.Field("Changed_By", Word32);
  t.Field("Changed_On", DateTime);
  t.Field("Device_ID", Word32);
  t.Field("Gen_Zeit", Boolean);
  t.Field("Gen_Uhrzeit", Time);
  t.Field("Gen_Zuschlag", Boolean);
  t.Field("Sonder_Kto", Word32);
  t.Field("Status", Byte).Required();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // Employee, date, time and kind are not unique here as they are for bookings, since several
  // changes of one booking may leave these values alike.
  t.Index("idx_mitid", AllowDups, {"MitID"});
  // Every change of one booking needs its own ChangeSeq: parent 7 may have 0 and 1, but a second 0
  // is refused. ChangeSeq defaults to 0, so the writer must count it up from the second change on.
  t.Index("idx_Parent", Unique, {{"ParentID", IgnoreCase}, "ChangeSeq"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One booking request of a self-service client per row.
TableDef tbl_zeit_pze_ess() {
  using namespace dsl;
  TableBuilder t("tbl_zeit_pze_ess");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("AusweisNr", Int64);
  t.Field("MandNr", Word32);
  t.Field("Datum", Date).Required();
  t.Field("Zeit", Time).Required();
  t.Field("Art", Byte).Required();
  t.Field("ESSKind", Byte).Default("0");
  t.Field("Herkunft", Int32).Required();
  t.Field("Issued", DateTime).NowAtInsert();
  t.Field("Emp_Comment", ShortString(80));
  t.Field("Auth_State", Byte).Default("0");
  t.Field("Auth_ID", Word32);
  t.Field("Auth_Comment", ShortString(80)).Default("");
  // Stamped at update, where Issued is stamped at insert, so a new request starts without an
  // authorization time.
  t.Field("Auth_Time", DateTime).NowAtUpdate();
  t.Field("Status", Byte).Required();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // Compares requests only with each other. A request that repeats a booking already in
  // tbl_zeit_pze passes this index, so that check belongs to the code that takes the request over.
  t.Index("idx_PDZA", Unique, {{"MitID", IgnoreCase}, "Datum", "Zeit", "Art"});
  t.Index("idx_mitid", AllowDups, {"MitID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per booking that carries a badge number but no employee.
TableDef tbl_zeit_unknown() {
  using namespace dsl;
  TableBuilder t("tbl_zeit_unknown");
  t.Field("RecNo", AutoInc);
  t.Field("AusweisNr", Int64);
  // Narrower than the Word32 used for MandNr in the other booking tables: a number above 65535
  // doesn't fit, which matters when rows are moved between them.
  t.Field("MandNr", Word16(4));
  t.Field("Datum", Date).Required();
  t.Field("Zeit", Time).Required();
  t.Field("Art", Byte).Required();
  t.Field("Herkunft", Int32).Required();
  t.Field("Org_Datum", Date).Required();
  t.Field("Org_Zeit", Time).Required();
  t.Field("Org_Art", Byte).Required();
  t.Field("Changed", Boolean);
  t.Field("Changed_By", Word32);
  t.Field("Changed_On", DateTime);
  t.Field("Device_ID", Word32);
  t.Field("Status", Byte).Required();
  t.Field("Imported", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  // The only index. Nothing makes badge and time unique as in tbl_pze_rawdata, so the same unknown
  // booking can be stored more than once.
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

}  // namespace kalvex::schema::tables
