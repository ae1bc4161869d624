// Working-time rules: break and time profiles with their entries, day rules,
// week rules, shift plans with their weeks and simple time models with their
// seven days: tables of the part "PZE".
#include "schema/tables/area_tables.h"
#include "schema/table_builder.h"

namespace kalvex::schema::tables {

// One row per entry of a break profile.
TableDef tbl_pausprof_entry() {
  using namespace dsl;
  // The local builder collects fields, indexes and references in the order of the calls, and
  // Build() hands the result back as a TableDef. The function keeps no state between calls, so
  // each call describes the table afresh.
  TableBuilder t("tbl_pausprof_entry");
  t.Field("RecNo", AutoInc);
  t.Field("ProfID", Word32);
  t.Field("Bezeichnung", ShortString(50));
  t.Field("pTyp", Byte);
  t.Field("zTyp", Byte);
  // This is only a yes/no switch. The number with the similar name is Schwelle, a Double further
  // down, and nothing in the definition forces the two to be filled together.
  t.Field("AbSchwelle", Boolean);
  t.Field("Von", Time);
  t.Field("Bis", Time);
  t.Field("Ab", Double);
  t.Field("Maximal", Double);
  t.Field("Dauer", Double);
  t.Field("Schwelle", Double);
  t.Field("MinLaenge", Double);
  // This is the one Boolean of the entry that declares a default. The others declare neither a
  // default nor Required, so code that reads them has to allow for null as well as True and False.
  t.Field("Folgetag", Boolean).Default("False");
  t.Field("Normal", Boolean);
  t.Field("Feiertags", Boolean);
  t.Field("Exklusiv", Boolean);
  t.Field("Lohnart", Word32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  // Duplicates must be allowed because one profile owns many entries: three breaks of profile 7
  // are three rows with ProfID 7. The definition of tbl_pausprofil refers to this index by its
  // name, so a rename has to be made in both places.
  t.Index("idx_profid", AllowDups, {"ProfID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per break profile.
TableDef tbl_pausprofil() {
  using namespace dsl;
  TableBuilder t("tbl_pausprofil");
  t.Field("RecNo", AutoInc);
  // Nummer is text of up to 10 characters and has no unique index, while ProfID in the entries is
  // a Word32. The number shown to users is therefore not what ties entries to their profile.
  t.Field("Nummer", ShortString(10));
  t.Field("Bezeichnung", ShortString(50));
  t.Field("Kommentar", ShortString(80));
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // The parent names the child table and the child's index on the linking column, not the column
  // itself. Both are plain strings, so the C++ compiler does not notice when one of them no longer
  // matches.
  t.Reference("tbl_pausprof_entry", "idx_profid");
  return t.Build();
}

// One row per shift plan (50 fields).
TableDef tbl_schichtplan() {
  using namespace dsl;
  TableBuilder t("tbl_schichtplan");
  t.Field("RecNo", AutoInc);
  // Required keeps the number from being null but does not make it unique. The only unique index
  // of this table is on RecNo, so two plans may carry the same Nummer.
  t.Field("Nummer", Word32).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80)).Default("");
  t.Field("Priority", Int32).Default("0");
  t.Field("MayAutoChange", Boolean).Default("False");
  // Days are a Double here, so a plan can hold a value such as 4.5. The week rule in
  // tbl_wochprofil stores the field of the same name as a Byte, which takes whole numbers from 0
  // to 255 only, so copying from here to there can lose the fraction.
  t.Field("ArbTage", Double).Default("0");
  t.Field("Arbeitsstunden", Double).Default("0");
  t.Field("Tariftage", Double).Default("0");
  t.Field("Tarifstunden", Double).Default("0");
  // Unlike BonusSchwelle and BonusKto beside it, which default to 0, this Time field has no
  // default and can stay null in a new plan.
  t.Field("BonusWert", Time);
  t.Field("BonusSchwelle", Double).Default("0");
  t.Field("BonusKto", Word32).Default("0");
  t.Field("SollDiffWert", Double).Default("0");
  t.Field("SollDiffKto", Word32).Default("0");
  t.Field("ArbFeier", Boolean).Default("False");
  t.Field("ArbFeierBisStufe", Word32).Default("0");
  t.Field("UseWochUeb", Boolean).Default("False");
  // From here on, the same three fields, Lim, Kto and LA, repeat for the numbers 1 to 6, which
  // makes 18 columns. All of them default to 0, so an unused step reads as 0 rather than null. A
  // seventh step would need new columns here, and in tbl_wochprofil too if both are to stay alike.
  t.Field("Ueb1Lim", Double).Default("0");
  t.Field("Ueb1Kto", Word32).Default("0");
  t.Field("Ueb1LA", Word32).Default("0");
  t.Field("Ueb2Lim", Double).Default("0");
  t.Field("Ueb2Kto", Word32).Default("0");
  t.Field("Ueb2LA", Word32).Default("0");
  t.Field("Ueb3Lim", Double).Default("0");
  t.Field("Ueb3Kto", Word32).Default("0");
  t.Field("Ueb3LA", Word32).Default("0");
  t.Field("Ueb4Lim", Double).Default("0");
  t.Field("Ueb4Kto", Word32).Default("0");
  t.Field("Ueb4LA", Word32).Default("0");
  t.Field("Ueb5Lim", Double).Default("0");
  t.Field("Ueb5Kto", Word32).Default("0");
  t.Field("Ueb5LA", Word32).Default("0");
  t.Field("Ueb6Lim", Double).Default("0");
  t.Field("Ueb6Kto", Word32).Default("0");
  t.Field("Ueb6LA", Word32).Default("0");
  t.Field("UseAutoShifter", Boolean).Default("False");
  t.Field("AutoShifterValue", Double).Default("0");
  t.Field("AutoShifterOnFree", Boolean).Default("False");
  // The six Lfz fields have neither Required nor a default, in contrast to the steps above. A
  // missing value is null here and can be told apart from an entered 0.
  t.Field("LfzUrlLA", Word32);
  t.Field("LfzKrLA", Word32);
  t.Field("LfzFeLA", Word32);
  t.Field("LfzUrlStd", Double);
  t.Field("LfzKrStd", Double);
  t.Field("LfzFeStd", Double);
  t.Field("AllowBefore", Boolean);
  t.Field("AllowAfter", Boolean);
  t.Field("GuessEmpty", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // The link runs over the two-column index of tbl_sp_woche, whose first column is SPID. The
  // capitals in the name follow the spelling used there.
  t.Reference("tbl_sp_woche", "idx_SPID");
  return t.Build();
}

// One row per week of a shift plan.
TableDef tbl_sp_woche() {
  using namespace dsl;
  TableBuilder t("tbl_sp_woche");
  t.Field("RecNo", AutoInc);
  t.Field("SPID", Word32).Required();
  // WocheNr may be null although the seven day fields after it may not: a week row has to name a
  // value for each day from Montag to Sonntag before it can be stored.
  t.Field("WocheNr", Word32);
  t.Field("Montag", Word32).Required();
  t.Field("Dienstag", Word32).Required();
  t.Field("Mittwoch", Word32).Required();
  t.Field("Donnerstag", Word32).Required();
  t.Field("Freitag", Word32).Required();
  t.Field("Samstag", Word32).Required();
  t.Field("Sonntag", Word32).Required();
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  // SPID and WocheNr are unique only as a pair: plan 4 may have weeks 1 and 2, and plan 5 may have
  // a week 1 as well, but a second row with 4 and 1 is refused. SPID stands first, which keeps the
  // weeks of one plan together in the index.
  t.Index("idx_SPID", UniqueIgnoreNulls, {"SPID", "WocheNr"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per day rule.
TableDef tbl_tagprofil() {
  using namespace dsl;
  TableBuilder t("tbl_tagprofil");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32);
  t.Field("Bezeichnung", ShortString(50));
  t.Field("Kommentar", ShortString(80));
  // The three profile numbers are optional, so a day rule may leave one or more of them null. Code
  // that follows them must check for null first.
  t.Field("ZProfID", Word32);
  t.Field("PProfID", Word32);
  t.Field("BProfID", Word32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  // Day rules have a unique Nummer besides the unique RecNo, which the shift plans, week rules and
  // simple time models of this group do not have. Copying a day rule therefore needs a new Nummer.
  t.Index("idx_nummer", Unique, {"Nummer"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per week rule (67 fields).
TableDef tbl_wochprofil() {
  using namespace dsl;
  TableBuilder t("tbl_wochprofil");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80));
  t.Field("Montag", Word32).Required();
  t.Field("Dienstag", Word32).Required();
  t.Field("Mittwoch", Word32).Required();
  t.Field("Donnerstag", Word32).Required();
  t.Field("Freitag", Word32).Required();
  t.Field("Samstag", Word32).Required();
  t.Field("Sonntag", Word32).Required();
  // Many fields from here on share their names with tbl_schichtplan but not their types or
  // defaults. ArbTage and Tariftage are Byte instead of Double, and most of the others have no
  // default, so the same setting can be 0 in a plan and null in a week rule.
  t.Field("ArbTage", Byte);
  t.Field("Arbeitsstunden", Double);
  t.Field("Tariftage", Byte);
  t.Field("Tarifstunden", Double);
  t.Field("SollDiffWert", Double);
  t.Field("SollDiffKto", Word32);
  t.Field("ArbFeier", Boolean);
  t.Field("ArbFeierBisStufe", Word32);
  t.Field("UseWochUeb", Boolean);
  t.Field("UebWochLim", Double);
  // Only the six Lim fields default to 0 here, while Kto and LA stay null until they are set. A
  // new week rule thus has a limit of 0 with no account number, where a shift plan has 0 in all
  // three.
  t.Field("Ueb1Lim", Double).Default("0");
  t.Field("Ueb1Kto", Word32);
  t.Field("Ueb1LA", Word32);
  t.Field("Ueb2Lim", Double).Default("0");
  t.Field("Ueb2Kto", Word32);
  t.Field("Ueb2LA", Word32);
  t.Field("Ueb3Lim", Double).Default("0");
  t.Field("Ueb3Kto", Word32);
  t.Field("Ueb3LA", Word32);
  t.Field("Ueb4Lim", Double).Default("0");
  t.Field("Ueb4Kto", Word32);
  t.Field("Ueb4LA", Word32);
  t.Field("Ueb5Lim", Double).Default("0");
  t.Field("Ueb5Kto", Word32);
  t.Field("Ueb5LA", Word32);
  t.Field("Ueb6Lim", Double).Default("0");
  t.Field("Ueb6Kto", Word32);
  t.Field("Ueb6LA", Word32);
  t.Field("LfzUrlLA", Word32);
  t.Field("LfzKrLA", Word32);
  t.Field("LfzFeLA", Word32);
  t.Field("LfzUrlStd", Double);
  t.Field("LfzKrStd", Double);
  t.Field("LfzFeStd", Double);
  t.Field("BonusWert", Time);
  t.Field("BonusSchwelle", Double);
  t.Field("BonusKto", Word32);
  t.Field("AllowBefore", Boolean);
  t.Field("AllowAfter", Boolean);
  t.Field("WeekBased", Boolean);
  t.Field("WeekBasedKto", Word32);
  t.Field("MoveWeekend", Boolean);
  // Three numbered blocks of Kind, Day, From and To follow, none with a default. An unused block
  // is null in all four fields, not 0 or midnight.
  t.Field("WeekEnd1Kind", Byte);
  t.Field("WeekEnd1Day", Byte);
  t.Field("WeekEnd1From", Time);
  t.Field("WeekEnd1To", Time);
  t.Field("WeekEnd2Kind", Byte);
  t.Field("WeekEnd2Day", Byte);
  t.Field("WeekEnd2From", Time);
  t.Field("WeekEnd2To", Time);
  t.Field("WeekEnd3Kind", Byte);
  t.Field("WeekEnd3Day", Byte);
  t.Field("WeekEnd3From", Time);
  t.Field("WeekEnd3To", Time);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per entry of a time profile.
TableDef tbl_zeitprof_entry() {
  using namespace dsl;
  TableBuilder t("tbl_zeitprof_entry");
  t.Field("RecNo", AutoInc);
  t.Field("ProfID", Word32);
  t.Field("Bezeichnung", ShortString(50));
  t.Field("Typ", Byte);
  t.Field("Von", Time);
  t.Field("Bis", Time);
  t.Field("Dauer", Double);
  t.Field("Maximal", Double);
  t.Field("Laenge", Double);
  t.Field("Lohnart", Word32);
  t.Field("Normal", Boolean);
  t.Field("Feiertags", Boolean);
  t.Field("Exklusiv", Boolean);
  // These four times and the two flags below also exist in tbl_zeitprofil, so an entry can hold
  // its own values beside those of its profile.
  t.Field("KernVon", Time);
  t.Field("KernBis", Time);
  t.Field("RahmenVon", Time);
  t.Field("RahmenBis", Time);
  // The flag starts as False while the times above start without a value. A new entry can
  // therefore say False here and still have null in RahmenVon and RahmenBis, so readers need to
  // check both.
  t.Field("KeinRahmen", Boolean).Default("False");
  t.Field("KeinKern", Boolean).Default("False");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_profid", AllowDups, {"ProfID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

// One row per time profile.
TableDef tbl_zeitprofil() {
  using namespace dsl;
  TableBuilder t("tbl_zeitprofil");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", ShortString(10));
  t.Field("Bezeichnung", ShortString(50));
  t.Field("Kommentar", ShortString(80));
  t.Field("KernVon", Time);
  t.Field("KernBis", Time);
  t.Field("RahmenVon", Time);
  t.Field("RahmenBis", Time);
  t.Field("KeinRahmen", Boolean).Default("False");
  t.Field("KeinKern", Boolean).Default("False");
  t.Field("NachtVon", Time);
  t.Field("NachtBis", Time);
  // The twelve rounding fields form six pairs ending in B and S. Each pair defaults to one minute
  // and thirty seconds, so S starts as half of B. Change both values of a pair together to keep
  // that ratio.
  t.Field("RundKommenB", Time).Default("00:01:00");
  t.Field("RundKommenS", Time).Default("00:00:30");
  t.Field("RundGehenB", Time).Default("00:01:00");
  t.Field("RundGehenS", Time).Default("00:00:30");
  t.Field("RundUntbrB", Time).Default("00:01:00");
  t.Field("RundUntbrS", Time).Default("00:00:30");
  t.Field("RundUeberB", Time).Default("00:01:00");
  t.Field("RundUeberS", Time).Default("00:00:30");
  t.Field("RundMehrB", Time).Default("00:01:00");
  t.Field("RundMehrS", Time).Default("00:00:30");
  t.Field("RundFehlB", Time).Default("00:01:00");
  t.Field("RundFehlS", Time).Default("00:00:30");
  // All four times default to midnight and their FT flags to False, so a new profile starts with
  // Von equal to Bis. Since the default is a real time, it cannot be told apart from midnight
  // entered on purpose.
  t.Field("KappBeginVon", Time).Default("00:00:00");
  t.Field("KappBeginVonFT", Boolean).Default("False");
  t.Field("KappBeginBis", Time).Default("00:00:00");
  t.Field("KappBeginBisFT", Boolean).Default("False");
  t.Field("KappEndeVon", Time).Default("00:00:00");
  t.Field("KappEndeVonFT", Boolean).Default("False");
  t.Field("KappEndeBis", Time).Default("00:00:00");
  t.Field("KappEndeBisFT", Boolean).Default("False");
  t.Field("ShiftEqualizer", Double);
  t.Field("AllowBefore", Boolean);
  t.Field("AllowAfter", Boolean);
  t.Field("AnwSwitchMode", Byte).Default("0");
  t.Field("AnwSwitchValue", Time);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", AllowDups, {"RecNo"});
  t.DefaultIndex("idx_recno");
  t.Reference("tbl_zeitprof_entry", "idx_profid");
  return t.Build();
}

// One row per simple time model; the trigger MakeZMDays gives each new model its seven day rows.
TableDef tbl_zmsimple() {
  using namespace dsl;
  TableBuilder t("tbl_zmsimple");
  t.Field("RecNo", AutoInc);
  t.Field("Nummer", Word32).Required();
  t.Field("Bezeichnung", ShortString(50)).Required();
  t.Field("Kommentar", ShortString(80));
  // The day fields are optional here, whereas tbl_sp_woche and tbl_wochprofil require all seven. A
  // model can be stored with some days still null.
  t.Field("Montag", Word32);
  t.Field("Dienstag", Word32);
  t.Field("Mittwoch", Word32);
  t.Field("Donnerstag", Word32);
  t.Field("Freitag", Word32);
  t.Field("Samstag", Word32);
  t.Field("Sonntag", Word32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.DefaultIndex("idx_recno");
  // Despite its name, idx_nummer of the child table is keyed on ModID, not on a Nummer. This is
  // also the only reference in these tables that adds DeleteWithoutNullKeySkip, so keep the call
  // when you adapt the line to match the others.
  t.Reference("tbl_zmsimple_entry", "idx_nummer").DeleteWithoutNullKeySkip();
  return t.Build();
}

// One row per day of a simple time model (59 fields).
TableDef tbl_zmsimple_entry() {
  using namespace dsl;
  TableBuilder t("tbl_zmsimple_entry");
  t.Field("RecNo", AutoInc);
  t.Field("ModID", Word32);
  // ModDay tells the seven rows of a model apart, because they all share one ModID.
  t.Field("ModDay", Byte);
  t.Field("RahmenVon", Time).Default("00:00:00");
  t.Field("RahmenBis", Time).Default("00:00:00");
  t.Field("KernVon", Time).Default("00:00:00");
  t.Field("KernBis", Time).Default("00:00:00");
  t.Field("KeinRahmen", Boolean).Default("False");
  t.Field("KeinKern", Boolean).Default("False");
  t.Field("Soll", Double).Default("0");
  t.Field("GrundLA", Word32);
  t.Field("GrundLimMode", Int32).Default("0");
  // Basis and threshold are plain numbers here, not times as in tbl_zeitprofil, and both start at
  // 1. The threshold therefore equals the basis by default, whereas it is half of it there.
  t.Field("RundBasis", Double).Default("1");
  t.Field("RundSchwelle", Double).Default("1");
  // The default window runs from 22:00 to 06:00 and so crosses midnight, eight hours in all. Von
  // is later than Bis, so a simple test for Von <= time < Bis would match nothing; code has to
  // treat the window as 22:00 to 24:00 plus 00:00 to 06:00.
  t.Field("NachtVon", Time).Default("22:00:00");
  t.Field("NachtBis", Time).Default("06:00:00");
  t.Field("NachtLA", Word32);
  t.Field("NachtKto", Word32);
  t.Field("NachtMorgens", Boolean).Default("False");
  // Each row has room for exactly three breaks of seven fields each, without defaults, so an
  // unused break is all null. Break profiles have no such limit, since they keep each break as a
  // row of its own.
  t.Field("Pause1Von", Time);
  t.Field("Pause1Bis", Time);
  t.Field("Pause1Len", Double);
  t.Field("Pause1ML", Boolean);
  t.Field("Pause1Immer", Boolean);
  t.Field("Pause1Schwelle", Double);
  t.Field("Pause1GrSchwelle", Boolean);
  t.Field("Pause2Von", Time);
  t.Field("Pause2Bis", Time);
  t.Field("Pause2Len", Double);
  t.Field("Pause2ML", Boolean);
  t.Field("Pause2Immer", Boolean);
  t.Field("Pause2Schwelle", Double);
  t.Field("Pause2GrSchwelle", Boolean);
  t.Field("Pause3Von", Time);
  t.Field("Pause3Bis", Time);
  t.Field("Pause3Len", Double);
  t.Field("Pause3ML", Boolean);
  t.Field("Pause3Immer", Boolean);
  t.Field("Pause3Schwelle", Double);
  t.Field("Pause3GrSchwelle", Boolean);
  t.Field("Mehr1Von", Time);
  t.Field("Mehr1Bis", Time);
  t.Field("Mehr1Limit", Double);
  t.Field("Mehr1LA", Word32);
  t.Field("Mehr1Kto", Word32);
  t.Field("Mehr2Von", Time);
  t.Field("Mehr2Bis", Time);
  // In this block LA comes before Limit, while blocks 1 and 3 have Limit first. Address these
  // fields by name and not by an offset from the start of the block.
  t.Field("Mehr2LA", Word32);
  t.Field("Mehr2Limit", Double);
  t.Field("Mehr2Kto", Word32);
  t.Field("Mehr3Von", Time);
  t.Field("Mehr3Bis", Time);
  t.Field("Mehr3Limit", Double);
  t.Field("Mehr3LA", Word32);
  t.Field("Mehr3Kto", Word32);
  t.Field("FeierLA", Word32);
  t.Field("FeierKto", Word32);
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  // The index covers ModID alone and allows duplicates, as the seven days of a model need. It
  // neither sorts the days nor checks that a day occurs once, so readers should go by ModDay and
  // not by the order of the rows.
  t.Index("idx_nummer", AllowDups, {"ModID"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

}  // namespace kalvex::schema::tables
