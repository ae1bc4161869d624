/*
 * Fetches one employee's hour records for a date range and copies them row by row into plain
 * records. OpenStundennachweise hands the caller an opened query; the caller then alternates
 * ReadStundennachweis, which does not advance, with the query's own Next until Eof. Database
 * errors are logged and turned into false in both steps, while other exceptions pass through.
 */
#include "engine/production/stundennachweis.h"

#include <exception>

#include "model/access/model_database.h"
#include "model/bookings/booking_fields.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

bool OpenStundennachweise(std::int32_t mitID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                          db::Database* db) {
  using namespace booking_fields;
  // Dropped before the MitID test, so a false answer never leaves the caller holding an earlier
  // employee's rows.
  query.reset();
  if (mitID == 0) return false;
  try {
    // Built in a local and handed over only after Open succeeds; a missing main database also
    // throws in here and ends as false.
    auto q = std::make_unique<db::Query>(ModelDatabase(db));
    q->Add("SELECT * FROM tbl_stdnachweis");
    q->Add(" WHERE MitID = :MitID");
    q->Add(" AND (Datum BETWEEN :FromDate");
    q->Add(" AND :ToDate)");
    q->Add(" ORDER BY Datum,Stunden,RecNo");
    q->ParamByName("MitID") = mitID;
    q->ParamByName("FromDate") = DateParam(range.From);
    q->ParamByName("ToDate") = DateParam(range.To);
    q->Open();
    query = std::move(q);
    return true;
  } catch (const db::DbError& e) {
    // Read as "no hours recorded" by the list; the line tells them apart.
    LogFailureByResult("OpenStundennachweise", e);
    query.reset();
    return false;
  }
}

bool ReadStundennachweis(const db::Query& q, tStundennachweis_BDE& r) {
  using namespace booking_fields;
  try {
    // False here means the end, but a failed row gives false too, so a loop must test Eof itself
    // rather than stop at the first false.
    if (q.Eof()) return false;
    // Fields go straight into r; an error midway leaves it part new, part old, so r counts only
    // when the answer is true.
    r.MitID = FieldInt(q.FieldByName("MitID"));
    // Read as 64 bits because a number such as 3000000000 does not fit a signed 32-bit integer.
    r.AusweisNr = FieldInt64(q.FieldByName("AusweisNr"));
    r.MandNr = FieldInt(q.FieldByName("MandNr"));
    r.Datum = FieldDate(q.FieldByName("Datum"));
    r.Stunden = FieldDouble(q.FieldByName("Stunden"));
    r.Herkunft = FieldByte(q.FieldByName("Herkunft"));
    r.ProjID = FieldInt(q.FieldByName("ProjID"));
    r.EbeneID = FieldInt(q.FieldByName("EbeneID"));
    r.QtyGood = FieldDouble(q.FieldByName("QtyGood"));
    r.QtyBad = FieldDouble(q.FieldByName("QtyBad"));
    r.QtyRedo = FieldDouble(q.FieldByName("QtyRedo"));
    r.Beschreibung = TextToLines(FieldText(q.FieldByName("Beschreibung")));
    r.Org_Datum = FieldDate(q.FieldByName("Org_Datum"));
    r.Org_Stunden = FieldDouble(q.FieldByName("Org_Stunden"));
    r.Changed = FieldBool(q.FieldByName("Changed"));
    r.Changed_On = FieldDateTime(q.FieldByName("Changed_On"));
    r.Changed_By = FieldInt(q.FieldByName("Changed_By"));
    r.Status = FieldByte(q.FieldByName("Status"));
    r.Device_ID = FieldInt(q.FieldByName("Device_ID"));
    return true;
  } catch (const db::DbError& e) {
    // The row is skipped by the caller's loop; the others are shown.
    LogFailureByResult("ReadStundennachweis", e);
    return false;
  }
}

}  // namespace kalvex
