#include "model/roster/ausnahme_io.h"

#include <exception>
#include <string_view>

#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "model/access/reader_helpers.h"
#include "platform/db/query.h"
#include "platform/value.h"

namespace kalvex {

namespace {

// The exception cache: valid flag, list, employee and range it was loaded for.
struct AusnahmeCache {
  bool valid = false;
  std::unique_ptr<tAusn_Liste> liste;
  std::int32_t mitID = 0;
  tObDateRange zeitraum;
};

// One cache per thread: an evaluation on a server's worker thread must not
// answer the readers of other threads, which ask for other employees.
AusnahmeCache& AusnahmeCacheOfThread() {
  static thread_local AusnahmeCache cache;
  return cache;
}

std::unique_ptr<tAusn_Liste> NewListe() { return std::make_unique<tAusn_Liste>(100, 50); }

// The overlap of an exception with :FromDate..:ToDate; an empty Bis is an
// open end.
void AddOverlap(db::Query& q, const tObDateRange& range) {
  q.Add(" AND (((:FromDate >= Von AND ((:FromDate <= Bis) OR (Bis IS NULL))) OR");
  q.Add("       (:ToDate >= Von AND ((:ToDate <= Bis) OR (Bis IS NULL)))) OR");
  q.Add("      (:FromDate <= Von AND :ToDate >= Bis))");
  q.ParamByName("FromDate") = Value::Date(range.From.GetDateTime());
  q.ParamByName("ToDate") = Value::Date(range.To.GetDateTime());
}

// Rows in Von, Bis order with an open end last on both engines, equal dates
// in the order they were stored.
constexpr std::string_view kOrderByVonBis = " ORDER BY Von NULLS LAST, Bis NULLS LAST, RecNo";

// The date part of a date column; an empty column is the date of the
// date-time value 0 (30.12.1899).
void ReadDateOrZero(const db::Query& q, std::string_view name, tObDate& date) {
  const Value& v = q.FieldByName(name);
  date.SetDateTime(v.IsNull() ? 0.0 : v.AsDateTime());
}

// Hours of a column as a time of day: whole minutes, modulo one day.
void ReadHoursAsTimeOfDay(const db::Query& q, std::string_view name, tObTime& time) {
  time.SetMinutesOfDay(ReadHoursAsMinutes(q, name));
}

}  // namespace

bool OpenAusnahmenByArt(std::int32_t mitID, std::uint8_t art, const tObDateRange& range,
                        std::unique_ptr<db::Query>& query) {
  query.reset();
  if (mitID == 0) return false;
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(nullptr));
    q->Add("SELECT * FROM tbl_ausnahme");
    q->Add(" WHERE MitID = :MitID");
    q->Add(" AND Art = :Art");
    AddOverlap(*q, range);
    q->Add(kOrderByVonBis);
    q->ParamByName("MitID") = mitID;
    q->ParamByName("Art") = std::int32_t{art};
    OpenForEmployee(*q, mitID);
    query = std::move(q);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadAusnahmeFromDataSet(const db::Query& q, tAusnahme& a) {
  try {
    a.MitID = q.AsInt("MitID");
    ReadDateOrZero(q, "Von", a.Zeitraum.From);
    ReadDateOrZero(q, "Bis", a.Zeitraum.To);
    a.Art = ReadByte(q, "Art");
    a.Kommentar = ReadText(q, "Kommentar", 255);

    a.man_Art = ReadByte(q, "man_Art");
    a.man_ZProf = q.AsInt("man_ZProf");
    a.man_PProf = q.AsInt("man_PProf");
    a.man_BProf = q.AsInt("man_BProf");
    a.man_Plan = q.AsInt("man_Plan");
    a.man_SWo = ReadByte(q, "man_SWo");
    a.man_NoSAut = q.AsBool("man_NoSAut");

    a.alt_Pause = ReadHoursAsMinutes(q, "alt_Pause");
    a.alt_PauseAb = ReadHoursAsMinutes(q, "alt_PauseAb");
    a.alt_Kalender = q.AsInt("alt_Kalender");
    a.alt_Abteilung = q.AsInt("alt_Abteilung");
    a.alt_KostSt = q.AsInt("alt_KostSt");

    a.add_NettoZeit = ReadHoursAsMinutes(q, "add_NettoZeit");
    a.add_BewZeit = ReadHoursAsMinutes(q, "add_BewZeit");
    a.add_BewLA = q.AsInt("add_BewLA");
    a.add_BewDecr = q.AsBool("add_BewDecr");

    a.Gen_TBegin = q.AsBool("Gen_TBegin");
    a.Gen_TEnd = q.AsBool("Gen_TEnd");
    a.Gen_BewBegin = q.AsBool("Gen_BewBegin");
    a.Gen_BewEnd = q.AsBool("Gen_BewEnd");

    a.AccChg_Source = q.AsInt("AccChg_Source");
    a.AccChg_Dest = q.AsInt("AccChg_Dest");
    a.AccChg_Amount = ReadHoursAsMinutes(q, "AccChg_Amount");
    a.AccChg_LA = q.AsInt("AccChg_LA");
    a.AccChg_Recalc = q.AsBool("AccChg_Recalc");
    a.AccChg_Restart = q.AsBool("AccChg_Restart");

    a.Sim_Mo = q.AsBool("Sim_Mo");
    a.Sim_Di = q.AsBool("Sim_Di");
    a.Sim_Mi = q.AsBool("Sim_Mi");
    a.Sim_Do = q.AsBool("Sim_Do");
    a.Sim_Fr = q.AsBool("Sim_Fr");
    a.Sim_Sa = q.AsBool("Sim_Sa");
    a.Sim_So = q.AsBool("Sim_So");
    ReadTimeOfDay(q, "Sim_Time1", a.Sim_Time1);
    ReadTimeOfDay(q, "Sim_Time2", a.Sim_Time2);
    ReadTimeOfDay(q, "Sim_Time3", a.Sim_Time3);
    ReadTimeOfDay(q, "Sim_Time4", a.Sim_Time4);
    a.Sim_Kind1 = ReadByte(q, "Sim_Kind1");
    a.Sim_Kind2 = ReadByte(q, "Sim_Kind2");
    a.Sim_Kind3 = ReadByte(q, "Sim_Kind3");
    a.Sim_Kind4 = ReadByte(q, "Sim_Kind4");
    a.Sim_Fe = q.AsBool("Sim_Fe");
    a.Sim_HalbTage = q.AsBool("Sim_HalbTage");
    a.Sim_Anw1 = q.AsBool("Sim_Anw1");
    a.Sim_Anw2 = q.AsBool("Sim_Anw2");

    a.PaidBreakKind = ReadByte(q, "PaidBreakKind");
    ReadHoursAsTimeOfDay(q, "PaidBreakLen", a.PaidBreakLen);
    ReadHoursAsTimeOfDay(q, "Bonus_From", a.Bonus_From);
    ReadHoursAsTimeOfDay(q, "Bonus_To", a.Bonus_To);

    a.Account1_Off = q.AsInt("Account1_Off");
    a.Account2_Off = q.AsInt("Account2_Off");
    a.Account3_Off = q.AsInt("Account3_Off");
    a.EventAttID = q.AsInt("EventAttID");

    a.Changed = q.AsBool("Changed");
    a.Changed_By = q.AsInt("Changed_By");
    a.Changed_On = q.AsDateTime("Changed_On");
    a.Status = ReadByte(q, "Status");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadAusnahme(tAusnahme& ausnahme, std::int32_t recNo) {
  if (recNo <= 0) return false;
  try {
    db::Query q(ModelDatabase(nullptr));
    q.Add("SELECT * FROM tbl_ausnahme");
    q.Add(" WHERE RecNo = :RecNo");
    q.ParamByName("RecNo") = recNo;
    q.Open();
    if (q.IsEmpty()) return false;
    ausnahme.RecNo = recNo;
    return ReadAusnahmeFromDataSet(q, ausnahme);
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadAusnListe(std::int32_t mitID, std::uint8_t art, const tObDateRange& range,
                   std::unique_ptr<tAusn_Liste>& liste) {
  liste.reset();
  if (mitID == 0) return false;
  auto out = NewListe();
  const AusnahmeCache& cache = AusnahmeCacheOfThread();
  if (cache.valid) {
    // The cache holds what touches its own range; the range is not tested
    // again. Walking it backwards gives exceptions of equal dates and kind
    // the same order as a list read from the table: a new one goes in front
    // of its equals, so the cache holds them reversed.
    for (std::int32_t i = cache.liste->Count() - 1; i >= 0; --i) {
      const tAusnahme* cached = cache.liste->At(i);
      if (cached->MitID != mitID || cached->Art != art) continue;
      auto copy = std::make_unique<tAusnahme>(*cached);
      copy->MakeSortKey();
      out->InsertOrFree(std::move(copy));
    }
    liste = std::move(out);
    return true;
  }
  std::unique_ptr<db::Query> q;
  if (!OpenAusnahmenByArt(mitID, art, range, q)) return false;
  for (; !q->Eof(); q->Next()) {
    auto a = std::make_unique<tAusnahme>();
    if (!ReadAusnahmeFromDataSet(*q, *a)) continue;  // a row that cannot be read is left out
    // The key travels with the record, as in a list made from the cache.
    a->RecNo = q->AsInt("RecNo");
    a->MakeSortKey();
    out->InsertOrFree(std::move(a));
  }
  liste = std::move(out);
  return true;
}

bool OpenAusnahmeCache(std::int32_t mitID, const tObDate& fromDate, const tObDate& toDate) {
  AusnahmeCache& cache = AusnahmeCacheOfThread();
  cache.liste.reset();
  cache.valid = false;
  if (mitID == 0) return false;
  try {
    auto liste = NewListe();
    tObDateRange range;
    range.From = fromDate;
    range.To = toDate;
    // One query for all rows; each row is copied as reading it by its RecNo
    // would copy it.
    db::Query q(ModelDatabase(nullptr));
    q.Add("SELECT * FROM tbl_ausnahme");
    q.Add(" WHERE MitID = :MitID");
    AddOverlap(q, range);
    q.Add(kOrderByVonBis);
    q.ParamByName("MitID") = mitID;
    OpenForEmployee(q, mitID);
    for (; !q.Eof(); q.Next()) {
      const std::int32_t recNo = q.AsInt("RecNo");
      if (recNo == 0) continue;
      auto a = std::make_unique<tAusnahme>();
      if (!ReadAusnahmeFromDataSet(q, *a)) continue;
      a->RecNo = recNo;
      a->MitID = mitID;
      a->MakeSortKey();
      liste->InsertOrFree(std::move(a));
    }
    cache.liste = std::move(liste);
    cache.mitID = mitID;
    cache.zeitraum = range;
    cache.valid = true;
    return true;
  } catch (const std::exception&) {
    cache.liste.reset();
    cache.valid = false;
    return false;
  }
}

bool CloseAusnahmeCache() {
  AusnahmeCache& cache = AusnahmeCacheOfThread();
  cache.valid = false;
  cache.liste.reset();
  cache.mitID = 0;
  cache.zeitraum.Clear();
  return true;
}

bool AusnahmeCacheValid() { return AusnahmeCacheOfThread().valid; }
std::int32_t AusnahmeCacheMitID() { return AusnahmeCacheOfThread().mitID; }
const tObDateRange& AusnahmeCacheZeitraum() { return AusnahmeCacheOfThread().zeitraum; }
const tAusn_Liste* AusnahmeCacheListe() {
  return AusnahmeCacheOfThread().valid ? AusnahmeCacheOfThread().liste.get() : nullptr;
}

}  // namespace kalvex
