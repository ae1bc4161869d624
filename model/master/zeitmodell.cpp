/*
 * Reads simple time models: a header row per model and an entry row per weekday, tied to the
 * header by its RecNo in ModID. A single day can be read on its own, as the day rule builder does,
 * or all seven through ReadZeitmodell. Minute amounts are rounded to whole numbers and references
 * turned into numbers while reading, so users of the structures need no further lookup. A result
 * of 0 or false means that the key was 0 or a row was missing.
 */
#include "model/master/zeitmodell.h"

#include <cmath>
#include <string>

#include "model/lookups/lohnart_io.h"
#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/master/stamm_tables.h"
#include "platform/db/query.h"

namespace kalvex {

// Assigns only these three times and leaves the other members as they were. The night band 22:00
// to 06:00 crosses midnight.
void tZeitModellTag::SetDefaults() {
  Rahmen.Start.SetTime(24, 0, 0);
  Nacht.Start.SetTime(22, 0, 0);
  Nacht.End.SetTime(6, 0, 0);
}

std::int32_t GetZeitmodellRecNoByNummer(std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_zmsimple");
  q.Add(" WHERE Nummer = :Nummer");
  // Should several rows share a Nummer, the first by RecNo is taken.
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetZeitmodellNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_zmsimple");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

namespace {

// The model tables keep their minute amounts in floating-point columns.
std::int32_t ReadMinutes(const db::Query& q, const std::string& column) {
  // Rounds to the nearest minute; a plain cast would turn a stored 479.9999 into 479 instead of
  // 480.
  return static_cast<std::int32_t>(std::lround(q.AsDouble(column)));
}

// Accounts are converted on the main database (or the cache), as wage
// types are (LohnartNummerInColumn).
std::int32_t KontoNummerInColumn(const db::Query& q, const std::string& column) {
  return GetZeitkontoNummerByRecNo(q.AsInt(column), nullptr);
}

}  // namespace

std::int32_t ReadZeitmodellTag(tZeitModellTag& t, std::uint8_t modDay, std::int32_t modID, db::Database* db) {
  if (modID == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_zmsimple_entry");
  q.Add(" WHERE ModID = :ModID");
  q.Add(" AND ModDay = :ModDay");
  q.Add(kOrderByRecNo);
  q.ParamByName("ModID") = modID;
  q.ParamByName("ModDay") = std::int32_t{modDay};
  q.Open();
  // Leaving before the first assignment keeps t as the caller had it when the day has no row.
  if (q.IsEmpty()) return 0;
  t.ModID = q.AsInt("ModID");
  t.ModDay = static_cast<std::uint8_t>(q.AsInt("ModDay"));
  ReadTimeOfDay(q, "RahmenVon", t.Rahmen.Start);
  ReadTimeOfDay(q, "RahmenBis", t.Rahmen.End);
  ReadTimeOfDay(q, "KernVon", t.Kern.Start);
  ReadTimeOfDay(q, "KernBis", t.Kern.End);
  t.KeinRahmen = q.AsBool("KeinRahmen");
  t.KeinKern = q.AsBool("KeinKern");
  t.Soll = ReadMinutes(q, "Soll");
  t.GrundLA = LohnartNummerInColumn(q, "GrundLA");
  t.GrundLimMode = q.AsInt("GrundLimMode");
  // Step and threshold are minute amounts put into time fields: 15 becomes 00:15.
  t.Rund.Step.SetMinutesOfDay(ReadMinutes(q, "RundBasis"));
  t.Rund.Threshold.SetMinutesOfDay(ReadMinutes(q, "RundSchwelle"));
  ReadTimeOfDay(q, "NachtVon", t.Nacht.Start);
  ReadTimeOfDay(q, "NachtBis", t.Nacht.End);
  t.NachtLA = LohnartNummerInColumn(q, "NachtLA");
  t.NachtKto = KontoNummerInColumn(q, "NachtKto");
  t.NachtMorgens = q.AsBool("NachtMorgens");
  for (int i = 1; i <= 3; ++i) {
    const std::string p = "Pause" + std::to_string(i);
    tSimplePause& pause = t.Pause[i];
    ReadTimeOfDay(q, p + "Von", pause.Start);
    ReadTimeOfDay(q, p + "Bis", pause.End);
    pause.Len = ReadMinutes(q, p + "Len");
    pause.ML = q.AsBool(p + "ML");
    pause.Immer = q.AsBool(p + "Immer");
    pause.Schwelle = ReadMinutes(q, p + "Schwelle");
    pause.GrSchwelle = q.AsBool(p + "GrSchwelle");
  }
  // Mehr and Pause are indexed from 1 to 3, matching the numbers in the column names.
  for (int i = 1; i <= 3; ++i) {
    const std::string m = "Mehr" + std::to_string(i);
    tSimpleMehr& mehr = t.Mehr[i];
    ReadTimeOfDay(q, m + "Von", mehr.Start);
    ReadTimeOfDay(q, m + "Bis", mehr.End);
    mehr.Limit = ReadMinutes(q, m + "Limit");
    mehr.LA = LohnartNummerInColumn(q, m + "LA");
    mehr.Kto = KontoNummerInColumn(q, m + "Kto");
  }
  t.FeierLA = LohnartNummerInColumn(q, "FeierLA");
  t.FeierKto = KontoNummerInColumn(q, "FeierKto");
  // The row's RecNo doubles as the success value, so callers compare the result with 0.
  t.RecNo = q.AsInt("RecNo");
  return t.RecNo;
}

bool ReadZeitmodell(tZeitmodell& model, bool headerOnly, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_zmsimple");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  model.Nummer = q.AsInt("Nummer");
  model.Bezeichnung = ReadText(q, "Bezeichnung");
  model.Kommentar = ReadText(q, "Kommentar");
  // MakeWochenregelnFromZeitmodell needs just the header fields and stops here, without a query
  // for any day.
  if (headerOnly) return true;
  for (int d = 0; d <= 6; ++d) {
    // The first day without a row ends the read with false. If day 3 is missing, the header and
    // days 0 to 2 are already in the model, so callers must not use it after false.
    if (ReadZeitmodellTag(model.Tag[d], static_cast<std::uint8_t>(d), recNo, nullptr) == 0) return false;
  }
  return true;
}

}  // namespace kalvex
