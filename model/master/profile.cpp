/*
 * Loads the header and entry rows of the time, break and valuation profiles into their records,
 * one row per call. The readers share one path: turn away an unusable RecNo, open the row through
 * OpenRow, and touch the record only once the row is known to exist. Entry columns are copied by
 * separate functions that work on a query's current row, so a caller walking through many entries
 * gets the same result as the single-row readers. Header readers do not load the entries belonging
 * to the profile.
 */
#include "model/master/profile.h"

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_prefetch.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// Opens "SELECT * FROM <table> WHERE RecNo = :RecNo" on the main database
// (during a batch from the table's rows read once); answers whether the row
// exists.
bool OpenRow(db::Query& q, const char* table, std::int32_t recNo) {
  // A table name cannot be a bound parameter, so it is joined into the text; the callers pass
  // fixed names. Only the key is bound.
  q.Add(std::string("SELECT * FROM ") + table);
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  // The parameter has to be set before this call, which opens the query, and the column named here
  // must be the one the WHERE clause compares.
  OpenMasterRowsByKey(q, "RecNo");
  return !q.IsEmpty();
}

// Fills only the two times. The next-day flags of an extended range are not covered, which is why
// ReadZeitprofil reads the capping ranges field by field.
void ReadRange(const db::Query& q, const char* from, const char* to, tObTimeRange& range) {
  ReadTimeOfDay(q, from, range.Start);
  ReadTimeOfDay(q, to, range.End);
}

// In the column pairs passed here the name ending in B is the step and the one ending in S the
// threshold: RundKommenB goes to Step, RundKommenS to Threshold.
void ReadRound(const db::Query& q, const char* step, const char* threshold, tObRound& round) {
  ReadTimeOfDay(q, step, round.Step);
  ReadTimeOfDay(q, threshold, round.Threshold);
}

}  // namespace

// Expects the query to stand on a row and does not move it. Each field of the class has its line
// here; a field added without one would keep its old value when an entry is reused for the next
// row.
void CopyZeitprofilEintrag(const db::Query& q, tZeitprofilEintrag& e) {
  e.ProfID = q.AsInt("ProfID");
  e.Bezeichnung = ReadText(q, "Bezeichnung");
  e.Typ = static_cast<std::uint8_t>(q.AsInt("Typ"));
  // Window and duration are both read whatever Typ says, so users of the entry must check Typ to
  // know which of them counts.
  ReadTimeOfDay(q, "Von", e.Von);
  ReadTimeOfDay(q, "Bis", e.Bis);
  // Hours in the table, whole minutes in the record: 1.5 becomes 90. Von and Bis are times of day
  // and stay so.
  e.Dauer = ReadHoursAsMinutes(q, "Dauer");
  e.Maximal = ReadHoursAsMinutes(q, "Maximal");
  e.Laenge = ReadHoursAsMinutes(q, "Laenge");
  e.Lohnart = q.AsInt("Lohnart");
  e.Normal = q.AsBool("Normal");
  e.Feiertags = q.AsBool("Feiertags");
  e.Exklusiv = q.AsBool("Exklusiv");
  ReadRange(q, "RahmenVon", "RahmenBis", e.Rahmen);
  ReadRange(q, "KernVon", "KernBis", e.Kern);
  e.KeinRahmen = q.AsBool("KeinRahmen");
  e.KeinKern = q.AsBool("KeinKern");
}

// Works on the current row like CopyZeitprofilEintrag. pTyp and zTyp are independent codes, the
// first for the kind of break, the second for how its time is given.
void CopyPausenprofilEintrag(const db::Query& q, tPausenprofilEintrag& e) {
  e.ProfID = q.AsInt("ProfID");
  e.Bezeichnung = ReadText(q, "Bezeichnung");
  e.pTyp = static_cast<std::uint8_t>(q.AsInt("pTyp"));
  e.zTyp = static_cast<std::uint8_t>(q.AsInt("zTyp"));
  // Only a switch, despite the similar names: Ab and Schwelle below are the amounts, in minutes.
  e.AbSchwelle = q.AsBool("AbSchwelle");
  ReadTimeOfDay(q, "Von", e.Von);
  ReadTimeOfDay(q, "Bis", e.Bis);
  e.Ab = ReadHoursAsMinutes(q, "Ab");
  e.Dauer = ReadHoursAsMinutes(q, "Dauer");
  e.Maximal = ReadHoursAsMinutes(q, "Maximal");
  e.Schwelle = ReadHoursAsMinutes(q, "Schwelle");
  e.MinLaenge = ReadHoursAsMinutes(q, "MinLaenge");
  e.Folgetag = q.AsBool("Folgetag");
  e.Lohnart = q.AsInt("Lohnart");
  e.Normal = q.AsBool("Normal");
  e.Feiertags = q.AsBool("Feiertags");
  e.Exklusiv = q.AsBool("Exklusiv");
}

