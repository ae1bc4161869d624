/*
 * Fills a month's deployment plan from tbl_einsatz: the month becomes a date range, one query
 * fetches its rows, and each row is copied into a day record stored under its day number. Errors
 * while opening the query or copying a row are logged and answered with false. A row that fails
 * therefore costs only itself, while a query that fails leaves the plan untouched.
 */
#include "model/roster/einsatz_io.h"

#include <exception>
#include <string>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/value.h"

namespace kalvex {

bool OpenEinsaetze(std::int32_t mitID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                   db::Database* db) {
  query.reset();
  if (mitID == 0) return false;
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(db));
    // RecNo as the last sort key fixes the order of rows equal in Datum and Von1, and so which of
    // them ReadEinsatzPlan keeps.
    q->SetSQL(
        "SELECT DISTINCT * FROM tbl_einsatz\n"
        " WHERE MitID = :MitID\n"
        " AND (Datum BETWEEN :FromDate AND :ToDate)\n"
        " ORDER BY Datum NULLS LAST, Von1 NULLS LAST, RecNo");
    q->ParamByName("MitID") = mitID;
    q->ParamByName("FromDate") = Value::Date(range.From.GetDateTime());
    q->ParamByName("ToDate") = Value::Date(range.To.GetDateTime());
    q->Open();
    if (q->IsEmpty()) return false;
    query = std::move(q);
    return true;
  } catch (const std::exception& e) {
    // No query is a month without deployments: the plan keeps what it held.
    LogFailureByResult("OpenEinsaetze", e);
    return false;
  }
}

bool ReadEinsatzTagFromDataSet(const db::Query& q, tEinsatzTag& tag) {
  // A failure halfway leaves the fields read so far in tag, so the caller must discard the record
  // on false.
  try {
    tag.MitID = q.AsInt("MitID");
    ReadDate(q, "Datum", tag.Datum);
    tag.WocheID = q.AsInt("WocheID");
    tag.TolMinsActive = q.AsBool("TolMinsActive");
    tag.TolMinsStart = q.AsInt("TolMinsStart");
    tag.TolMinsFinish = q.AsInt("TolMinsFinish");
    tag.VirtIstActive = q.AsBool("VirtIstActive");
    for (int n = 1; n <= 3; ++n) {
      const std::string i = std::to_string(n);
      tEinsatz& slot = tag.Einsatz[n];
      slot.Active = q.AsBool("Active" + i);
      ReadTimeOfDay(q, "Von" + i, slot.Range.Start);
      ReadTimeOfDay(q, "Bis" + i, slot.Range.End);
      slot.TaetID = q.AsInt("TaetID" + i);
      slot.LocID = q.AsInt("LocID" + i);
      slot.Kommentar = ReadText(q, "Kommentar" + i, 255);
    }
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: a deployment day that cannot be read is passed over.
    LogFailureByResult("ReadEinsatzTagFromDataSet", e);
    return false;
  }
}

bool ReadEinsatzPlan(TEinsatzPlan& plan, std::int32_t mitID, std::uint8_t month, std::uint16_t year) {
  if (mitID == 0) return false;
  const int days = DaysOfMonth(month, year);
  if (days == 0) return false;
  tObDateRange range;
  range.From.SetDate(1, month, year);
  range.To.SetDate(static_cast<std::uint16_t>(days), month, year);
  std::unique_ptr<db::Query> q;
  if (!OpenEinsaetze(mitID, range, q)) return false;
  // Cleared only once rows are known to exist, because every false return above must leave the
  // plan as it was.
  plan.Clear();
  plan.Month = month;
  plan.Year = year;
  for (; !q->Eof(); q->Next()) {
    // A new record per row keeps values of the previous day out of this one.
    tEinsatzTag tag;
    if (!ReadEinsatzTagFromDataSet(*q, tag)) continue;
    // Also keeps the index within the bounds of Days; in a 30-day month, day 31 is refused too.
    if (tag.Datum.Day < 1 || tag.Datum.Day > days) continue;  // not a day of this month
    plan.Days[tag.Datum.Day] = tag;
  }
  return true;
}

}  // namespace kalvex
