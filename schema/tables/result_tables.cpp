// Builders of the results tables; each reads like the table's field list.
#include "schema/tables/result_tables.h"

#include "schema/table_builder.h"

namespace kalvex::schema::results {

// Copies an employee's name, department and workplace as texts beside the employee ID, so a later
// change of the master data doesn't alter rows already written. MitID is indexed with duplicates
// allowed and must not be taken as a row key; RecNo is the key.
TableDef tbl_erg_mit() {
  using namespace dsl;
  TableBuilder t("tbl_erg_mit");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32).Default("0");
  t.Field("PersNr", ShortString(15)).Default("");
  t.Field("Nachname", ShortString(50)).Default("");
  t.Field("Vorname", ShortString(50)).Default("");
  t.Field("Abteilung", ShortString(50)).Default("");
  t.Field("Arbeitsplatz", ShortString(50)).Default("");
  t.Field("Anrede", ShortString(30)).Default("");
  t.Field("Titel", ShortString(30)).Default("");
  // Filled when the row is inserted and not renewed by later updates, so it dates the copy itself.
  t.Field("GenDat", DateTime).NowAtInsert();
  t.Field("GenID", Word32).Default("0");
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_mitid", AllowDups, {"MitID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// Copies a resource's master data under its RessID. Several copies of one resource may exist,
// because only RecNo is unique, and no field records when a copy was made.
TableDef tbl_erg_ress() {
  using namespace dsl;
  TableBuilder t("tbl_erg_ress");
  t.Field("RecNo", AutoInc);
  t.Field("RessID", Word32).Default("0");
  t.Field("Nummer", ShortString(20));
  t.Field("Bezeichnung", ShortString(60)).Required().Default("");
  t.Field("Bez2", ShortString(60)).Default("");
  t.Field("Gruppe", Word32);
  t.Field("Kurz", ShortString(10)).Default("");
  t.Field("Kind", Int32).Required().Default("0");
  t.Field("Ausweis", Int64);
  t.Field("Userless", Boolean);
  // The memo and the picture below are stored in every copy: ten rows for one RessID carry the
  // picture ten times.
  t.Field("Beschreibung", BLOBMemo);
  t.Field("NeedsOperator", Boolean).Default("False");
  t.Field("Bild", BLOBGraphic);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_ressid", AllowDups, {"RessID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// Copies an order with its level, owner and position, so a result can show the order as it stood
// when it was copied. Nummer, Bezeichnung and EbeneID are Required but have defaults, so a missing
// value is stored as empty text or 0.
TableDef tbl_erg_proj() {
  using namespace dsl;
  TableBuilder t("tbl_erg_proj");
  t.Field("RecNo", AutoInc);
  t.Field("ProjID", Word32).Default("0");
  t.Field("Nummer", ShortString(30)).Required().Default("");
  t.Field("Bezeichnung", ShortString(60)).Required().Default("");
  t.Field("Bez2", ShortString(60)).Default("");
  t.Field("EbeneID", Word32).Required().Default("0");
  t.Field("OwnerID", Word32).Default("0");
  t.Field("OPos", Int32).Default("0");
  t.Field("Barcode", ShortString(20));
  t.Field("LeiterID", Word32);
  t.Field("KostenstelleID", Word32);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_projid", AllowDups, {"ProjID"});
  // Finds order numbers without regard to case, so AB-1 and ab-1 count as the same. Duplicates are
  // allowed since one order may have been copied several times.
  t.Index("idx_nummer", AllowDups, {{"Nummer", IgnoreCase}});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// Holds calculated production times, each tied to an order, an employee and a resource by ID. None
// of the three IDs is Required or has a default, so any of them can be null, for example in a row
// without a resource.
TableDef tbl_erg_bde() {
  using namespace dsl;
  TableBuilder t("tbl_erg_bde");
  t.Field("RecNo", AutoInc);
  t.Field("ProjID", Word32);
  t.Field("MitID", Word32);
  t.Field("RessID", Word32);
  t.Field("Von", DateTime);
  t.Field("Bis", DateTime);
  t.Field("VonArt", Byte).Default("0");
  t.Field("BisArt", Byte).Default("0");
  t.Field("Modus", Byte).Default("0");
  // The duration is stored, not derived on reading. Code that changes Von or Bis must write Dauer
  // too, or the row contradicts itself.
  t.Field("Dauer", Double).Default("0");
  t.Field("Provisory", Boolean).Default("False");
  t.Field("Satz_Mit", Double).Default("0");
  t.Field("Satz_Gem", Double).Default("0");
  t.Field("Faktor_Zeit", Double).Default("0");
  t.Field("Faktor_Wert", Double).Default("0");
  t.Field("Qty_Good", Double).Default("0");
  t.Field("Qty_Bad", Double).Default("0");
  t.Field("Qty_ReDo", Double).Default("0");
  t.Field("Qty_Parallel", Double).Default("0");
  t.Field("Zeit_Parallel", Double).Default("0");
  // Renewed with each write of the row, unlike GenDat in tbl_erg_mit, which keeps the time of the
  // insert.
  t.Field("CalcTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_ProjID", AllowDups, {"ProjID"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_RessID", AllowDups, {"RessID"});
  t.Index("idx_Von", AllowDups, {"Von"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// Stores a calculated attendance day, with its details in three child tables linked by DayID. The
// prefixes follow the types: h_ fields are Doubles, f_ fields are Booleans and Nr_ fields are
// integers. Keep to this when adding a field.
TableDef tbl_erg_tage() {
  using namespace dsl;
  TableBuilder t("tbl_erg_tage");
  t.Field("RecNo", AutoInc);
  t.Field("MandNr", Word32).Required();
  t.Field("MitID", Word32).Required();
  t.Field("AbtID", Word32);
  // Has no automatic time stamp here, unlike the field of the same name in tbl_erg_mit, so the
  // code that writes the day must set it.
  t.Field("GenDat", DateTime);
  t.Field("Generator", Word32);
  t.Field("Datum", Date);
  t.Field("lfNr", Int32);
  t.Field("FirstStart", Time);
  t.Field("LastStop", Time);
  // None of the h_ fields has a default. A value that wasn't written is null, not 0, and sums over
  // days must allow for that.
  t.Field("h_Gesamt", Double);
  t.Field("h_Pausen_Soll", Double);
  t.Field("h_Pausen_Ist", Double);
  t.Field("f_Pausen_MLforced", Boolean);
  t.Field("f_Pausen_override", Boolean);
  t.Field("h_Ist_Eff", Double);
  t.Field("h_Ist_Add", Double);
  t.Field("h_Soll_raw", Double);
  t.Field("h_Soll_Eff", Double);
  t.Field("h_Soll_pre", Double);
  t.Field("h_Diff", Double);
  t.Field("h_Ueber", Double);
  t.Field("h_Nacht", Double);
  t.Field("h_GGrund", Double);
  t.Field("Nr_Url1", Int32);
  t.Field("h_Url1", Double);
  t.Field("Nr_Url2", Int32);
  t.Field("h_Url2", Double);
  t.Field("f_Urlhalb1", Boolean);
  t.Field("f_Urlhalb2", Boolean);
  t.Field("Nr_Krank", Int32);
  t.Field("h_Krank", Double);
  t.Field("Nr_Feier", Int32);
  t.Field("h_Feier_lfz", Double);
  t.Field("f_Feier_Arbeit", Boolean);
  // The detail tables have a Closed field of their own. Setting it here doesn't change theirs.
  t.Field("Closed", Boolean).Default("False");
  t.Field("Nr_Fehlercode", Int32);
  t.Field("Nr_Profilart", Int32);
  t.Field("Nr_Profil", Word32);
  t.Field("Nr_TProfil", Word32);
  t.Field("Nr_Week_Soll", Int32);
  t.Field("Nr_Week_Ist", Int32);
  t.Field("f_ManSt", Boolean);
  // Some flags default to False, such as this one, while others, such as f_ManSt, have no default
  // and can be null. Check the field before treating null as impossible.
  t.Field("f_Kern_verl", Boolean).Default("False");
  t.Field("f_Rahmen_verl", Boolean).Default("False");
  t.Field("f_Genehm_Zeit", Boolean);
  t.Field("f_Genehm_Bew", Boolean);
  t.Field("Nr_Genehm_Kto", Int32);
  t.Field("Nr_AutoKto", Int32);
  t.Field("h_AutoKto", Double);
  t.Field("f_AutoAusgleich", Boolean);
  t.Field("f_CutMax", Boolean);
  t.Field("f_MinZeit_Used", Boolean);
  t.Field("f_Kurzarbeit", Boolean);
  t.Field("h_Kurzarbeit", Double);
  t.Field("f_Koll_Suppress", Boolean);
  t.Field("f_DCnt1_Inc", Boolean).Default("False");
  t.Field("f_DCnt2_Inc", Boolean).Default("False");
  t.Field("f_DCnt3_Inc", Boolean).Default("False");
  t.Field("f_DCnt4_Inc", Boolean).Default("False");
  t.Field("f_DCnt5_Inc", Boolean).Default("False");
  t.Field("f_VortragFehler", Boolean).Default("False");
  t.Field("StatusNotice", ShortString(40));
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_mit", AllowDups, {"MitID"});
  // There is no unique index over MitID and Datum, so the table accepts several rows for one
  // employee's day. Code that recalculates a day has to remove or overwrite the old row itself.
  t.Index("idx_datum", AllowDups, {"Datum"});
  t.Index("idx_abtid", AllowDups, {"AbtID"});
  t.DefaultIndex("idx_recno");
  // The three children each declare an index called idx_DayID. A new detail table needs such an
  // index and its own line here to be tied to the day.
  t.Reference("tbl_erg_tage_zkto", "idx_DayID");
  t.Reference("tbl_erg_tage_werte", "idx_DayID");
  t.Reference("tbl_erg_tage_zeiten", "idx_DayID");
  return t.Build();
}

TableDef tbl_erg_tage_werte() {
  using namespace dsl;
  TableBuilder t("tbl_erg_tage_werte");
  t.Field("RecNo", AutoInc);
  t.Field("DayID", Word32);
  t.Field("Startzeit", Time).Default("00:00:00");
  t.Field("Start_Dist", Int8).Default("0");
  t.Field("Stopzeit", Time).Default("00:00:00");
  t.Field("Stop_Dist", Int8).Default("0");
  t.Field("Stunden", Double).Default("0");
  t.Field("Faktor", Double).Default("0");
  t.Field("Wert", Double).Default("0");
  t.Field("LohnartID", Word32).Default("0");
  t.Field("ZKtoNr", Byte).Default("0");
  t.Field("Comment", ShortString(50));
  t.Field("Closed", Boolean).Default("False");
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_DayID", AllowDups, {"DayID"});
  // Sorts a day's rows by Start_Dist before the time. Time alone would put 01:00 before 23:00;
  // with distances 1 and 0, the row at 23:00 comes first.
  t.Index("idx_DayVon", AllowDups, {"DayID", "Start_Dist", "Startzeit"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// Describes a stretch of a day by its start and its stop. The nine Start_ fields are mirrored by
// nine Stop_ fields of the same types and defaults, so a change on one side belongs on the other
// too.
TableDef tbl_erg_tage_zeiten() {
  using namespace dsl;
  TableBuilder t("tbl_erg_tage_zeiten");
  t.Field("RecNo", AutoInc);
  t.Field("DayID", Word32);
  t.Field("Start_Kind", Byte).Default("0");
  t.Field("Start_Eff", Time).Default("00:00:00");
  // Midnight is the default of Start_Eff and also a real time of day. This flag, False unless set,
  // is what tells the two apart.
  t.Field("Start_Eff_Valid", Boolean).Default("False");
  // Has no default, whereas Start_Dist in tbl_erg_tage_werte falls back to 0. As idx_DayVon sorts
  // by it, the writer should set it for each row.
  t.Field("Start_Eff_Dist", Int8);
  t.Field("Start_Org", Time).Default("00:00:00");
  t.Field("Start_Mark", Byte).Default("0");
  t.Field("Start_Vio", Boolean).Default("False");
  t.Field("Start_Vio_Qty", Double).Default("0");
  t.Field("Start_Due", Time).Default("00:00:00");
  t.Field("Stop_Kind", Byte).Default("0");
  t.Field("Stop_Eff", Time).Default("00:00:00");
  t.Field("Stop_Eff_Valid", Boolean).Default("False");
  t.Field("Stop_Eff_Dist", Int8);
  t.Field("Stop_Org", Time).Default("00:00:00");
  t.Field("Stop_Mark", Byte).Default("0");
  t.Field("Stop_Vio", Boolean).Default("False");
  t.Field("Stop_Vio_Qty", Double).Default("0");
  t.Field("Stop_Due", Time).Default("00:00:00");
  t.Field("Stunden", Double).Default("0");
  t.Field("Comment", ShortString(50));
  t.Field("Closed", Boolean).Default("False");
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_DayID", AllowDups, {"DayID"});
  t.Index("idx_DayVon", AllowDups, {"DayID", "Start_Eff_Dist", "Start_Eff"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

TableDef tbl_erg_tage_zkto() {
  using namespace dsl;
  TableBuilder t("tbl_erg_tage_zkto");
  t.Field("RecNo", AutoInc);
  t.Field("DayID", Word32);
  t.Field("Zeitkonto", Word32);
  t.Field("Differenz", Double).Default("0");
  t.Field("PerDifferenz", Double).Default("0");
  t.Field("InVal", Double).Default("0");
  t.Field("OutVal", Double).Default("0");
  t.Field("NeuSaldo", Double).Default("0");
  t.Field("Filtered", Double).Default("0");
  t.Field("Vortrag", Double).Default("0");
  t.Field("Closed", Boolean).Default("False");
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_DayID", AllowDups, {"DayID"});
  // The default index is the one on DayID, which allows duplicates; the other results tables use
  // their unique RecNo index. Don't take the default index as a row key here.
  t.DefaultIndex("idx_DayID");
  return t.Build();
}

}  // namespace kalvex::schema::results
