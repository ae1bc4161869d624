/*
 * Loads a shift plan in two stages: the header row first, then the week rows that form its
 * rotation. A look-up by Nummer finds the RecNo and then takes the same path. References to wage
 * types, accounts, holiday levels and day rules are translated while the plan is filled, whereas a
 * week row read on its own keeps its RecNos. The plan and week readers open queries of their own
 * and write to the target only once a row is found, so a false result leaves the target as it was.
 */
#include "model/roster/schichtplan_io.h"

#include <string>

#include "model/lookups/lohnart_io.h"
#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "model/access/reader_helpers.h"
#include "model/master/stamm_tables.h"
#include "model/master/tagesregeln_io.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// The column holds the RecNo of an account, the plan its number in eight bits, so only 0 to 255
// pass the cast unchanged.
std::uint8_t KontoNummer(const db::Query& q, const std::string& column) {
  return static_cast<std::uint8_t>(GetZeitkontoNummerByRecNo(q.AsInt(column)));
}

std::string LohnartNummer(const db::Query& q, const std::string& column) {
  return GetLohnartNummerByRecNo(q.AsInt(column));
}

// The header fields, in the order the columns are read.
void ReadHeader(const db::Query& q, TSchichtPlan& p) {
  p.Nummer = q.AsInt("Nummer");
  p.Bezeichnung = ReadText(q, "Bezeichnung", 255);
  p.Kommentar = ReadText(q, "Kommentar", 255);
  p.Priority = static_cast<std::int16_t>(q.AsInt("Priority"));
  p.MayAutoChange = q.AsBool("MayAutoChange");
  p.ArbTage = static_cast<std::uint8_t>(q.AsInt("ArbTage"));
  p.Arbeitsstunden = ReadHoursAsMinutes(q, "Arbeitsstunden");
  p.TarifTage = static_cast<std::uint8_t>(q.AsInt("TarifTage"));
  p.Tarifstunden = ReadHoursAsMinutes(q, "Tarifstunden");
  ReadTimeOfDay(q, "BonusWert", p.BonusWert);
  p.BonusSchwelle = ReadHoursAsMinutes(q, "BonusSchwelle");
  p.BonusKto = KontoNummer(q, "BonusKto");
  p.SollDiffWert = ReadHoursAsMinutes(q, "SollDiffWert");
  p.SollDiffKto = KontoNummer(q, "SollDiffKto");
  p.ArbFeier = q.AsBool("ArbFeier");
  p.ArbFeierBisStufe = GetFeiertagsstufeNummerByRecNo(q.AsInt("ArbFeierBisStufe"));
  p.UseWochUeb = q.AsBool("UseWochUeb");
  // The levels run from 1 to 6 in both the column names and the array: i = 3 reads Ueb3LA, Ueb3Lim
  // and Ueb3Kto into UebStufe[3].
  for (int i = 1; i <= 6; ++i) {
    const std::string n = std::to_string(i);
    tWochenregeln_UebStdStufe& stufe = p.UebStufe[i];
    stufe.LA = LohnartNummer(q, "Ueb" + n + "LA");
    stufe.Lim = ReadHoursAsMinutes(q, "Ueb" + n + "Lim");
    stufe.Kto = KontoNummer(q, "Ueb" + n + "Kto");
  }
  p.UseAutoShifter = q.AsBool("UseAutoShifter");
  p.AutoShifterValue = static_cast<std::int16_t>(ReadHoursAsMinutes(q, "AutoShifterValue"));
  p.AutoShifterOnFree = q.AsBool("AutoShifterOnFree");
  p.lfzUrlLA = LohnartNummer(q, "lfzUrlLA");
  p.lfzKrLA = LohnartNummer(q, "lfzKrLA");
  p.lfzFeLA = LohnartNummer(q, "lfzFeLA");
  p.LfzUrlStd = ReadHoursAsMinutes(q, "LfzUrlStd");
  p.LfzKrStd = ReadHoursAsMinutes(q, "LfzKrStd");
  p.LfzFeStd = ReadHoursAsMinutes(q, "LfzFeStd");
  p.AllowBefore = q.AsBool("AllowBefore");
  p.AllowAfter = q.AsBool("AllowAfter");
  p.GuessEmpty = q.AsBool("GuessEmpty");
}

}  // namespace

