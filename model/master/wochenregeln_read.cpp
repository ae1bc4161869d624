/*
 * Fills a week rule either from a stored week profile or from the header of a time model. Both
 * ways fetch the source row first and only then clear the rule, so RecNo 0 or a missing row leaves
 * it unchanged. The row comes from the database passed in, but the day rules, accounts and holiday
 * levels it refers to are looked up without handing that database on. The finished rule holds
 * numbers, not RecNo values.
 */
#include "model/master/wochenregeln_read.h"

#include <string>

#include "model/lookups/lohnart_io.h"
#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/master/stamm_tables.h"
#include "model/master/tagesregeln_io.h"
#include "model/lookups/wochenregeln_io.h"
#include "model/master/zeitmodell.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// Account numbers are kept in one byte here, so they must stay within 0 to 255. RecNo 0 or a
// missing account gives 0.
std::uint8_t KontoByteInColumn(const db::Query& q, const std::string& column) {
  return static_cast<std::uint8_t>(GetZeitkontoNummerByRecNo(q.AsInt(column), nullptr));
}

}  // namespace

bool ReadWochenregeln(tWochenregeln& w, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_wochprofil");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  w.Clear();
  w.Nummer = q.AsInt("Nummer");
  w.Bezeichnung = ReadText(q, "Bezeichnung");
  w.Kommentar = ReadText(q, "Kommentar");
  static const char* const kDays[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  // The columns hold RecNo values of day profiles, with Sunday at index 0; a day without a profile
  // becomes 0.
  for (int d = 0; d <= 6; ++d) w.Tagesregeln[d] = GetTagesregelnNummerByRecNo(q.AsInt(kDays[d]));
  w.UebWochLim = ReadHoursAsMinutes(q, "UebWochLim");
  w.ArbTage = static_cast<std::uint8_t>(q.AsInt("ArbTage"));
  w.Arbeitsstunden = ReadHoursAsMinutes(q, "Arbeitsstunden");
  w.TarifTage = static_cast<std::uint8_t>(q.AsInt("TarifTage"));
  w.Tarifstunden = ReadHoursAsMinutes(q, "Tarifstunden");
  for (int i = 1; i <= 3; ++i) {
    const std::string e = "WeekEnd" + std::to_string(i);
    // Columns are numbered 1 to 3 but this array starts at 0, so WeekEnd1 goes to index 0;
    // UebStdStufen further down is indexed 1 to 6 like its columns.
    tWochenregeln_Wochenende& we = w.Wochenende[i - 1];
    we.Kind = static_cast<std::uint8_t>(q.AsInt(e + "Kind"));
    we.Day = static_cast<std::uint8_t>(q.AsInt(e + "Day"));
    ReadTimeOfDay(q, e + "From", we.Range.Start);
    ReadTimeOfDay(q, e + "To", we.Range.End);
  }
  // The validity is a fixed span, not read from the row.
  w.GueltigAb.SetDate(1, 1, 1980);
  w.GueltigBis.SetDate(31, 12, 2099);
  w.UseWochUeb = q.AsBool("UseWochUeb");
  for (int i = 1; i <= 6; ++i) {
    const std::string u = "Ueb" + std::to_string(i);
    tWochenregeln_UebStdStufe& s = w.UebStdStufen[i];
    s.LA = LohnartNummerInColumn(q, u + "LA");
    s.Lim = ReadHoursAsMinutes(q, u + "Lim");
    s.Kto = KontoByteInColumn(q, u + "Kto");
  }
  w.ArbFeier = q.AsBool("ArbFeier");
  w.ArbFeierBisStufe = GetFeiertagsstufeNummerByRecNo(q.AsInt("ArbFeierBisStufe"));
  w.LfzUrlLA = LohnartNummerInColumn(q, "lfzUrlLA");
  w.LfzKrLA = LohnartNummerInColumn(q, "lfzKrLA");
  w.LfzFeLA = LohnartNummerInColumn(q, "lfzFeLA");
  w.LfzUrlStd = ReadHoursAsMinutes(q, "LfzUrlStd");
  w.LfzKrStd = ReadHoursAsMinutes(q, "LfzKrStd");
  w.LfzFeStd = ReadHoursAsMinutes(q, "LfzFeStd");
  w.AllowBefore = q.AsBool("AllowBefore");
  w.AllowAfter = q.AsBool("AllowAfter");
  ReadTimeOfDay(q, "BonusWert", w.BonusWert);
  w.BonusSchwelle = ReadHoursAsMinutes(q, "BonusSchwelle");
  w.BonusKto = KontoByteInColumn(q, "BonusKto");
  w.WeekBased = q.AsBool("WeekBased");
  w.WeekBasedKto = KontoByteInColumn(q, "WeekBasedKto");
  w.SollDiffWert = ReadHoursAsMinutes(q, "SollDiffWert");
  w.SollDiffKto = KontoByteInColumn(q, "SollDiffKto");
  return true;
}

bool ReadWochenregelnByNummer(tWochenregeln& w, std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return false;
  // The RecNo found here belongs to db, so the lookup and the read must use the same database.
  const std::int32_t recNo = GetWochenregelnRecNoByNummer(nummer, db);
  return recNo != 0 && ReadWochenregeln(w, recNo, db);
}

bool MakeWochenregelnFromZeitmodell(tWochenregeln& w, std::int32_t modelRecNo, db::Database* db) {
  if (modelRecNo == 0) return false;
  tZeitmodell model;
  // Reading only the header lets the rule be built even when days of the model have no row.
  if (!ReadZeitmodell(model, true, modelRecNo, db)) return false;
  w.Clear();
  w.SetDefaults();
  w.Nummer = model.Nummer;
  w.Bezeichnung = model.Bezeichnung;
  w.Kommentar = model.Kommentar;
  return true;
}

}  // namespace kalvex
