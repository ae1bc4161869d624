/*
 * Answers two separate questions about a resource from the database: its state on a day and its
 * availability over a date range. The state comes from the day's last booking: GetRessStatus opens
 * one resource's bookings and copies the last row, GetRessStatusOfDay walks all of the day's rows,
 * and both translate the booking kind through RessStatusOfLastBooking. Availability comes from the
 * resource's own weekday flags and date window and ignores bookings, so a busy resource can still
 * count as available. Errors while reading bookings are logged and become state 0, while errors in
 * ReadRessource reach the caller, IsRessAvailable's too.
 */
#include "model/tree/ressource.h"

#include <exception>

#include "common/base/global_state.h"
#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

bool tRessource::AvailOn(int weekday) const {
  switch (weekday) {
    case 0: return AvailSo;
    case 1: return AvailMo;
    case 2: return AvailDi;
    case 3: return AvailMi;
    case 4: return AvailDo;
    case 5: return AvailFr;
    case 6: return AvailSa;
    default: return false;
  }
}

// Until a row is found r is left untouched, so after false it still holds whatever the caller had
// in it.
bool ReadRessource(tRessource& r, std::int32_t recNo, db::Database* db) {
  if (recNo == 0 || !DBConnected) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_stamm_ress");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  r.RecNo = recNo;
  r.Nummer = ReadText(q, "Nummer");
  r.Bezeichnung = ReadText(q, "Bezeichnung");
  r.Bez2 = ReadText(q, "Bez2");
  r.Kurz = ReadText(q, "Kurz");
  r.Kind = q.AsInt("Kind");
  r.Gruppe = q.AsInt("Gruppe");
  r.Userless = q.AsBool("Userless");
  r.Ausweis = q.AsInt64("Ausweis");
  r.Beschreibung = q.AsString("Beschreibung");
  r.CapacityTime = q.AsDouble("CapacityTime");
  r.CapacityQty = q.AsInt("CapacityQty");
  ReadRessAvailability(q, r);
  r.Stundensatz_Extern = q.AsDouble("Stundensatz_Extern");
  r.Stundensatz_Intern = q.AsDouble("Stundensatz_Intern");
  r.Gemeinkosten_Intern = q.AsDouble("Gemeinkosten_Intern");
  r.Gemeinkosten_Extern = q.AsDouble("Gemeinkosten_Extern");
  r.MultiJob = q.AsBool("MultiJob");
  r.CheckPlausible = q.AsBool("CheckPlausible");
  r.PlausibleLimit = q.AsInt("PlausibleLimit");
  r.NeedsOperator = q.AsBool("NeedsOperator");
  return true;
}

// Flags and window are loaded even when AvailRestrDays or AvailRestrDate is off; IsRessAvailableIn
// decides whether they count.
void ReadRessAvailability(const db::Query& q, tRessource& r) {
  r.AvailRestrDays = q.AsBool("AvailRestrDays");
  r.AvailMo = q.AsBool("AvailMo");
  r.AvailDi = q.AsBool("AvailDi");
  r.AvailMi = q.AsBool("AvailMi");
  r.AvailDo = q.AsBool("AvailDo");
  r.AvailFr = q.AsBool("AvailFr");
  r.AvailSa = q.AsBool("AvailSa");
  r.AvailSo = q.AsBool("AvailSo");
  r.AvailRestrDate = q.AsBool("AvailRestrDate");
  ReadDate(q, "AvailFrom", r.AvailZeitraum.From);
  ReadDate(q, "AvailTo", r.AvailZeitraum.To);
}

// The new query is handed over only after Open succeeded, so query is non-null exactly when the
// answer is true.
bool OpenRessBuchungen(std::int32_t ressID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                       db::Database* db) {
  query.reset();
  if (ressID == 0) return false;
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(db));
    q->Add("SELECT * FROM tbl_zeit_ress");
    q->Add(" WHERE RessID = :RessID");
    q->Add(" AND (Datum BETWEEN :FromDate AND :ToDate)");
    // GetRessStatus relies on this order when it jumps to the last row: with 'A' as RECNO 10 and
    // 'E' as RECNO 11 at the same second, 'E' decides and the state is 1.
    q->Add(" ORDER BY Datum,Zeit,RECNO");
    q->ParamByName("RessID") = ressID;
    q->ParamByName("FromDate") = Value::Date(range.From.GetDateTime());
    q->ParamByName("ToDate") = Value::Date(range.To.GetDateTime());
    q->Open();
    query = std::move(q);
    return true;
  } catch (const std::exception& e) {
    // No bookings read gives the state 0 (unknown), as a day without bookings does.
    query.reset();
    LogFailureByResult("OpenRessBuchungen", e);
    return false;
  }
}

