// The part "Base" of the data database: clients, departments, employees and
// the master data every other part refers to.
#include "schema/tables/area_tables.h"
#include "schema/parts.h"
#include "schema/table_builder.h"

namespace kalvex::schema {

namespace {

// One row per department.
TableDef tbl_abt() {
  using namespace dsl;
  TableBuilder t("tbl_abt");
  // The key column is written RECNO here, while the other tables of this part that are built below
  // write RecNo. The key list of idx_RecNo repeats the field's own spelling, so change both
  // together.
  t.Field("RECNO", AutoInc);
  t.Field("Nummer", ShortString(15)).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80));
  t.Field("LeitID", Word32);
  t.Field("DefCalID", Word32);
  // Nummer is text, so "7" and "07" are two different department numbers to this unique index.
  t.Index("idx_Nummer", Unique, {"Nummer"});
  t.Index("idx_RecNo", Unique, {"RECNO"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per client.
TableDef tbl_mandant() {
  using namespace dsl;
  TableBuilder t("tbl_mandant");
  t.Field("RecNo", AutoInc);
  // A number here, not text as in tbl_abt, so 7 and 007 are the same value. It is Required but not
  // indexed; the one unique index of the table is on RecNo.
  t.Field("Nummer", Word32).Required();
  t.Field("Bezeichnung", ShortString(80)).Required();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per employee (148 fields).
TableDef tbl_mit() {
  using namespace dsl;
  TableBuilder t("tbl_mit");
  t.Field("RecNo", AutoInc);
  // Neither Required nor unique: idx_PersNr allows duplicates, so a lookup by PersNr can find no
  // row, one row or several. RecNo is the one column of this table with a unique index, and code
  // that must change exactly one employee has to go by it.
  t.Field("PersNr", ShortString(15));
  t.Field("LohnPersNr", ShortString(15)).Default("");
  t.Field("Nachname", ShortString(50)).Required();
  t.Field("Vorname", ShortString(50));
  t.Field("Ausweistyp", Byte);
  t.Field("AusweisKodierung", Byte);
  t.Field("AusweisNr", Int64);
  t.Field("Alt_AusweisNr", Word32);
  t.Field("Alt_AusweisAusg", Byte);
  t.Field("AusweisData", ByteArray(16));
  // The default is a date text, so a row stored without a value holds the start of 1970 and not
  // null. Code that asks whether the date was ever set has to compare with that value.
  t.Field("AusweisDrDT", DateTime).Default("01.01.1970 00:00:00");
  t.Field("Strasse", ShortString(50));
  t.Field("Land", ShortString(3));
  t.Field("PLZ", ShortString(6));
  t.Field("Ort", ShortString(50));
  t.Field("Telefon_beruf", ShortString(20));
  t.Field("Telefax_beruf", ShortString(20));
  t.Field("Mobil_beruf", ShortString(20));
  t.Field("Telefon_privat", ShortString(20));
  t.Field("Telefax_privat", ShortString(20));
  t.Field("Mobil_privat", ShortString(20));
  t.Field("email1", ShortString(60));
  t.Field("email2", ShortString(60));
  t.Field("email1_privat", ShortString(60));
  t.Field("email2_privat", ShortString(60));
  t.Field("Geburtsdatum", Date);
  t.Field("Geburtsort", ShortString(50));
  t.Field("Geburtsname", ShortString(50));
  t.Field("Geschlecht", Byte);
  t.Field("Anrede", ShortString(30));
  t.Field("Titel", ShortString(30));
  t.Field("Staatsangeh", ShortString(30));
  // Defaults are passed as text whatever the type of the column: "0" for this Byte and for a
  // Double, "False" for a Boolean. Columns with neither Default nor Required, such as Geschlecht
  // above, can be null, so readers must expect that.
  t.Field("Sprache", Byte).Default("0");
  t.Field("BehindJN", Boolean).Default("False");
  t.Field("BehindGrad", Double(5, 2)).Default("0");
  t.Field("StammJN", Boolean).Default("True");
  t.Field("AzubiJN", Boolean).Default("False");
  t.Field("SGBNoCount", Boolean).Default("False");
  t.Field("Bild", BLOBGraphic);
  t.Field("Notizen1", BLOBMemo);
  t.Field("Infofeld1", ShortString(80));
  t.Field("Infofeld2", ShortString(80));
  t.Field("Firmenname", ShortString(30)).Default("");
  t.Field("Taetigkeit", ShortString(80));
  t.Field("JobKey", Word32);
  t.Field("Abteilung", Word32);
  t.Field("Gruppe", Word32);
  t.Field("Vorgesetzter", Word32);
  t.Field("VorgMail", ShortString(60));
  t.Field("Vertreter", Word32);
  t.Field("FKWPID", Word32);
  // tbl_abt and tbl_mandant have no LockHelper column, so code that relies on it cannot treat
  // those two tables like this one.
  t.Field("LockHelper", RecRev);
  t.Field("StammKStID", Word32);
  t.Field("StammKTrID", Word32);
  t.Field("Wegezeit", Double);
  t.Field("Weg_Add", Boolean).Default("False");
  t.Field("DefCalendar", Word32);
  t.Field("DefPlusKto", Word32);
  t.Field("DefMinusKto", Word32);
  t.Field("CalcDOW", Byte);
  t.Field("Vorbuchen", Boolean).Default("False");
  t.Field("Nachbuchen", Boolean).Default("False");
  t.Field("UebStdGen", Boolean).Default("False");
  t.Field("NoRecording", Boolean).Default("False");
  t.Field("NoErrorcheck", Boolean).Default("False");
  t.Field("NoAnwError", Boolean).Default("False");
  t.Field("NoImport", Boolean).Default("False");
  t.Field("NoExport", Boolean).Default("False");
  t.Field("NoDororaz", Boolean).Default("False");
  t.Field("NoLohn", Boolean).Default("False");
  t.Field("NoAutoKto", Boolean).Default("False");
  t.Field("LohnID", Word32);
  t.Field("LohnKSt", Boolean).Default("False");
  t.Field("ESS_PIN", ShortString(6));
  t.Field("Stundenlohn", Double);
  t.Field("MonDiff", Double);
  t.Field("MonDiffKto", Word32);
  t.Field("AllDevices", Boolean).Default("True");
  // The switch and its values are separate columns. A new row has FixSoll False and FixSollwert 0,
  // and the four Word32 columns after them have no default. Setting FixSoll alone therefore leaves
  // a value of 0 and those four columns empty.
  t.Field("FixSoll", Boolean).Default("False");
  t.Field("FixSollwert", Double).Default("0");
  t.Field("FixSollOKto", Word32);
  t.Field("FixSollOLA", Word32);
  t.Field("FixSollUKto", Word32);
  t.Field("FixSollULA", Word32);
  t.Field("DefaultWP", Word32);
  t.Field("MindSnip", Double);
  t.Field("MindSnipKto", Word32);
  t.Field("MindSnipBProfID", Word32);
  t.Field("QuotaFactor", Double);
  t.Field("UrlSaldo", Double).Default("0");
  t.Field("UrlBFSaldo", Double).Default("0");
  t.Field("UrlSalDat", DateTime);
  t.Field("LfzUrl", Double);
  t.Field("LfzKrank", Double);
  t.Field("LfzFeier", Double);
  t.Field("LastAbMon", Date);
  t.Field("LastAbJahr", Date);
  // ATab_Valid and the seven flags after it all start as False. Nothing in the definition links
  // them: setting ATab_Mo alone leaves ATab_Valid at False, so a writer has to set both.
  t.Field("ATab_Valid", Boolean).Default("False");
  t.Field("ATab_Mo", Boolean).Default("False");
  t.Field("ATab_Di", Boolean).Default("False");
  t.Field("ATab_Mi", Boolean).Default("False");
  t.Field("ATab_Do", Boolean).Default("False");
  t.Field("ATab_Fr", Boolean).Default("False");
  t.Field("ATab_Sa", Boolean).Default("False");
  t.Field("ATab_So", Boolean).Default("False");
  t.Field("NettoSaldo", Boolean).Default("False");
  t.Field("NettoSaldoKto", Word32);
  t.Field("BDEPermitGlobal", Boolean).Default("False");
  t.Field("BDEPermitTime", Boolean).Default("False");
  t.Field("BDEPermitChange", Boolean).Default("False");
  t.Field("BDEPermitManual", Boolean).Default("False");
  t.Field("BDEBadgeOnly", Boolean).Default("False");
  t.Field("BDEStundensatz_Intern", Double);
  t.Field("BDEStundensatz_Extern", Double);
  t.Field("BDEGemeinkosten_Intern", Double);
  t.Field("BDEGemeinkosten_Extern", Double);
  t.Field("BDEAutoKommt", Boolean).Default("False");
  t.Field("BDEAutoGeht", Boolean).Default("False");
  t.Field("ACC_PIN", ShortString(6));
  t.Field("Timezone", Word32);
  t.Field("EPTaetID", Word32);
  t.Field("EPPlanID", Word32);
  t.Field("EPPlanStandard", Boolean).Default("False");
  t.Field("EPDefLocID", Word32);
  // With the switch set to True and nothing else changed, both minute columns still hold 0. They
  // are signed Int32 columns, so the type itself does not rule out negative values.
  t.Field("EPTolMinsActive", Boolean).Default("False");
  t.Field("EPTolMinsStart", Int32).Default("0");
  t.Field("EPTolMinsFinish", Int32).Default("0");
  t.Field("EPDefVirtIst", Boolean).Default("False");
  t.Field("EPEnforceVirtIst", Boolean).Default("False");
  t.Field("Merkmale", ShortString(20));
  t.Field("UseEPlan", Boolean).Default("False");
  t.Field("ESSGeneral", Boolean).Default("False");
  t.Field("ESSSoftTerm", Boolean).Default("False");
  t.Field("ESSRequests", Boolean).Default("False");
  t.Field("ESSSelfEval", Boolean).Default("False");
  t.Field("ESSWebGeneral", Boolean).Default("False");
  t.Field("ESSWebSoftTerm", Boolean).Default("False");
  t.Field("ESSWebRequests", Boolean).Default("False");
  t.Field("ESSWebSelfEval", Boolean).Default("False");
  t.Field("ESSWebBDETime", Boolean).Default("False");
  t.Field("ESSWebBDEChange", Boolean).Default("False");
  t.Field("ESSWebBDEManual", Boolean).Default("False");
  t.Field("Provisory", Boolean).Default("False");
  t.Field("JahrAbAbweich", Boolean).Default("False");
  t.Field("JahrAbMode", Int32).Default("0");
  // The default is 1 and not 0 as for JahrAbMode: read as a month number, 1 is January, while 0
  // would be no month at all.
  t.Field("JahrAbMonat", Byte).Default("1");
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  // IgnoreCase belongs to the key field, so "a12" and "A12" count as the same key in this index,
  // and AllowDups lets both rows stand. idx_Nachname is built the same way; the two badge indexes
  // are on numbers and need no such option.
  t.Index("idx_PersNr", AllowDups, {{"PersNr", IgnoreCase}});
  t.Index("idx_AusweisNr", AllowDups, {"AusweisNr"});
  t.Index("idx_AltAusweisNr", AllowDups, {"Alt_AusweisNr"});
  t.Index("idx_Nachname", AllowDups, {{"Nachname", IgnoreCase}});
  // Each Reference names a child table and an index of that child, not a column. The name has to
  // follow the child: tbl_mit_bzeiten calls its index idx_MitID, tbl_mit_grp and tbl_mit_skill
  // call it idx_mit, and tbl_mit_fingerprint calls it idx_mitid, all four keyed by MitID alone.
  // Whoever renames such an index must change its line here too.
  t.Reference("tbl_mit_bzeiten", "idx_MitID");
  t.Reference("tbl_mit_dcnt", "idx_MitID");
  t.Reference("tbl_mit_device", "idx_mitID");
  t.Reference("tbl_mit_profile", "idx_MitID");
  t.Reference("tbl_mit_ukto", "idx_MitID");
  t.Reference("tbl_mit_zkto", "idx_MitID");
  t.Reference("tbl_mar", "idx_MitID");
  t.Reference("tbl_mar_dcnt", "idx_MitID");
  t.Reference("tbl_mar_zkto", "idx_MitID");
  t.Reference("tbl_mar_ukto", "idx_MitID");
  t.Reference("tbl_einsatz", "idx_mit");
  t.Reference("tbl_abwesenheit", "idx_MitID");
  t.Reference("tbl_zeit_pze", "idx_mitid");
  t.Reference("tbl_ausnahme", "idx_MitID");
  t.Reference("tbl_mit_grp", "idx_mit");
  t.Reference("tbl_zeit_pze_ess", "idx_mitid");
  t.Reference("tbl_abw_ess", "idx_MitID");
  t.Reference("tbl_ausn_ess", "idx_MitID");
  // tbl_zeit_bde is listed in the part BDE, as are tbl_stdnachweis, tbl_zeit_bde_ess and
  // tbl_proj_mit. The references can cross from part to part because both parts belong to
  // DatabaseId::Data and BuildDatabaseTables collects one database over all its parts.
  t.Reference("tbl_zeit_bde", "idx_mitid");
  t.Reference("tbl_stdnachweis", "idx_mitid");
  t.Reference("tbl_zeit_bde_ess", "idx_mitid");
  t.Reference("tbl_proj_mit", "idx_mitid");
  t.Reference("tbl_mit_skill", "idx_mit");
  t.Reference("tbl_mit_fingerprint", "idx_mitid");
  return t.Build();
}

// One row per employment period of an employee.
TableDef tbl_mit_bzeiten() {
  using namespace dsl;
  TableBuilder t("tbl_mit_bzeiten");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32);
  t.Field("Eintritt", Date);
  t.Field("Austritt", Date);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // An employee may have several periods, but not the same one twice. With MitID 7 and a given
  // Eintritt, a second row with another Austritt is accepted, while a repeat of all three values
  // is refused. Overlapping periods are not caught by this index.
  t.Index("idx_zeiten", Unique, {"MitID", "Eintritt", "Austritt"});
  // idx_zeiten also begins with MitID, but the reference in tbl_mit asks for idx_MitID by name, so
  // this index has to stay.
  t.Index("idx_MitID", AllowDups, {"MitID"});
  return t.Build();
}

// One row per membership of an employee in an employee group (tbl_stamm_mitgrp).
TableDef tbl_mit_grp() {
  using namespace dsl;
  TableBuilder t("tbl_mit_grp");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("GrpID", Word32).Required();
  t.Field("Von", DateTime);
  t.Field("Bis", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // No index covers MitID and GrpID together, so an employee can have several rows for one group,
  // for instance group 3 from January to March and again from June. Both single indexes are
  // reference targets: tbl_mit names idx_mit and tbl_stamm_mitgrp names idx_grp.
  t.Index("idx_mit", AllowDups, {"MitID"});
  t.Index("idx_grp", AllowDups, {"GrpID"});
  return t.Build();
}

// One row per skill of an employee (tbl_stamm_skill, ).
TableDef tbl_mit_skill() {
  using namespace dsl;
  TableBuilder t("tbl_mit_skill");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("SkillID", Word32).Required();
  t.Field("Temp", Boolean).Default("False");
  t.Field("Von", DateTime);
  t.Field("Bis", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_mit", AllowDups, {"MitID"});
  t.Index("idx_skill", AllowDups, {"SkillID"});
  // Allows one row per employee and skill, unlike tbl_mit_grp, where a pair may repeat. Employee 7
  // with skill 4 can therefore not get a second row for a later period; Von and Bis of the
  // existing row have to be changed instead.
  t.Index("idx_mitskill", UniqueIgnoreNulls, {"MitID", "SkillID"});
  return t.Build();
}

// One row per stored fingerprint template of an employee.
TableDef tbl_mit_fingerprint() {
  using namespace dsl;
  TableBuilder t("tbl_mit_fingerprint");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Required();
  t.Field("FingerID", Word32).Required();
  t.Field("Quality", Int32).Default("0");
  t.Field("CntMin", Int32).Default("0");
  t.Field("DataType", Int32).Default("0");
  // The column is declared with 216 bytes, so a template format that needs more room calls for a
  // change here first.
  t.Field("FingerData", ByteArray(216));
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Index("idx_mitid", AllowDups, {"MitID"});
  // One template per employee and finger: FingerID 2 may occur for many employees but once for
  // employee 7. Storing a new template for that finger means updating the row or deleting it
  // first.
  t.Index("idx_mitfinger", UniqueIgnoreNulls, {"MitID", "FingerID"});
  return t.Build();
}

// One row per employee group.
TableDef tbl_stamm_mitgrp() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_mitgrp");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(15)).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80));
  t.Field("LeitID", Word32);
  t.Field("CountCapacity", Boolean).Default("False");
  t.Field("DefCalID", Word32);
  t.Field("DefPauschDev", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  // As in tbl_abt, the number is text and unique, so no two groups share one. Leading zeros count
  // as part of it.
  t.Index("idx_Nummer", Unique, {"Nummer"});
  t.Reference("tbl_stamm_mitgrp_device", "idx_grpid");
  // tbl_mit_grp hangs between two parents: this reference reaches its rows by group through
  // idx_grp, the one in tbl_mit reaches them by employee through idx_mit. The child stands earlier
  // in the part's list than this table, so references can be resolved only against the complete
  // set of definitions and not against the tables treated so far.
  t.Reference("tbl_mit_grp", "idx_grp");
  return t.Build();
}

}  // namespace

const SchemaPart& BasePart() {
  // Eight of the 35 builders are the functions above, which have internal linkage and are reached
  // from outside through this list alone; the other 27 come from the namespace tables.
  // FindTableDef compares the name in the entry, while the definition carries the name given to
  // TableBuilder, so the two must agree. The static gives the part a lasting address, which
  // AllParts keeps as a pointer.
  static const SchemaPart part{
    "Base", DatabaseId::Data,
    {  // the part's tables in pass order
      {"tbl_abt", tbl_abt},
      {"tbl_biint_field", tables::tbl_biint_field},
      {"tbl_bkal", tables::tbl_bkal},
      {"tbl_bkal_entry", tables::tbl_bkal_entry},
      {"tbl_la_job", tables::tbl_la_job},
      {"tbl_lohnart", tables::tbl_lohnart},
      {"tbl_lohnart_grp", tables::tbl_lohnart_grp},
      {"tbl_mandant", tbl_mandant},
      {"tbl_mit", tbl_mit},
      {"tbl_mit_bzeiten", tbl_mit_bzeiten},
      {"tbl_mit_device", tables::tbl_mit_device},
      {"tbl_mit_grp", tbl_mit_grp},
      {"tbl_mit_skill", tbl_mit_skill},
      {"tbl_mit_fingerprint", tbl_mit_fingerprint},
      {"tbl_signals", tables::tbl_signals},
      {"tbl_stamm_abrkr", tables::tbl_stamm_abrkr},
      {"tbl_stamm_device", tables::tbl_stamm_device},
      {"tbl_stamm_fstufe", tables::tbl_stamm_fstufe},
      {"tbl_stamm_gehtgr", tables::tbl_stamm_gehtgr},
      {"tbl_stamm_job_skill", tables::tbl_stamm_job_skill},
      {"tbl_stamm_jobdescr", tables::tbl_stamm_jobdescr},
      {"tbl_stamm_kst", tables::tbl_stamm_kst},
      {"tbl_stamm_lagrp", tables::tbl_stamm_lagrp},
      {"tbl_stamm_location", tables::tbl_stamm_location},
      {"tbl_stamm_workplace", tables::tbl_stamm_workplace},
      {"tbl_stamm_mitgrp", tbl_stamm_mitgrp},
      {"tbl_stamm_mitgrp_device", tables::tbl_stamm_mitgrp_device},
      {"tbl_stamm_skill", tables::tbl_stamm_skill},
      {"tbl_stamm_subdevice", tables::tbl_stamm_subdevice},
      {"tbl_stamm_zeitzone", tables::tbl_stamm_zeitzone},
      {"tbl_txtexp", tables::tbl_txtexp},
      {"tbl_txtexp_field", tables::tbl_txtexp_field},
      {"tbl_txtimp", tables::tbl_txtimp},
      {"tbl_txtimp_field", tables::tbl_txtimp_field},
      {"tbl_user_reports", tables::tbl_user_reports},
    },
    nullptr, nullptr};
  return part;
}

}  // namespace kalvex::schema
