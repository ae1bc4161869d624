#include "model/bookings/abwesenheit_io.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>
#include <vector>

#include "common/base/basefunc.h"
#include "model/bookings/booking_fields.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/bookings/presence_rules.h"
#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_prefetch.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// One cache per thread: an evaluation on a server's worker thread must not
// answer the day readers of other threads, which ask for other employees.
thread_local std::unique_ptr<tAbw_Cache> abwCache;
thread_local bool abwCacheValid = false;
thread_local std::int32_t abwCacheMitID = 0;
thread_local tObDateRange abwCacheRange;

// The date values (whole days) of each cached absence's first and last
// day, in the cache's order. The day readers ask for every day of a run
// against every absence; ContainsDate compares the same days, null and
// invalid dates as 31.12.2099, but finds them again for each question.
struct SerialSpan {
  TDateTime from = 0;
  TDateTime to = 0;
};
thread_local std::vector<SerialSpan> abwCacheSpans;

bool SpanCovers(const SerialSpan& span, TDateTime day) {
  return span.from <= day && day <= span.to;
}

// Which reason categories a day reader answers.
enum class Qualifies { NotSickness, Sickness };

bool CategoryQualifies(std::int32_t art, Qualifies which) {
  if (which == Qualifies::Sickness) return art == fgKrankheit;
  return art == fgUrlaub || (art >= fgDienstlich && art <= fgElternzeit);
}

// The RecNo values of the absences covering the day, lowest first.
std::vector<std::int32_t> CoveringAbsences(std::int32_t mitID, const tObDate& datum, db::Database& database) {
  using namespace booking_fields;
  db::Query q(database);
  q.Add("SELECT RecNo,MitID,Von,Bis FROM tbl_abwesenheit");
  q.Add(" WHERE MitID = :MitID");
  q.Add(" AND (Von <= :aDate)");
  q.Add(" AND (Bis >= :aDate OR (Bis IS NULL))");
  q.Add(" ORDER BY RecNo");
  q.ParamByName("MitID") = mitID;
  q.ParamByName("aDate") = DateParam(datum);
  q.Open();
  std::vector<std::int32_t> recNos;
  for (; !q.Eof(); q.Next()) recNos.push_back(q.AsInt("RecNo"));
  return recNos;
}

// The day readers' common walk. skip: how many qualifying absences to pass
// over before one is answered (0 the first, 1 the second).
std::int32_t FindAbsenceByDate(std::int32_t mitID, const tObDate& datum, tAbwesenheit& absence, std::int32_t& recNo,
                               Qualifies which, int skip) {
  if (mitID == 0) return -1;
  if (!abwCacheValid) {
    tFehlgrund reason;
    const std::vector<std::int32_t> rows = CoveringAbsences(mitID, datum, ModelDatabase(nullptr));
    if (rows.size() < static_cast<std::size_t>(skip) + 1) return -1;
    for (const std::int32_t rowRecNo : rows) {
      if (!ReadAbwesenheit(absence, rowRecNo)) continue;
      if (!ReadFehlgrundByNummer(reason, absence.Art)) continue;
      if (!CategoryQualifies(reason.Art, which)) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      recNo = rowRecNo;
      return absence.Art;
    }
    return -1;
  }
  if (abwCacheSpans.empty()) return -1;  // most employees' months: spares the date's value
  const TDateTime serialDay = datum.GetDateTime();
  // Most days lie in no absence: they answer before a reason is made.
  if (std::none_of(abwCacheSpans.begin(), abwCacheSpans.end(),
                   [&](const SerialSpan& span) { return SpanCovers(span, serialDay); })) {
    return -1;
  }
  tFehlgrund reason;
  std::size_t at = 0;
  for (const tAbwesenheit* entry : *abwCache) {
    if (!SpanCovers(abwCacheSpans[at++], serialDay)) continue;
    absence.Assign(*entry);
    recNo = entry->RecNo;
    if (!ReadFehlgrundByNummer(reason, entry->Art)) continue;  // record and RecNo stay as assigned
    if (CategoryQualifies(reason.Art, which) && skip == 0) return entry->Art;
    if (CategoryQualifies(reason.Art, which)) --skip;
    absence.Clear();
    recNo = 0;
  }
  return -1;
}

std::string EndDateText(const tAbwesenheit& absence, std::size_t maxLength) {
  return AbsenceEndText(absence.Zeitraum.To, maxLength);
}

}  // namespace

