// Absences with their change log, exceptions, the absence and exception-day
// requests of the self-service clients, duty-roster and deployment days:
// tables of the part "PZE".
#include "schema/tables/area_tables.h"
#include "schema/table_builder.h"

namespace kalvex::schema::tables {

// One row per absence request.
TableDef tbl_abw_ess() {
  using namespace dsl;
  // Nothing here touches a database: the calls only describe the table, and CreateOrUpdateTable
  // acts on what Build returns. A renamed field counts there as a new one, because a restructure
  // carries data over by field name, so the values of the old column would be lost.
  TableBuilder t("tbl_abw_ess");
  t.Field("RECNO", AutoInc);
  // Employee, range and reason must come from the writer, as none of these four has a default.
  // Tage falls back to 0, so a request stored without a day count reads as zero days and not as
  // null.
  t.Field("MitID", Word32).Required();
  t.Field("Von", Date).Required();
  t.Field("Bis", Date).Required();
  t.Field("Art", Word32).Required();
  t.Field("Tage", Double).Default("0");
  t.Field("Kommentar", ShortString(80)).Default("");
  t.Field("Status", Byte).Default("0");
  t.Field("Issued", DateTime).NowAtInsert();
  t.Field("Emp_Comment", ShortString(80));
  // A new request starts with 0 in Auth_State and Auth_ID instead of null. A search for Auth_ID =
  // 0 through idx_AuthID therefore finds the requests for which nothing else has been written yet.
  t.Field("Auth_State", Byte).Default("0");
  t.Field("Auth_ID", Word32).Default("0");
  t.Field("Auth_Comment", ShortString(80)).Default("");
  // The stamp is declared for updates of the row, and nothing here ties it to Auth_State, so the
  // time alone does not prove that a decision was made.
  t.Field("Auth_Time", DateTime).NowAtUpdate();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RECNO"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_AuthID", AllowDups, {"Auth_ID"});
  // The default index is chosen by its name, so this string and the one in the Index call above
  // must be changed together.
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per absence; the trigger UpdAbwTrans marks a transferred absence whose range or reason
// changes.
TableDef tbl_abwesenheit() {
  using namespace dsl;
  TableBuilder t("tbl_abwesenheit");
  t.Field("RECNO", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("Von", Date).Required();
  t.Field("Bis", Date).Required();
  // Required and a default work together here: an insert that omits Art stores 0, while an
  // explicit null is still refused. In tbl_abw_ess the same field has no default, so there the
  // value must be given.
  t.Field("Art", Word32).Required().Default("0");
  t.Field("Tage", Double).Default("0");
  t.Field("Kommentar", ShortString(80)).Default("");
  t.Field("Periode_Nr", ShortString(4)).Default("");
  t.Field("Buch_Nr", Word16).Default("0");
  t.Field("SatzArt", Word16).Default("0");
  t.Field("UebMon", Byte(2)).Default("0");
  t.Field("UebJahr", Byte(2)).Default("0");
  // Changed and Changed_By have defaults but Changed_On has none. An absence that was never
  // changed thus holds False, 0 and a null time, and readers of Changed_On must expect the null.
  t.Field("Changed", Boolean).Default("False");
  t.Field("Changed_By", Word32).Default("0");
  t.Field("Changed_On", DateTime);
  t.Field("Status", Byte).Default("0");
  t.Field("Transferred", Boolean).Default("False");
  t.Field("ToRetransfer", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RECNO"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  // Range searches need both ends of an absence. One that overlaps the days 10 to 14 has Von <= 14
  // and Bis >= 10, so a row from 12 to 20 is a hit. Duplicates are allowed, and no index here
  // stops two absences of one employee from overlapping.
  t.Index("idx_Von", AllowDups, {"Von"});
  t.Index("idx_Bis", AllowDups, {"Bis"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per recorded change of an absence: six fields that describe the change, then the fields of
// tbl_abwesenheit from MitID to ToRetransfer with the same types and defaults.
TableDef tbl_abw_change() {
  using namespace dsl;
  TableBuilder t("tbl_abw_change");
  t.Field("RECNO", AutoInc);
  // RECNO numbers the log entries themselves, so it cannot lead back to the absence. ParentID
  // carries that link and is Required, which keeps out entries that belong to no absence.
  t.Field("ParentID", Word32).Required();
  t.Field("ChangeOp", Byte).Default("0");
  // The default of 0 can serve only one entry per absence: a second insert that omits ChangeSeq
  // for the same ParentID would collide in idx_Parent. Writers have to supply the next number
  // themselves.
  t.Field("ChangeSeq", Int32(3)).Default("0");
  t.Field("ChangeCause", Byte).Default("0");
  t.Field("ChangeComment", ShortString(80)).Default("");
  // The copied fields are spelled out again and not shared with tbl_abwesenheit, so a change there
  // must be repeated here by hand. If Kommentar grew to 120 characters only there, the log column
  // would still be declared with 80.
  t.Field("MitID", Word32).Required();
  t.Field("Von", Date).Required();
  t.Field("Bis", Date).Required();
  t.Field("Art", Word32).Required().Default("0");
  t.Field("Tage", Double).Default("0");
  t.Field("Kommentar", ShortString(80)).Default("");
  t.Field("Periode_Nr", ShortString(4)).Default("");
  t.Field("Buch_Nr", Word16).Default("0");
  t.Field("SatzArt", Word16).Default("0");
  t.Field("UebMon", Byte(2)).Default("0");
  t.Field("UebJahr", Byte(2)).Default("0");
  t.Field("Changed", Boolean).Default("False");
  t.Field("Changed_By", Word32).Default("0");
  t.Field("Changed_On", DateTime);
  t.Field("Status", Byte).Default("0");
  t.Field("Transferred", Boolean).Default("False");
  t.Field("ToRetransfer", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RECNO"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  // Each change number occurs once per absence: with ParentID 7 the numbers 1 and 2 can both be
  // stored, and so can 1 for ParentID 8, but a second 7 with 1 is refused. ParentID comes first,
  // so the index also yields one absence's changes in sequence.
  t.Index("idx_Parent", Unique, {{"ParentID", IgnoreCase}, "ChangeSeq"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per exception-day request.
TableDef tbl_ausn_ess() {
  using namespace dsl;
  TableBuilder t("tbl_ausn_ess");
  t.Field("RECNO", AutoInc);
  // From MitID through EventAttID the fields match tbl_ausnahme in name, type, default and order.
  // The two lists are kept separately, so a field added or altered in one builder has to be
  // changed in the other for the match to hold.
  t.Field("MitID", Word32).Required();
  t.Field("Von", Date).Required();
  // Unlike in the absence tables, the end date may be null. A condition such as Bis >= some day is
  // not true for null, so a query must treat rows without an end date explicitly or it will pass
  // over them.
  t.Field("Bis", Date);
  t.Field("Art", Word32).Required();
  t.Field("Kommentar", ShortString(80));
  // The man_, alt_, add_ and Gen_ fields have neither a default nor Required. Null thus stays
  // distinct from an entered value: an alt_Pause of 0 is a number someone stored, a null one was
  // left unset.
  t.Field("man_Art", Byte);
  t.Field("man_Plan", Word32);
  t.Field("man_ZProf", Word32);
  t.Field("man_BProf", Word32);
  t.Field("man_PProf", Word32);
  t.Field("man_SWo", Byte);
  t.Field("man_NoSAut", Boolean);
  t.Field("alt_Pause", Double);
  t.Field("alt_PauseAb", Double);
  t.Field("alt_Kalender", Word32);
  t.Field("alt_Abteilung", Word32);
  t.Field("alt_KostSt", Word32);
  t.Field("add_NettoZeit", Double);
  t.Field("add_BewZeit", Double);
  t.Field("add_BewLA", Word32);
  t.Field("add_BewDecr", Boolean);
  t.Field("Gen_TBegin", Boolean);
  t.Field("Gen_TEnd", Boolean);
  t.Field("Gen_BewBegin", Boolean);
  t.Field("Gen_BewEnd", Boolean);
  t.Field("AccChg_Amount", Double).Default("0");
  t.Field("AccChg_Source", Word32);
  t.Field("AccChg_Dest", Word32);
  t.Field("AccChg_LA", Word32);
  t.Field("AccChg_Recalc", Boolean).Default("False");
  t.Field("AccChg_Restart", Boolean).Default("False");
  t.Field("Sim_Mo", Boolean).Default("False");
  t.Field("Sim_Di", Boolean).Default("False");
  t.Field("Sim_Mi", Boolean).Default("False");
  t.Field("Sim_Do", Boolean).Default("False");
  t.Field("Sim_Fr", Boolean).Default("False");
  t.Field("Sim_Sa", Boolean).Default("False");
  t.Field("Sim_So", Boolean).Default("False");
  // An unused time holds midnight, which is also a valid time of day, so Sim_Time1 to Sim_Time4
  // alone cannot show whether a slot was filled in.
  t.Field("Sim_Time1", Time).Default("00:00:00");
  t.Field("Sim_Time2", Time).Default("00:00:00");
  t.Field("Sim_Time3", Time).Default("00:00:00");
  t.Field("Sim_Time4", Time).Default("00:00:00");
  t.Field("Sim_Kind1", Byte).Default("0");
  t.Field("Sim_Kind2", Byte).Default("0");
  t.Field("Sim_Kind3", Byte).Default("0");
  t.Field("Sim_Kind4", Byte).Default("0");
  t.Field("Sim_Fe", Boolean).Default("False");
  t.Field("Sim_HalbTage", Boolean).Default("False");
  t.Field("Sim_Anw1", Boolean).Default("False");
  t.Field("Sim_Anw2", Boolean).Default("False");
  t.Field("PaidBreakKind", Byte);
  t.Field("PaidBreakLen", Double);
  t.Field("Bonus_From", Double);
  t.Field("Bonus_To", Double);
  t.Field("Account1_Off", Word32);
  t.Field("Account2_Off", Word32);
  t.Field("Account3_Off", Word32);
  t.Field("EventAttID", Word32);
  // Without a default, Status is null until it is written, whereas tbl_abw_ess starts it at 0.
  // Code that handles both kinds of request must allow for this.
  t.Field("Status", Byte);
  t.Field("Issued", DateTime).NowAtInsert();
  t.Field("Emp_Comment", ShortString(80));
  t.Field("Auth_State", Byte).Default("0");
  t.Field("Auth_ID", Word32).Default("0");
  t.Field("Auth_Comment", ShortString(80)).Default("");
  t.Field("Auth_Time", DateTime).NowAtUpdate();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RECNO"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_AuthID", AllowDups, {"Auth_ID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per exception.
TableDef tbl_ausnahme() {
  using namespace dsl;
  TableBuilder t("tbl_ausnahme");
  t.Field("RECNO", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("Von", Date).Required();
  t.Field("Bis", Date);
  t.Field("Art", Word32).Required();
  t.Field("Kommentar", ShortString(80));
  t.Field("man_Art", Byte);
  t.Field("man_Plan", Word32);
  t.Field("man_ZProf", Word32);
  t.Field("man_BProf", Word32);
  t.Field("man_PProf", Word32);
  t.Field("man_SWo", Byte);
  t.Field("man_NoSAut", Boolean);
  t.Field("alt_Pause", Double);
  t.Field("alt_PauseAb", Double);
  t.Field("alt_Kalender", Word32);
  t.Field("alt_Abteilung", Word32);
  t.Field("alt_KostSt", Word32);
  t.Field("add_NettoZeit", Double);
  t.Field("add_BewZeit", Double);
  t.Field("add_BewLA", Word32);
  t.Field("add_BewDecr", Boolean);
  t.Field("Gen_TBegin", Boolean);
  t.Field("Gen_TEnd", Boolean);
  t.Field("Gen_BewBegin", Boolean);
  t.Field("Gen_BewEnd", Boolean);
  t.Field("AccChg_Amount", Double).Default("0");
  t.Field("AccChg_Source", Word32);
  t.Field("AccChg_Dest", Word32);
  t.Field("AccChg_LA", Word32);
  t.Field("AccChg_Recalc", Boolean).Default("False");
  t.Field("AccChg_Restart", Boolean).Default("False");
  t.Field("Sim_Mo", Boolean).Default("False");
  t.Field("Sim_Di", Boolean).Default("False");
  t.Field("Sim_Mi", Boolean).Default("False");
  t.Field("Sim_Do", Boolean).Default("False");
  t.Field("Sim_Fr", Boolean).Default("False");
  t.Field("Sim_Sa", Boolean).Default("False");
  t.Field("Sim_So", Boolean).Default("False");
  t.Field("Sim_Time1", Time).Default("00:00:00");
  t.Field("Sim_Time2", Time).Default("00:00:00");
  t.Field("Sim_Time3", Time).Default("00:00:00");
  t.Field("Sim_Time4", Time).Default("00:00:00");
  t.Field("Sim_Kind1", Byte).Default("0");
  t.Field("Sim_Kind2", Byte).Default("0");
  t.Field("Sim_Kind3", Byte).Default("0");
  t.Field("Sim_Kind4", Byte).Default("0");
  t.Field("Sim_Fe", Boolean).Default("False");
  t.Field("Sim_HalbTage", Boolean).Default("False");
  t.Field("Sim_Anw1", Boolean).Default("False");
  t.Field("Sim_Anw2", Boolean).Default("False");
  t.Field("PaidBreakKind", Byte);
  t.Field("PaidBreakLen", Double);
  t.Field("Bonus_From", Double);
  t.Field("Bonus_To", Double);
  t.Field("Account1_Off", Word32);
  t.Field("Account2_Off", Word32);
  t.Field("Account3_Off", Word32);
  t.Field("EventAttID", Word32);
  // Here the table parts from tbl_ausn_ess, which has the request and authorisation fields
  // instead. The three change fields have no defaults, unlike in tbl_abwesenheit, so a filter on
  // Changed = False misses the rows where it is null.
  t.Field("Changed", Boolean);
  t.Field("Changed_By", Word32);
  t.Field("Changed_On", DateTime);
  t.Field("Status", Byte);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RECNO"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_Art", AllowDups, {"Art"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per duty-roster day of an employee.
TableDef tbl_dienst() {
  using namespace dsl;
  TableBuilder t("tbl_dienst");
  // This is the one table in this source without LockHelper and LastChangeTime, so a row does not
  // record when it was last changed.
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("Datum", Date).Required();
  t.Field("RegelID", Word32).Required();
  t.Field("TaetID", Word32).Default("0");
  t.Field("Kommentar", ShortString(255)).Default("");
  t.Field("Feiertags", Boolean);
  t.Field("BisFeStufe", Word32);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_mit", AllowDups, {"MitID"});
  // Neither this index nor idx_mit is unique, so the schema accepts several rows for the same
  // employee and day; tbl_einsatz is stricter.
  t.Index("idx_datum", AllowDups, {"Datum"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per deployment day of an employee: the day's tolerances and three deployment slots, each
// with a time range, an activity, a location and a comment.
TableDef tbl_einsatz() {
  using namespace dsl;
  TableBuilder t("tbl_einsatz");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32);
  t.Field("Datum", Date);
  t.Field("WocheID", Word32);
  t.Field("TolMinsActive", Boolean).Default("False");
  t.Field("TolMinsStart", Int32).Default("0");
  t.Field("TolMinsFinish", Int32).Default("0");
  t.Field("VirtIstActive", Boolean).Default("False");
  // The three slots are flat columns with the same six fields each, told apart by the digit at the
  // end. A fourth slot would mean six more fields here. None has a default, so a slot left out of
  // an insert is null throughout, its Active flag included.
  t.Field("Active1", Boolean);
  t.Field("Von1", Time);
  t.Field("Bis1", Time);
  t.Field("TaetID1", Word32);
  t.Field("LocID1", Word32);
  t.Field("Kommentar1", ShortString(255));
  t.Field("Active2", Boolean);
  t.Field("Von2", Time);
  t.Field("Bis2", Time);
  t.Field("TaetID2", Word32);
  t.Field("LocID2", Word32);
  t.Field("Kommentar2", ShortString(255));
  t.Field("Active3", Boolean);
  t.Field("Von3", Time);
  t.Field("Bis3", Time);
  t.Field("TaetID3", Word32);
  t.Field("LocID3", Word32);
  t.Field("Kommentar3", ShortString(255));
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_mit", AllowDups, {"MitID"});
  t.Index("idx_datum", AllowDups, {"Datum"});
  // An employee has at most one row per day: a second row for MitID 12 on the same Datum is
  // refused, the next day is accepted. Both fields may be null, hence the variant of uniqueness
  // that ignores nulls.
  t.Index("idx_MitDatum", UniqueIgnoreNulls, {"MitID", "Datum"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

}  // namespace kalvex::schema::tables