std::int32_t GetSchichtplanRecNoByNummer(std::int32_t nummer) {
  if (nummer <= 0) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_schichtplan");
  q.Add(" WHERE Nummer = :Nummer");
  // Should several plans share a Nummer, this order decides which one answers, whatever order the
  // server returns the rows in.
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  OpenMasterRowsByKey(q, "Nummer");
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetSchichtplanNummerByRecNo(std::int32_t recNo) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_schichtplan");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterRowsByKey(q, "RecNo");
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

bool ReadSchichtplan(TSchichtPlanAusw& plan, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_schichtplan");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterRowsByKey(q, "RecNo");
  if (q.IsEmpty()) return false;
  // Clearing waits until a row is known to exist. It resets the 52 weeks as well, which ReadHeader
  // does not touch, so a reused plan keeps no old rotation.
  plan.Clear();
  ReadHeader(q, plan);
  return true;
}

bool ReadSchichtplanAusw(TSchichtPlanAusw& plan, std::int32_t recNo) {
  if (recNo == 0 || !ReadSchichtplan(plan, recNo)) return false;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo FROM tbl_sp_woche");
  q.Add(" WHERE SPID = :SPID");
  // The stored order of the weeks is their number; the server keeps no
  // order of its own.
  q.Add(" ORDER BY WocheNr NULLS LAST, RecNo");
  q.ParamByName("SPID") = recNo;
  OpenMasterRowsByKey(q, "SPID");
  // n counts rows, not WocheNr: rows numbered 2, 5 and 9 fill weeks 1, 2 and 3. It moves on before
  // the row is read, so if the second row fails, the third still lands in week 3. Stopping at 52
  // keeps the index within Woche.
  int n = 0;
  for (; !q.Eof() && n < 52; q.Next()) {
    tSPlanWoche& week = plan.Woche[++n];
    tSchichtwoche row;
    if (!ReadSchichtwoche(row, q.AsInt("RecNo"))) continue;  // the week stays empty and keeps its number
    // Tag starts with Sunday at 0 while the row's fields start with Monday, so the pairs must stay
    // matched by weekday. The RecNos become day-rule numbers here, and IsEmpty tests those
    // numbers.
    week.Tag[0] = GetTagesregelnNummerByRecNo(row.Sonntag);
    week.Tag[1] = GetTagesregelnNummerByRecNo(row.Montag);
    week.Tag[2] = GetTagesregelnNummerByRecNo(row.Dienstag);
    week.Tag[3] = GetTagesregelnNummerByRecNo(row.Mittwoch);
    week.Tag[4] = GetTagesregelnNummerByRecNo(row.Donnerstag);
    week.Tag[5] = GetTagesregelnNummerByRecNo(row.Freitag);
    week.Tag[6] = GetTagesregelnNummerByRecNo(row.Samstag);
  }
  // Also true without week rows: the plan then has its header and CountWochen gives 0.
  return true;
}

bool ReadSchichtplanByNummer(TSchichtPlanAusw& plan, std::int32_t nummer) {
  if (nummer <= 0) return false;
  const std::int32_t recNo = GetSchichtplanRecNoByNummer(nummer);
  return recNo != 0 && ReadSchichtplanAusw(plan, recNo);
}

bool ReadSchichtwoche(tSchichtwoche& woche, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_sp_woche");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterRowsByKey(q, "RecNo");
  if (q.IsEmpty()) return false;
  woche.Clear();
  woche.SPID = q.AsInt("SPID");
  woche.WocheNr = q.AsInt("WocheNr");
  woche.Montag = q.AsInt("Montag");
  woche.Dienstag = q.AsInt("Dienstag");
  woche.Mittwoch = q.AsInt("Mittwoch");
  woche.Donnerstag = q.AsInt("Donnerstag");
  woche.Freitag = q.AsInt("Freitag");
  woche.Samstag = q.AsInt("Samstag");
  woche.Sonntag = q.AsInt("Sonntag");
  return true;
}

bool ReadDienstplan(TDienstplan&, std::int32_t, std::uint8_t, std::uint16_t) { return false; }

}  // namespace kalvex