// On an error b keeps the columns copied before the failing one, so a caller must not use it after
// false.
bool ReadRessBuchungFromDataSet(const db::Query& q, tRessBuchung_BDE& b) {
  try {
    b.RessID = q.AsInt("RessID");
    b.AusweisNr = q.AsInt64("AusweisNr");
    b.MandNr = q.AsInt("MandNr");
    ReadDate(q, "Datum", b.Datum);
    ReadTimeOfDay(q, "Zeit", b.Zeit);
    // The column holds the letter's code as a number, 65 for 'A'; the cast keeps only the low
    // byte.
    b.Art = static_cast<std::uint8_t>(q.AsInt("Art"));
    b.Herkunft = static_cast<std::uint8_t>(q.AsInt("Herkunft"));
    b.ProjID = q.AsInt("ProjID");
    b.EbeneID = q.AsInt("EbeneID");
    b.QtyGood = q.AsDouble("QtyGood");
    b.QtyBad = q.AsDouble("QtyBad");
    b.QtyRedo = q.AsDouble("QtyRedo");
    ReadDate(q, "Org_Datum", b.Org_Datum);
    ReadTimeOfDay(q, "Org_Zeit", b.Org_Zeit);
    b.Org_Art = static_cast<std::uint8_t>(q.AsInt("Org_Art"));
    b.Changed = q.AsBool("Changed");
    b.Changed_On = q.AsDateTime("Changed_On");
    b.Changed_By = q.AsInt("Changed_By");
    b.Status = static_cast<std::uint8_t>(q.AsInt("Status"));
    b.Device_ID = q.AsInt("Device_ID");
    return true;
  } catch (const std::exception& e) {
    // A row that cannot be copied is one not read: the state is 0 (unknown).
    LogFailureByResult("ReadRessBuchungFromDataSet", e);
    return false;
  }
}

std::int32_t GetRessStatus(std::int32_t ressID, const tObDate& datum, db::Database* db) {
  tObDateRange day;
  day.From = datum;
  day.To = datum;
  std::unique_ptr<db::Query> q;
  // The order of the tests matters: q is null when opening failed, so IsEmpty may only be asked
  // after success.
  if (!OpenRessBuchungen(ressID, day, q, db) || q->IsEmpty()) return 0;
  q->Last();
  tRessBuchung_BDE last;
  if (!ReadRessBuchungFromDataSet(*q, last)) return 0;
  return RessStatusOfLastBooking(last.Art);
}

std::unordered_map<std::int32_t, std::int32_t> GetRessStatusOfDay(const tObDate& datum, db::Database* db) {
  std::unordered_map<std::int32_t, std::int32_t> states;
  try {
    db::Query q(ModelDatabase(db));
    q.Add("SELECT RessID,Art FROM tbl_zeit_ress");
    q.Add(" WHERE (Datum BETWEEN :FromDate AND :ToDate)");
    q.Add(" ORDER BY Datum,Zeit,RECNO");
    q.ParamByName("FromDate") = Value::Date(datum.GetDateTime());
    q.ParamByName("ToDate") = Value::Date(datum.GetDateTime());
    q.Open();
    // The rows come in the single reader's order, so the last one of each
    // resource is its last booking.
    for (; !q.Eof(); q.Next()) {
      const std::int32_t ressID = VarAsIntDef(q.Field(0), 0);
      // Later rows overwrite earlier ones: 'A', 'E', 'A' for one resource give 3, 1 and finally 3.
      // An unknown kind also overwrites, with 0, so an older state does not survive it.
      if (ressID != 0) states[ressID] = RessStatusOfLastBooking(static_cast<std::uint8_t>(VarAsIntDef(q.Field(1), 0)));
    }
  } catch (const std::exception& e) {
    // As the single reader: no bookings read gives every resource the state 0 (unknown).
    states.clear();
    LogFailureByResult("GetRessStatusOfDay", e);
  }
  return states;
}

// Bookings never yield kRessStatusNichtVerfuegbar; the letters are matched in upper case only.
std::int32_t RessStatusOfLastBooking(std::uint8_t art) {
  switch (art) {
    case 'A': return kRessStatusBelegt;
    case 'E':
    case 'F':
    case 'H': return kRessStatusVerfuegbar;
    default: return 0;
  }
}

std::string GetRessStatusText(std::int32_t status, std::string& text) {
  switch (status) {
    case kRessStatusVerfuegbar: text = "Verfügbar"; break;
    case kRessStatusNichtVerfuegbar: text = "Nicht verfügbar"; break;
    case kRessStatusBelegt: text = "Belegt"; break;
    default: text = "unbekannt"; break;
  }
  return text;
}

std::string GetRessStatusText(std::int32_t status) {
  std::string text;
  return GetRessStatusText(status, text);
}

bool IsRessAvailable(std::int32_t ressID, const tObDateRange& range, db::Database* db) {
  tRessource r;
  return ReadRessource(r, ressID, db) && IsRessAvailableIn(r, range);
}

// Each restriction counts only when its flag is set, and both must pass; a resource with neither
// is available for any range.
bool IsRessAvailableIn(const tRessource& r, const tObDateRange& range) {
  if (r.AvailRestrDays) {
    bool found = false;
    // One allowed weekday in the range is enough: for Monday to Wednesday with only AvailMi set,
    // days 1 and 2 fail and day 3 matches. With no weekday flag set, no range passes.
    for (int weekday = 0; weekday <= 6 && !found; ++weekday) {
      found = range.ContainsWeekday(static_cast<std::uint8_t>(weekday)) && r.AvailOn(weekday);
    }
    if (!found) return false;
  }
  if (r.AvailRestrDate) return range.GetOverlapDays(r.AvailZeitraum) > 0;
  return true;
}

}  // namespace kalvex