// Works on the current row like the other two copy functions and likewise has a line for each
// field of its class.
void CopyBewertprofilEintrag(const db::Query& q, tBewertprofilEintrag& e) {
  e.ProfID = q.AsInt("ProfID");
  e.Bezeichnung = ReadText(q, "Bezeichnung");
  e.Typ = static_cast<std::uint8_t>(q.AsInt("Typ"));
  ReadTimeOfDay(q, "Von", e.Von);
  ReadTimeOfDay(q, "Bis", e.Bis);
  e.Ab = ReadHoursAsMinutes(q, "Ab");
  e.Maximal = ReadHoursAsMinutes(q, "Maximal");
  e.Laenge = ReadHoursAsMinutes(q, "Laenge");
  e.Folgetag = q.AsBool("Folgetag");
  e.Normal = q.AsBool("Normal");
  e.Feiertags = q.AsBool("Feiertags");
  // A RecNo taken over as stored, as are Lohnart, Konto and WennVollKto below. None of them may be
  // compared with a user-visible number before conversion.
  e.FStufe = q.AsInt("FStufe");
  e.Schwelle = ReadHoursAsMinutes(q, "Schwelle");
  e.AbSchwelle = q.AsBool("AbSchwelle");
  e.BisSchwelle = q.AsBool("BisSchwelle");
  e.Gen = q.AsBool("Gen");
  e.Lohnart = q.AsInt("Lohnart");
  e.Konto = q.AsInt("Konto");
  e.UseWennVoll = q.AsBool("UseWennVoll");
  // Read even when UseWennVoll is false, unlike the automatic account in ReadBewertprofil, so the
  // switch has to be checked before this value is used.
  e.WennVollKto = q.AsInt("WennVollKto");
  e.Exklusiv = q.AsBool("Exklusiv");
  // The seven day flags are copied regardless of this switch and may be set while it is off.
  e.UseWeek = q.AsBool("UseWeek");
  e.WeekMo = q.AsBool("WeekMo");
  e.WeekDi = q.AsBool("WeekDi");
  e.WeekMi = q.AsBool("WeekMi");
  e.WeekDo = q.AsBool("WeekDo");
  e.WeekFr = q.AsBool("WeekFr");
  e.WeekSa = q.AsBool("WeekSa");
  e.WeekSo = q.AsBool("WeekSo");
  e.Faktor = q.AsDouble("Faktor");
}

bool ReadZeitprofilEintrag(tZeitprofilEintrag& e, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  // Leaves before the copy, so a missing row cannot half-fill or clear the caller's entry.
  if (!OpenRow(q, "tbl_zeitprof_entry", recNo)) return false;
  CopyZeitprofilEintrag(q, e);
  return true;
}

bool ReadZeitprofil(tZeitprofil& p, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  if (!OpenRow(q, "tbl_zeitprofil", recNo)) return false;
  // Taken from the argument, which the WHERE clause has just matched.
  p.RecNo = recNo;
  p.Nummer = ReadText(q, "Nummer");
  p.Bezeichnung = ReadText(q, "Bezeichnung");
  p.Kommentar = ReadText(q, "Kommentar");
  ReadRange(q, "RahmenVon", "RahmenBis", p.Rahmen);
  ReadRange(q, "KernVon", "KernBis", p.Kern);
  p.KeinRahmen = q.AsBool("KeinRahmen");
  p.KeinKern = q.AsBool("KeinKern");
  ReadRange(q, "NachtVon", "NachtBis", p.Nacht);
  ReadRound(q, "RundKommenB", "RundKommenS", p.RundKommen);
  ReadRound(q, "RundGehenB", "RundGehenS", p.RundGehen);
  ReadRound(q, "RundUntbrB", "RundUntbrS", p.RundUntbr);
  ReadRound(q, "RundUeberB", "RundUeberS", p.RundUeber);
  ReadRound(q, "RundMehrB", "RundMehrS", p.RundMehr);
  ReadRound(q, "RundFehlB", "RundFehlS", p.RundFehl);
  // Each bound of a capping range has its own next-day flag, read from the column ending in FT. A
  // range from 22:00 to 02:00 with only the flag of the end set thus runs past midnight.
  ReadTimeOfDay(q, "KappBeginVon", p.KappBegin.Start);
  p.KappBegin.StartNextDay = q.AsBool("KappBeginVonFT");
  ReadTimeOfDay(q, "KappBeginBis", p.KappBegin.End);
  p.KappBegin.EndNextDay = q.AsBool("KappBeginBisFT");
  ReadTimeOfDay(q, "KappEndeVon", p.KappEnde.Start);
  p.KappEnde.StartNextDay = q.AsBool("KappEndeVonFT");
  ReadTimeOfDay(q, "KappEndeBis", p.KappEnde.End);
  p.KappEnde.EndNextDay = q.AsBool("KappEndeBisFT");
  p.ShiftEqualizer = ReadHoursAsMinutes(q, "ShiftEqualizer");
  p.AllowBefore = q.AsBool("AllowBefore");
  p.AllowAfter = q.AsBool("AllowAfter");
  p.AnwSwitchMode = static_cast<std::uint8_t>(q.AsInt("AnwSwitchMode"));
  // A time of day, not an amount in minutes like ShiftEqualizer.
  ReadTimeOfDay(q, "AnwSwitchValue", p.AnwSwitchValue);
  return true;
}

