// Wage types with their groups and their replacement per job, business
// calendars with their entries, holiday levels, job descriptions, skills and
// the skills a job requires, cost centres, billing circles, locations,
// workplaces and leave reasons: master data of the part "Base".
#include "schema/tables/area_tables.h"
#include "schema/table_builder.h"

namespace kalvex::schema::tables {

// One row per business calendar.
TableDef tbl_bkal() {
  using namespace dsl;
  TableBuilder t("tbl_bkal");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80));
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  t.Reference("tbl_bkal_entry", "idx_KalID");
  return t.Build();
}

// One row per entry of a business calendar (public holidays, company holidays, days with a different
// target time and the like), spanning Von to Bis.
TableDef tbl_bkal_entry() {
  using namespace dsl;
  TableBuilder t("tbl_bkal_entry");
  t.Field("RecNo", AutoInc);
  t.Field("KalID", Word32).Required();
  t.Field("Art", Int32).Required();
  t.Field("Von", DateTime).Required();
  t.Field("Bis", DateTime).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80));
  t.Field("Stufe", Byte);
  t.Field("Halb", Boolean);
  t.Field("UseFestSoll", Boolean);
  t.Field("FestSoll", Double);
  t.Field("FehlArt", Word32);
  t.Field("RestFill", Boolean);
  t.Field("AuchAnw", Boolean);
  t.Field("NoOverride", Boolean).Default("False");
  t.Field("FestSollNurGr", Boolean);
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_FGID", AllowDups, {"FehlArt"});
  t.Index("idx_KalID", AllowDups, {"KalID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per wage type that is replaced on a job.
TableDef tbl_la_job() {
  using namespace dsl;
  TableBuilder t("tbl_la_job");
  t.Field("RecNo", AutoInc);
  t.Field("LAID", Word32);
  t.Field("JobID", Word32);
  t.Field("JobLAID", Word32);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_laid", AllowDups, {"LAID"});
  t.Index("idx_jobid", AllowDups, {"JobID"});
  t.Index("idx_lajob", UniqueIgnoreNulls, {"LAID", "JobID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per wage type (44 fields).
TableDef tbl_lohnart() {
  using namespace dsl;
  TableBuilder t("tbl_lohnart");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(10)).Required().Default("");
  t.Field("Bezeichnung", ShortString(50)).Required().Default("");
  t.Field("Kommentar", ShortString(80)).Default("");
  t.Field("LohnLA", ShortString(10)).Default("");
  t.Field("LohnZusatz", ShortString(6)).Default("");
  t.Field("Wert", Double(6, 3)).Default("0");
  t.Field("WertIstBetrag", Boolean).Default("False");
  t.Field("WertIstTage", Boolean).Default("False");
  t.Field("Faktor", Double).Default("0");
  t.Field("StfWert", Double(6, 3)).Default("0");
  t.Field("StfIstBetrag", Boolean).Default("False");
  t.Field("FolgeLA1", Word32);
  t.Field("FolgeLA2", Word32);
  t.Field("BelastLA1", Word32);
  t.Field("BelastLA2", Word32);
  t.Field("FolBelZKto", Boolean).Default("False");
  t.Field("Ueberstunden", Boolean).Default("False");
  t.Field("Nachtstunden", Boolean).Default("False");
  t.Field("VerrEbene", Byte).Default("0");
  t.Field("VerrLA", Word32);
  t.Field("VerrBelLA", Word32);
  t.Field("NegAllow", Boolean).Default("False");
  t.Field("NoExport", Boolean).Default("False");
  t.Field("NegExport", Boolean).Default("False");
  t.Field("NoDisplay", Boolean).Default("False");
  t.Field("NoSalden", Boolean).Default("False");
  t.Field("EigenRund", Boolean).Default("False");
  t.Field("VirtMehr", Boolean).Default("False");
  t.Field("AusMkm", ShortString(10)).Default("");
  t.Field("EinMkm", ShortString(10)).Default("");
  t.Field("Cut24h", Boolean).Default("False");
  t.Field("NoUebCount", Boolean).Default("False");
  t.Field("NoNachtCount", Boolean).Default("False");
  t.Field("RundBasis", Time);
  t.Field("RundSchwelle", Time);
  t.Field("Maximum", Time);
  t.Field("Minimum", Time);
  t.Field("UrlLfzLA", Word32);
  t.Field("KrankLfzLA", Word32);
  t.Field("FeierLfzLA", Word32);
  t.Field("DATEV_BS", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_Nummer", Unique, {"Nummer"});
  t.DefaultIndex("idx_RecNo");
  t.Reference("tbl_la_job", "idx_laid");
  t.Reference("tbl_lohnart_grp", "idx_lohnart");
  return t.Build();
}

// One row per membership of a wage type in a wage-type group (tbl_stamm_lagrp).
TableDef tbl_lohnart_grp() {
  using namespace dsl;
  TableBuilder t("tbl_lohnart_grp");
  t.Field("RecNo", AutoInc);
  t.Field("LAID", Word32).Required();
  t.Field("GrpID", Word32).Required();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_lohnart", AllowDups, {"LAID"});
  t.Index("idx_grp", AllowDups, {"GrpID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per billing circle (payroll accounting group); an employee's billing circle is LohnID of
// tbl_mit.
TableDef tbl_stamm_abrkr() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_abrkr");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32);
  t.Field("Bezeichnung", ShortString(30));
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_nr", UniqueIgnoreNulls, {"Nummer"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per holiday level.
TableDef tbl_stamm_fstufe() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_fstufe");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Byte);
  t.Field("Bezeichnung", ShortString(30));
  t.Field("Kurz", ShortString(6));
  t.Field("LfzLAStd", Word32);
  t.Field("LfzLATg", Word32);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per leave reason, the reason given when an employee goes for a while. idx_Nr is keyed on
// RecNo, so Nummer itself is not unique.
TableDef tbl_stamm_gehtgr() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_gehtgr");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Int32).Required();
  t.Field("Bezeichnung", ShortString(30)).Required();
  t.Field("Paid", Boolean).Default("False");
  t.Field("PaidMax", Time).Default("00:00:00");
  t.Field("PaidMaxFollowID", Word32).Default("0");
  t.Field("NormArbeit", Boolean).Default("False");
  t.Field("Lohnart", Word32);
  t.Field("Zeitkonto", Word32);
  t.Field("AutoStart", Boolean).Default("False");
  t.Field("AutoStop", Boolean).Default("False");
  t.Field("DontCut", Boolean).Default("False");
  t.Field("Pausenersatz", Boolean).Default("False");
  t.Field("BDE_Continue", Boolean).Default("False");
  t.Field("Round2nd", Boolean).Default("False");
  t.Field("KumulReport", Boolean).Default("False");
  t.Field("PlausLimit", Time).Default("00:00:00");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_Nr", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per skill that a job requires.
TableDef tbl_stamm_job_skill() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_job_skill");
  t.Field("RecNo", AutoInc);
  t.Field("JobID", Word32).Required();
  t.Field("SkillID", Word32).Required();
  t.Field("Sufficient", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_job", AllowDups, {"JobID"});
  t.Index("idx_skill", AllowDups, {"SkillID"});
  t.Index("idx_jobskill", UniqueIgnoreNulls, {"JobID", "SkillID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per job (activity) description, used by the deployment planning (EPTaetID of tbl_mit) and
// by the wage-type replacement per job.
TableDef tbl_stamm_jobdescr() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_jobdescr");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32);
  t.Field("Bezeichnung", ShortString(30));
  t.Field("Kurz", ShortString(5));
  t.Field("DefEinsatzZeit", Boolean).Default("False");
  t.Field("EinsatzZeitVon", Time).Default("00:00:00");
  t.Field("EinsatzZeitBis", Time).Default("00:00:00");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_nr", AllowDups, {"Nummer"});
  t.DefaultIndex("idx_recno");
  t.Reference("tbl_stamm_job_skill", "idx_job");
  return t.Build();
}

// One row per cost centre; an employee's home cost centre is StammKStID of tbl_mit.
TableDef tbl_stamm_kst() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_kst");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(20));
  t.Field("Bezeichnung", ShortString(60));
  t.Field("Kommentar", ShortString(80));
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per wage-type group.
TableDef tbl_stamm_lagrp() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_lagrp");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(15)).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80));
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_nummer", Unique, {"Nummer"});
  t.DefaultIndex("idx_recno");
  t.Reference("tbl_lohnart_grp", "idx_grp");
  return t.Build();
}

// One row per location of the deployment planning.
TableDef tbl_stamm_location() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_location");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(15)).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("BezKurz", ShortString(3)).Default("");
  t.Field("BackColor", Word32).Default("0");
  t.Field("TextColor", Word32).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One row per workplace, with its activity, location and resource and its staffing rule (minimum
// persons, time window, weekdays).
TableDef tbl_stamm_workplace() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_workplace");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32);
  t.Field("Bezeichnung", ShortString(50)).Default("");
  t.Field("TaetID", Word32);
  t.Field("OrtID", Word32);
  t.Field("RessID", Word32);
  t.Field("Beschr", ShortString(80)).Default("");
  t.Field("actMinPers", Boolean).Default("False");
  t.Field("MinPers", Int32).Default("0");
  t.Field("actZeitraum", Boolean).Default("False");
  t.Field("Zeitraum_Von", Time).Default("00:00:00");
  t.Field("Zeitraum_Bis", Time).Default("00:00:00");
  t.Field("actWochentage", Boolean).Default("False");
  t.Field("Wochentag_Mo", Boolean).Default("False");
  t.Field("Wochentag_Di", Boolean).Default("False");
  t.Field("Wochentag_Mi", Boolean).Default("False");
  t.Field("Wochentag_Do", Boolean).Default("False");
  t.Field("Wochentag_Fr", Boolean).Default("False");
  t.Field("Wochentag_Sa", Boolean).Default("False");
  t.Field("Wochentag_So", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_nr", AllowDups, {"Nummer"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per skill (qualification).
TableDef tbl_stamm_skill() {
  using namespace dsl;
  TableBuilder t("tbl_stamm_skill");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(15)).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Val1", Double).Default("0");
  t.Field("Priority", Double).Default("0");
  t.Field("BackColor", Word32).Default("0");
  t.Field("TextColor", Word32).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.DefaultIndex("idx_RecNo");
  t.Reference("tbl_mit_skill", "idx_skill");
  t.Reference("tbl_stamm_job_skill", "idx_skill");
  return t.Build();
}

}  // namespace kalvex::schema::tables