namespace {

// The columns an absence is read from, in the order of FillAbwesenheit.
constexpr std::array<std::string_view, 17> kAbwesenheitColumns = {
    "MitID",   "Von",     "Bis",        "Art",        "Kommentar", "Tage",        "Periode_Nr",   "Buch_Nr", "SatzArt",
    "UebMon",  "UebJahr", "Changed",    "Changed_By", "Changed_On", "Status",     "Transferred",  "ToRetransfer"};

// One copy for the reader by name and the decoder by position: field(i) is
// the value of column kAbwesenheitColumns[i] in the current row. The
// reason becomes its Nummer.
template <class FieldFn>
void FillAbwesenheit(tAbwesenheit& a, FieldFn&& field) {
  using namespace booking_fields;
  a.MitID = FieldInt(field(0));
  a.Zeitraum.From = FieldDate(field(1));
  a.Zeitraum.To = FieldDate(field(2));
  a.Art = GetFehlgrundNummerByRecNo(FieldInt(field(3)));
  a.Kommentar = CutShortStr(FieldText(field(4)));
  a.Tage = FieldDouble(field(5));
  a.Periode_Nr = CutShortStr(FieldText(field(6)), 4);
  a.Buch_Nr = FieldSmall(field(7));
  a.SatzArt = FieldSmall(field(8));
  a.UebMon = FieldByte(field(9));
  a.UebJahr = FieldByte(field(10));
  a.Changed = FieldBool(field(11));
  a.Changed_By = FieldInt(field(12));
  a.Changed_On = FieldDateTime(field(13));
  a.Status = FieldByte(field(14));
  a.Transferred = FieldBool(field(15));
  a.ToRetransfer = FieldBool(field(16));
}

// Decodes rows of a tbl_abwesenheit result, RecNo too, by the column
// positions found once; a row without a RecNo is left out, as the cache
// leaves it out.
class AbsenceRowDecoder {
 public:
  AbsenceRowDecoder(const std::vector<std::string>& names, db::Database*)
      : positions_(kAbwesenheitColumns, names), recNo_(db::ColumnIndex(names, "RecNo")) {}

  bool operator()(const std::vector<Value>& row, tAbwesenheit& a) const {
    if (!positions_.Complete() || recNo_ < 0) return false;
    try {
      a.RecNo = booking_fields::FieldInt(row[static_cast<std::size_t>(recNo_)]);
      if (a.RecNo == 0) return false;
      FillAbwesenheit(a, [&](int i) -> const Value& { return row[positions_[static_cast<std::size_t>(i)]]; });
      return true;
    } catch (const std::exception& e) {
      // A row that cannot be decoded is left out, as the copy operation answers false for it.
      LogFailureByResult("AbsenceRowDecoder", e);
      return false;
    }
  }

 private:
  ColumnPositions<kAbwesenheitColumns.size()> positions_;
  int recNo_;
};

}  // namespace

bool ReadAbwesenheitFromDataSet(const db::Query& q, tAbwesenheit& a) {
  try {
    if (q.Eof()) return false;
    FillAbwesenheit(a, [&q](int i) -> const Value& { return q.FieldByName(kAbwesenheitColumns[i]); });
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: the day readers pass over an absence they cannot read.
    LogFailureByResult("ReadAbwesenheitFromDataSet", e);
    return false;
  }
}

bool ReadAbwesenheit(tAbwesenheit& absence, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_abwesenheit");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  absence.RecNo = recNo;
  return ReadAbwesenheitFromDataSet(q, absence);
}

bool OpenAbwesenheitenByDate(std::int32_t mitID, const tObDate& datum, bool onlyWithDays,
                             std::unique_ptr<db::Query>& query) {
  using namespace booking_fields;
  query.reset();
  if (mitID == 0) return false;
  auto q = std::make_unique<db::Query>(ModelDatabase(nullptr));
  q->Add("SELECT RecNo,MitID,Von,Bis,Art,Tage FROM tbl_abwesenheit");
  q->Add(" WHERE MitID = :MitID");
  if (onlyWithDays) q->Add(" AND Tage >= 1");
  q->Add(" AND (Von <= :aDate)");
  q->Add(" AND (Bis >= :aDate OR (Bis IS NULL))");
  q->Add(" ORDER BY RecNo");
  q->ParamByName("MitID") = mitID;
  q->ParamByName("aDate") = DateParam(datum);
  q->Open();
  if (q->IsEmpty()) return false;
  query = std::move(q);
  return true;
}