bool ReadPausenprofilEintrag(tPausenprofilEintrag& e, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  if (!OpenRow(q, "tbl_pausprof_entry", recNo)) return false;
  CopyPausenprofilEintrag(q, e);
  return true;
}

// The header carries only texts; the break rules themselves are in the entry rows.
bool ReadPausenprofil(tPausenprofil& p, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  if (!OpenRow(q, "tbl_pausprofil", recNo)) return false;
  p.Nummer = ReadText(q, "Nummer");
  p.Bezeichnung = ReadText(q, "Bezeichnung");
  p.Kommentar = ReadText(q, "Kommentar");
  return true;
}

bool ReadBewertprofilEintrag(tBewertprofilEintrag& e, std::int32_t recNo) {
  // Also turns away negative keys such as -1 without a query, where the time and break readers
  // refuse only 0.
  if (recNo <= 0) return false;
  db::Query q(ModelDatabase(nullptr));
  if (!OpenRow(q, "tbl_bewprof_entry", recNo)) return false;
  CopyBewertprofilEintrag(q, e);
  return true;
}

bool ReadBewertprofil(tBewertprofil& p, std::int32_t recNo) {
  if (recNo <= 0) return false;
  db::Query q(ModelDatabase(nullptr));
  if (!OpenRow(q, "tbl_bewprofil", recNo)) return false;
  p.RecNo = recNo;
  p.Nummer = ReadText(q, "Nummer");
  p.Bezeichnung = ReadText(q, "Bezeichnung");
  p.Kommentar = ReadText(q, "Kommentar");
  p.CntToInc1 = q.AsInt("CntToInc1");
  p.CntToInc2 = q.AsInt("CntToInc2");
  p.CntToInc3 = q.AsInt("CntToInc3");
  p.CntToInc4 = q.AsInt("CntToInc4");
  p.CntToInc5 = q.AsInt("CntToInc5");
  p.LfzUrlLA = q.AsInt("LfzUrlLA");
  p.LfzKrLA = q.AsInt("LfzKrLA");
  p.LfzFeLA = q.AsInt("LfzFeLA");
  // The names ending in Std are amounts converted to minutes, those ending in LA above are
  // wage-type RecNos.
  p.LfzUrlStd = ReadHoursAsMinutes(q, "LfzUrlStd");
  p.LfzKrStd = ReadHoursAsMinutes(q, "LfzKrStd");
  p.LfzFeStd = ReadHoursAsMinutes(q, "LfzFeStd");
  // Stands outside the switch below and is kept even when UseAutoKto is false.
  p.AutoAusKto = q.AsInt("AutoAusKto");
  p.UseAutoKto = q.AsBool("UseAutoKto");
  // The switch must be read before this test. A row with AutoKto 7 and AutoKtoStd 1.5 gives 7 and
  // 90 when it is on, but 0 and 0 when it is off.
  if (p.UseAutoKto) {
    p.AutoKto = q.AsInt("AutoKto");
    p.AutoKtoStd = ReadHoursAsMinutes(q, "AutoKtoStd");
    p.AutoKtoLA = q.AsInt("AutoKtoLA");
  } else {
    // Zeroed explicitly so that neither values left in the row nor those of a profile read earlier
    // into the same record survive a switch that is off.
    p.AutoKto = 0;
    p.AutoKtoStd = 0;
    p.AutoKtoLA = 0;
  }
  p.MehrFilter = ReadHoursAsMinutes(q, "MehrFilter");
  p.MehrFilterAb = q.AsBool("MehrFilterAb");
  return true;
}

}  // namespace kalvex
