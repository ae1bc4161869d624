#include "model/roster/ausnahme_io.h"

#include <exception>
#include <string_view>

#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "model/bookings/ausnahme_columns.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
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
  } catch (const std::exception& e) {
    // No query: the list of the kind is not made and the evaluation applies no exception of it.
    LogFailureByResult("OpenAusnahmenByArt", e);
    return false;
  }
}

bool ReadAusnahmeFromDataSet(const db::Query& q, tAusnahme& a) {
  try {
    ReadAusnahmeColumns(q, a, EmptyAusnahmeDate::DayZero);
    a.AccChg_Restart = q.AsBool("AccChg_Restart");
    a.Changed = q.AsBool("Changed");
    a.Changed_By = q.AsInt("Changed_By");
    a.Changed_On = q.AsDateTime("Changed_On");
    a.Status = static_cast<std::uint8_t>(q.AsInt("Status"));
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: a row that cannot be read is left out of list and cache.
    LogFailureByResult("ReadAusnahmeFromDataSet", e);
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
  } catch (const std::exception& e) {
    // An exception that cannot be read is one not found.
    LogFailureByResult("ReadAusnahme", e);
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
  } catch (const std::exception& e) {
    // No cache is no failure to the evaluation: the per-kind reads then read the table themselves.
    cache.liste.reset();
    cache.valid = false;
    LogFailureByResult("OpenAusnahmeCache", e);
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