std::int32_t GetAbwesenheitByDate(std::int32_t mitID, const tObDate& datum, tAbwesenheit& absence,
                                  std::int32_t& recNo) {
  return FindAbsenceByDate(mitID, datum, absence, recNo, Qualifies::NotSickness, 0);
}

std::int32_t GetZweiteAbwesenheitByDate(std::int32_t mitID, const tObDate& datum, tAbwesenheit& absence,
                                        std::int32_t& recNo) {
  return FindAbsenceByDate(mitID, datum, absence, recNo, Qualifies::NotSickness, 1);
}

std::int32_t GetKrankheitByDate(std::int32_t mitID, const tObDate& datum, tAbwesenheit& absence,
                                std::int32_t& recNo) {
  return FindAbsenceByDate(mitID, datum, absence, recNo, Qualifies::Sickness, 0);
}

std::int32_t GetAbwesenheitArtByDate(std::int32_t mitID, const tObDate& datum, std::string& text,
                                     std::size_t maxLength, db::Database* db) {
  text.clear();
  if (mitID == 0) return -1;
  tFehlgrund reason;
  if (abwCacheValid) {
    const TDateTime serialDay = datum.GetDateTime();
    std::size_t at = 0;
    for (const tAbwesenheit* entry : *abwCache) {
      if (!SpanCovers(abwCacheSpans[at++], serialDay)) continue;
      if (!ReadFehlgrundByNummer(reason, entry->Art, db)) continue;
      text = EndDateText(*entry, maxLength);
      return reason.Art;
    }
    return -1;
  }
  db::Database& database = ModelDatabase(db);
  tAbwesenheit absence;
  for (const std::int32_t rowRecNo : CoveringAbsences(mitID, datum, database)) {
    absence.Clear();
    if (!ReadAbwesenheit(absence, rowRecNo, &database)) continue;
    if (!ReadFehlgrundByNummer(reason, absence.Art, &database)) continue;
    text = EndDateText(absence, maxLength);
    return reason.Art;
  }
  return -1;
}

bool OpenAbwesenheitCache(std::int32_t mitID, const tObDate& from, const tObDate& to) {
  using namespace booking_fields;
  CloseAbwesenheitCache();
  if (mitID == 0) return false;
  try {
    auto cache = std::make_unique<tAbw_Cache>(100, 50);
    // The rows themselves in one statement, not one more per absence.
    db::Query q(ModelDatabase(nullptr));
    q.Add("SELECT * FROM tbl_Abwesenheit");
    q.Add(" WHERE MitID = :MitID");
    q.Add(" AND (((:FromDate >= Von AND ((:FromDate <= Bis) OR (Bis IS NULL))) OR");
    q.Add("       (:ToDate >= Von AND ((:ToDate <= Bis) OR (Bis IS NULL)))) OR");
    q.Add("      (:FromDate <= Von AND :ToDate >= Bis))");
    q.Add(" ORDER BY RecNo");
    q.ParamByName("MitID") = mitID;
    q.ParamByName("FromDate") = DateParam(from);
    q.ParamByName("ToDate") = DateParam(to);
    std::vector<tAbwesenheit> absences;
    ReadRecordsForEmployee<tAbwesenheit, AbsenceRowDecoder>(q, mitID, absences);
    for (tAbwesenheit& read : absences) {
      auto absence = std::make_unique<tAbwesenheit>(std::move(read));
      absence->MakeSortKey();
      cache->InsertOrFree(std::move(absence));  // equal start, end and reason: the first one stays
    }
    abwCacheSpans.clear();
    for (const tAbwesenheit* entry : *cache) {
      abwCacheSpans.push_back({entry->Zeitraum.From.GetDateTime(), entry->Zeitraum.To.GetDateTime()});
    }
    abwCache = std::move(cache);
    abwCacheValid = true;
    abwCacheMitID = mitID;
    abwCacheRange.From = from;
    abwCacheRange.To = to;
    return true;
  } catch (const std::exception& e) {
    // No cache is no failure to the evaluation: the day readers read the table and meet its error there.
    CloseAbwesenheitCache();
    LogFailureByResult("OpenAbwesenheitCache", e);
    return false;
  }
}

bool CloseAbwesenheitCache() {
  abwCacheValid = false;
  abwCache.reset();
  abwCacheSpans.clear();
  abwCacheMitID = 0;
  abwCacheRange.Clear();
  return true;
}

bool IsAbwesenheitCacheValid() { return abwCacheValid; }
std::int32_t AbwesenheitCacheMitID() { return abwCacheMitID; }
tObDateRange AbwesenheitCacheRange() { return abwCacheRange; }

}  // namespace kalvex
