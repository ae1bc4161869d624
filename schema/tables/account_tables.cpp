// Valuation profiles with their value lines, profile assignments, the
// employees' time accounts, vacation accounts and day counters, and the
// period closes with the accounts as they stood: tables of the part "PZE".
#include "schema/tables/area_tables.h"
#include "schema/table_builder.h"

namespace kalvex::schema::tables {

// One value line of a valuation profile.
TableDef tbl_bewprof_entry() {
  using namespace dsl;
  TableBuilder t("tbl_bewprof_entry");
  t.Field("RecNo", AutoInc);
  t.Field("ProfID", Word32);
  t.Field("Bezeichnung", ShortString(50));
  // Typ is the one field a writer must supply. The rest may stay null, ProfID included, so the
  // schema itself does not force a value line to belong to a profile.
  t.Field("Typ", Byte).Required();
  t.Field("Von", Time);
  t.Field("Bis", Time);
  t.Field("Ab", Double);
  t.Field("Maximal", Double);
  t.Field("Laenge", Double);
  t.Field("Folgetag", Boolean);
  t.Field("Normal", Boolean);
  t.Field("Feiertags", Boolean);
  t.Field("FStufe", Word32);
  t.Field("Schwelle", Double);
  t.Field("AbSchwelle", Boolean);
  t.Field("BisSchwelle", Boolean);
  t.Field("Gen", Boolean);
  t.Field("Lohnart", Word32);
  t.Field("Konto", Word32);
  t.Field("WennVollKto", Word32);
  t.Field("UseWennVoll", Boolean);
  // UseWeek and the seven day flags have no defaults, so each can be True, False or null. Readers
  // have to decide what null means before they test a day.
  t.Field("UseWeek", Boolean);
  t.Field("WeekMo", Boolean);
  t.Field("WeekDi", Boolean);
  t.Field("WeekMi", Boolean);
  t.Field("WeekDo", Boolean);
  t.Field("WeekFr", Boolean);
  t.Field("WeekSa", Boolean);
  t.Field("WeekSo", Boolean);
  t.Field("Exklusiv", Boolean);
  // A line stored without a factor gets 0, not 1, so code that wants a neutral factor must write
  // it.
  t.Field("Faktor", Double).Default("0");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  // This index name is also used outside this builder: tbl_bewprofil refers to it in its Reference
  // call. Renaming it here alone would leave that call pointing at an index that does not exist.
  t.Index("idx_ProfID", AllowDups, {"ProfID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One valuation profile.
TableDef tbl_bewprofil() {
  using namespace dsl;
  TableBuilder t("tbl_bewprofil");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(10));
  t.Field("Bezeichnung", ShortString(50));
  t.Field("Kommentar", ShortString(80));
  // The five counters are flat columns without defaults, so an unused one is null and not 0. A
  // sixth would need a new field here.
  t.Field("CntToInc1", Word32);
  t.Field("CntToInc2", Word32);
  t.Field("CntToInc3", Word32);
  t.Field("CntToInc4", Word32);
  t.Field("CntToInc5", Word32);
  // The Lfz fields form three pairs, matched by the middle of the name: LfzUrlLA belongs with
  // LfzUrlStd, LfzKrLA with LfzKrStd and LfzFeLA with LfzFeStd.
  t.Field("LfzUrlLA", Word32);
  t.Field("LfzKrLA", Word32);
  t.Field("LfzFeLA", Word32);
  t.Field("LfzUrlStd", Double);
  t.Field("LfzKrStd", Double);
  t.Field("LfzFeStd", Double);
  t.Field("AutoAusKto", Word32);
  t.Field("UseAutoKto", Boolean);
  t.Field("AutoKto", Word32);
  t.Field("AutoKtoStd", Double);
  t.Field("AutoKtoLA", Word32);
  t.Field("MehrFilter", Double);
  t.Field("MehrFilterAb", Boolean);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", AllowDups, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // The dependent table and its index are given as plain strings, which the compiler cannot check.
  // They must match the names in tbl_bewprof_entry, where idx_ProfID lies on the field ProfID.
  t.Reference("tbl_bewprof_entry", "idx_ProfID");
  return t.Build();
}

// One period close of an employee.
TableDef tbl_mar() {
  using namespace dsl;
  TableBuilder t("tbl_mar");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32);
  // The number is kept as text of up to 15 characters, so leading zeros survive: 0042 does not
  // become 42. Sorting follows text order, in which 10 comes before 9.
  t.Field("PNr", ShortString(15));
  t.Field("Von", Date);
  t.Field("Bis", Date);
  t.Field("Gesamt", Double);
  t.Field("Pausen", Double);
  t.Field("Ist", Double);
  t.Field("Soll", Double);
  t.Field("Diff", Double);
  t.Field("KtoSum", Double);
  t.Field("UebFehl", Double);
  t.Field("Nacht", Double);
  t.Field("AbUser", Word32);
  t.Field("AbDate", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_Von", AllowDups, {"Von"});
  t.Index("idx_Bis", AllowDups, {"Bis"});
  // The same range cannot be closed twice for an employee: a second row for MitID 12 from the 1st
  // to the 31st is refused. Only exact repeats are caught, so a close from the 15th to the 31st of
  // that month would still be accepted.
  t.Index("idx_MVB", Unique, {"MitID", "Von", "Bis"});
  // The default index is the end date here, where the other tables of this source use the record
  // number. It allows duplicates, so closes with the same Bis have no order among themselves that
  // code could rely on.
  t.DefaultIndex("idx_Bis");
  // The three dependent tables hold the accounts and counters of a close. Each declares an index
  // named idx_AbID on its field AbID, and these calls depend on that shared name.
  t.Reference("tbl_mar_zkto", "idx_AbID");
  t.Reference("tbl_mar_ukto", "idx_AbID");
  t.Reference("tbl_mar_dcnt", "idx_AbID");
  return t.Build();
}

// One day counter of a period close.
TableDef tbl_mar_dcnt() {
  using namespace dsl;
  TableBuilder t("tbl_mar_dcnt");
  t.Field("RecNo", AutoInc);
  // The number is a Byte, as in tbl_mit_dcnt, so counters stop at 255, while the account tables
  // use Word32 for theirs. Widening it in one of the two counter tables requires the same in the
  // other.
  t.Field("Nummer", Byte).Required();
  t.Field("MitID", Word32);
  t.Field("AbID", Word32);
  t.Field("Aktiv", Boolean);
  t.Field("Saldo", Double);
  t.Field("SaldoDat", DateTime);
  t.Field("Vortrag", Double);
  t.Field("VorDat", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // The number cannot be unique here, because a counter comes back with each close: counter 1 of
  // an employee with twelve closes can have twelve rows, told apart by AbID.
  t.Index("idx_Nummer", AllowDups, {"Nummer"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_AbID", AllowDups, {"AbID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One vacation account of a period close.
TableDef tbl_mar_ukto() {
  using namespace dsl;
  TableBuilder t("tbl_mar_ukto");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32).Required();
  t.Field("MitID", Word32);
  t.Field("AbID", Word32);
  t.Field("Aktiv", Boolean);
  t.Field("Saldo", Double).Default("0");
  t.Field("BFSaldo", Double).Default("0");
  t.Field("SaldoDat", DateTime);
  // From here to VerfallenDat the fields have no defaults, although tbl_mit_ukto gives 0 or False
  // to Anspruch, VerfallJN, Verfallen and VerfallenMenge. Code that writes a close should copy
  // these values explicitly, or they end up null.
  t.Field("Anspruch", Double);
  t.Field("VerfallJN", Boolean);
  t.Field("VerfallDat", DateTime);
  t.Field("Verfallen", Boolean);
  t.Field("VerfallenMenge", Double);
  t.Field("VerfallenDat", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  t.Index("idx_Nummer", AllowDups, {"Nummer"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_AbID", AllowDups, {"AbID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One time account of a period close, with the account's limits and carry-over rules as they stood.
TableDef tbl_mar_zkto() {
  using namespace dsl;
  TableBuilder t("tbl_mar_zkto");
  t.Field("RECNO", AutoInc);
  t.Field("MitID", Word32).Required();
  // AbID ties the account to its close and may be null, while MitID and Nummer are Required. A row
  // without it is not found by a search for its close through idx_AbID.
  t.Field("AbID", Word32);
  t.Field("Nummer", Word32).Required();
  t.Field("InUse", Boolean);
  t.Field("Saldo", Double);
  t.Field("SaldoDat", DateTime);
  t.Field("VorfilterArt", Byte);
  t.Field("Vorfilter", Double);
  t.Field("TagAnteil", Double);
  t.Field("ZuLimit", Double);
  t.Field("ZuSumme", Double);
  t.Field("EntLimit", Double);
  t.Field("EntSumme", Double);
  t.Field("Umspeichern", Boolean);
  t.Field("Umsp_Kto", Word32);
  t.Field("Umsp_Fak", Double);
  t.Field("VorMind_Off", Boolean);
  t.Field("LimOSollDiff", Boolean);
  // The limits come in groups with the endings _Kto, _LA, _Fak and _Komb: PerLim, VorLim and
  // GesLim, each once with O and once with U. PerLim and VorLim have an _aktiv flag for each side,
  // but the two GesLim groups share the single flag UseGesLim.
  t.Field("PerLimO_aktiv", Boolean).Default("False");
  t.Field("PerLimO", Double);
  t.Field("PerLimO_Kto", Word32);
  t.Field("PerLimO_LA", Word32);
  t.Field("PerLimO_Fak", Double);
  t.Field("PerLimO_Komb", Boolean);
  t.Field("PerLimU_aktiv", Boolean).Default("False");
  t.Field("PerLimU", Double);
  t.Field("PerLimU_Kto", Word32);
  t.Field("PerLimU_LA", Word32);
  t.Field("PerLimU_Fak", Double);
  t.Field("PerLimU_Komb", Boolean);
  // VorVortrag exists only in the close, not in tbl_mit_zkto, so it cannot be filled by copying
  // the field of the same name from the live account.
  t.Field("VorVortrag", Double);
  t.Field("Vortrag", Double);
  t.Field("VortragDat", DateTime);
  t.Field("VorLimO_aktiv", Boolean).Default("False");
  t.Field("VorLimO", Double);
  t.Field("VorLimO_Kto", Word32);
  t.Field("VorLimO_LA", Word32);
  t.Field("VorLimO_Fak", Double);
  t.Field("VorLimO_Komb", Boolean);
  t.Field("VorLimU_aktiv", Boolean).Default("False");
  t.Field("VorLimU", Double);
  t.Field("VorLimU_Kto", Word32);
  t.Field("VorLimU_LA", Word32);
  t.Field("VorLimU_Fak", Double);
  t.Field("VorLimU_Komb", Boolean);
  // No default is set here, unlike in tbl_mit_zkto, so the flag is null when a close is written
  // without it.
  t.Field("UseGesLim", Boolean);
  t.Field("GesLimO", Double);
  t.Field("GesLimO_Kto", Word32);
  t.Field("GesLimO_LA", Word32);
  t.Field("GesLimO_Fak", Double);
  t.Field("GesLimO_Komb", Boolean);
  t.Field("GesLimU", Double);
  t.Field("GesLimU_Kto", Word32);
  t.Field("GesLimU_LA", Word32);
  t.Field("GesLimU_Fak", Double);
  t.Field("GesLimU_Komb", Boolean);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RECNO"});
  t.Index("idx_Nummer", AllowDups, {"Nummer"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_AbID", AllowDups, {"AbID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One day counter of an employee.
TableDef tbl_mit_dcnt() {
  using namespace dsl;
  TableBuilder t("tbl_mit_dcnt");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Byte).Required();
  t.Field("MitID", Word32);
  t.Field("Aktiv", Boolean);
  t.Field("Saldo", Double);
  t.Field("SaldoDat", DateTime);
  t.Field("Vortrag", Double);
  t.Field("VorDat", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // An employee has each counter once: MitID 12 can hold the numbers 1 and 2, but not 1 twice.
  // Code that sets up counters must therefore update an existing row and not insert a second one.
  t.Index("idx_IDKNr", Unique, {"MitID", "Nummer"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One profile assignment of an employee.
TableDef tbl_mit_profile() {
  using namespace dsl;
  TableBuilder t("tbl_mit_profile");
  t.Field("RecNo", AutoInc);
  t.Field("MitID", Word32);
  t.Field("Profil_ID", Word32);
  t.Field("Profil_Art", Word32);
  t.Field("Von", Date);
  t.Field("Bis", Date);
  t.Field("Startwoche", Int32);
  t.Field("DisKto1", Word32);
  t.Field("DisKto2", Word32);
  t.Field("DisKto3", Word32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  // The index refuses only an exact repeat of employee, range and profile. The same profile from
  // the 1st to the 31st and again from the 10th to the 20th passes, so overlaps must be caught by
  // the code that writes the assignments.
  t.Index("idx_zeiten", Unique, {"MitID", "Von", "Bis", "Profil_ID"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One vacation account of an employee.
TableDef tbl_mit_ukto() {
  using namespace dsl;
  TableBuilder t("tbl_mit_ukto");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32).Required();
  t.Field("MitID", Word32);
  t.Field("Aktiv", Boolean).Default("False");
  t.Field("Saldo", Double).Default("0");
  t.Field("BFSaldo", Double).Default("0");
  t.Field("SaldoDat", DateTime);
  t.Field("Anspruch", Double).Default("0");
  // The three AnsprCycle fields exist only in the live account and are not carried into
  // tbl_mar_ukto. AnsprCycleLast has no default, so it is null until a first time is stored.
  t.Field("AnsprCycle", Boolean).Default("False");
  t.Field("AnsprCycleMode", Int32).Default("0");
  t.Field("AnsprCycleLast", DateTime);
  // The Verfall and Verfallen fields differ by two letters and are easily confused: VerfallDat and
  // VerfallenDat are separate columns, and only the second group has an amount, VerfallenMenge.
  t.Field("VerfallJN", Boolean).Default("False");
  t.Field("VerfallDat", DateTime);
  t.Field("Verfallen", Boolean).Default("False");
  t.Field("VerfallenMenge", Double).Default("0");
  t.Field("VerfallenDat", DateTime);
  t.Field("Vortrag", Double).Default("0");
  t.Field("VorDat", DateTime);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RecNo"});
  // Each vacation account number occurs once per employee. In tbl_mar_ukto the same pair may
  // repeat, since every close can hold its own copy.
  t.Index("idx_IDKNr", Unique, {"MitID", "Nummer"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_KtoID", AllowDups, {"Nummer"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

// One time account of an employee, with its limits per period, for the carry-over and overall, each
// upper and lower, and the rules for pre-filtering and transfer.
TableDef tbl_mit_zkto() {
  using namespace dsl;
  TableBuilder t("tbl_mit_zkto");
  t.Field("RECNO", AutoInc);
  t.Field("MitID", Word32).Required();
  // Nummer identifies the account within one employee, not across the table: account 3 exists
  // separately for each employee who has it, so a lookup needs MitID as well.
  t.Field("Nummer", Word32).Required();
  t.Field("InUse", Boolean);
  t.Field("Saldo", Double);
  t.Field("SaldoDat", DateTime);
  t.Field("VorfilterArt", Byte);
  t.Field("Vorfilter", Double);
  t.Field("TagAnteil", Double);
  t.Field("ZuLimit", Double);
  t.Field("ZuSumme", Double);
  t.Field("EntLimit", Double);
  t.Field("EntSumme", Double);
  t.Field("Umspeichern", Boolean);
  t.Field("Umsp_Kto", Word32);
  t.Field("Umsp_Fak", Double);
  t.Field("VorMind_Off", Boolean);
  t.Field("LimOSollDiff", Boolean);
  // The two PerLim and the two VorLim switches and UseGesLim start at False, but the limit values
  // have no default. A limit that was never set is null, so code that turns on a switch should
  // store the value too.
  t.Field("PerLimO_aktiv", Boolean).Default("False");
  t.Field("PerLimO", Double);
  t.Field("PerLimO_Kto", Word32);
  t.Field("PerLimO_LA", Word32);
  t.Field("PerLimO_Fak", Double);
  t.Field("PerLimO_Komb", Boolean);
  t.Field("PerLimU_aktiv", Boolean).Default("False");
  t.Field("PerLimU", Double);
  t.Field("PerLimU_Kto", Word32);
  t.Field("PerLimU_LA", Word32);
  t.Field("PerLimU_Fak", Double);
  t.Field("PerLimU_Komb", Boolean);
  t.Field("Vortrag", Double);
  t.Field("VortragDat", DateTime);
  t.Field("VorLimO_aktiv", Boolean).Default("False");
  t.Field("VorLimO", Double);
  t.Field("VorLimO_Kto", Word32);
  t.Field("VorLimO_LA", Word32);
  t.Field("VorLimO_Fak", Double);
  t.Field("VorLimO_Komb", Boolean);
  t.Field("VorLimU_aktiv", Boolean).Default("False");
  t.Field("VorLimU", Double);
  t.Field("VorLimU_Kto", Word32);
  t.Field("VorLimU_LA", Word32);
  t.Field("VorLimU_Fak", Double);
  t.Field("VorLimU_Komb", Boolean);
  t.Field("UseGesLim", Boolean).Default("False");
  // GesamtDat is found only in the live account; tbl_mar_zkto has no such field, so a close does
  // not keep this time.
  t.Field("GesamtDat", DateTime);
  t.Field("GesLimO", Double);
  t.Field("GesLimO_Kto", Word32);
  t.Field("GesLimO_LA", Word32);
  t.Field("GesLimO_Fak", Double);
  t.Field("GesLimO_Komb", Boolean);
  t.Field("GesLimU", Double);
  t.Field("GesLimU_Kto", Word32);
  t.Field("GesLimU_LA", Word32);
  t.Field("GesLimU_Fak", Double);
  t.Field("GesLimU_Komb", Boolean);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_RecNo", Unique, {"RECNO"});
  // The pair of employee and number is unique, so account 3 of employee 12 can be stored once
  // only. The index starts with MitID and does not help a search by number alone, which is what
  // idx_KtoID is for.
  t.Index("idx_IDKNr", Unique, {{"MitID", IgnoreCase}, "Nummer"});
  t.Index("idx_MitID", AllowDups, {"MitID"});
  t.Index("idx_KtoID", AllowDups, {"Nummer"});
  t.DefaultIndex("idx_RecNo");
  return t.Build();
}

}  // namespace kalvex::schema::tables
