/*
 * Writes terminal bookings and employee requests, each through the same chain: take a worker
 * database, resolve the personnel number, check the input, fill the caller's record, insert it.
 * The first step that fails decides the code, and nothing is inserted then. The two booking
 * requests share one function and differ in their ESSKind. StoreAbwRequest turns exceptions into
 * codes, while the other stores let them through to the caller.
 */
#include "apps/selfdesk/server/request_stores.h"

#include <exception>

#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "common/core/obtime.h"
#include "common/data/server_tools.h"
#include "model/bookings/pze_writers.h"
#include "model/bookings/request_io.h"
#include "model/master/mitarbeiter_lookups.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

namespace {

bool ValidDay(TDateTime dt) {
  tObDate d;
  d.SetDateTime(dt);
  return d.IsValid();
}

// The order of the checks decides the answer when several things are wrong: an unknown employee
// with kind 40 gives 4, and a known one with kind 40 and an invalid date gives 6, not 7.
int StoreBookingRequest(const std::string& persNr, std::int32_t kind, const std::string& comment,
                        tZeitbuchung_PZE_ESS& request, TDateTime dt, std::uint8_t essKind) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;
  if (!IsStorableKind(kind)) return kResStoreFailed;
  if (!ValidDay(dt)) return kResInvalid;
  request.MitID = mitID;
  request.Datum.SetDateTime(dt);
  request.Zeit.SetDateTime(dt);
  // The kind was checked before this narrowing, so the value fits into the byte; unchecked, 256
  // would turn into 0, which is an accepted kind.
  request.Art = static_cast<std::uint8_t>(kind);
  request.ESSKind = essKind;
  request.Herkunft = kHerkunftRequest;
  request.Status = 0;
  request.Emp_Comment = comment;
  request.Auth_State = kAuthOpen;
  return InsertZeitbuchungPZEESS(request, mitID, &db.Get()) ? kResOk : kResStoreFailed;
}

}  // namespace

bool IsStorableKind(std::int32_t kind) {
  return (kind >= 0 && kind <= 29) || kind == kBuchungGehen || kind == kBuchungKommen;
}

int StoreSWTBuchung(const std::string& persNr, std::int32_t kind, tZeitbuchung_PZE& booking) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;
  if (!IsStorableKind(kind)) return kResStoreFailed;
  // One reading of the clock serves date and time; two readings around midnight could join the old
  // day to the new day's time.
  const TDateTime now = GetServerDateTime();
  booking.MitID = mitID;
  booking.Datum.SetDateTime(now);
  booking.Zeit.SetDateTime(now);  // whole seconds
  booking.Art = static_cast<std::uint8_t>(kind);
  booking.Herkunft = kHerkunftRequest;
  // These copies must come after Datum, Zeit and Art are set, or they would keep the values of the
  // cleared record.
  booking.Org_Datum = booking.Datum;
  booking.Org_Zeit = booking.Zeit;
  booking.Org_Art = booking.Art;
  bool duplicate = false;
  return InsertZeitbuchungPZE(booking, mitID, kPzeModeInsert, &db.Get(), duplicate) ? kResOk : kResStoreFailed;
}

int StoreZeitRequest(const std::string& persNr, std::int32_t kind, const std::string& comment,
                     tZeitbuchung_PZE_ESS& request, TDateTime dt) {
  return StoreBookingRequest(persNr, kind, comment, request, dt, kESSKindBooking);
}

int StoreGehtRequest(const std::string& persNr, std::int32_t kind, const std::string& comment,
                     tZeitbuchung_PZE_ESS& request, TDateTime dt) {
  return StoreBookingRequest(persNr, kind, comment, request, dt, kESSKindChange);
}

// The end dtb comes before the beginning dtv in the parameters: an absence from 3 to 5 May passes
// 5 May first. Both are TDateTime, so the compiler does not notice a swap.
int StoreAbwRequest(const std::string& persNr, std::int32_t kind, const std::string& comment,
                    tAbwesenheit_ESS& request, double days, TDateTime dtb, TDateTime dtv) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  // Declared outside the try block so that the handler below can tell how far the store came.
  bool resolved = false;
  try {
    const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
    if (mitID == 0) return kResUnknownEmployee;
    resolved = true;
    if (!ValidDay(dtv) || !ValidDay(dtb)) return kResInvalid;
    request.MitID = mitID;
    request.Zeitraum.From.SetDateTime(dtv);
    request.Zeitraum.To.SetDateTime(dtb);
    request.Art = kind;
    request.Tage = days;
    request.Status = 0;
    request.Emp_Comment = comment;
    request.Auth_State = kAuthOpen;

    // The overlap check takes a tAbwesenheit, so the request's values are copied into one that is
    // only compared and not inserted.
    tAbwesenheit absence;
    absence.MitID = mitID;
    absence.Zeitraum = request.Zeitraum;
    absence.Tage = days;
    absence.Art = kind;
    if (HasOverlappingAbwesenheit(absence, 0, &db.Get())) return kResOverlap;
    return InsertAbwesenheitESS(request, mitID, &db.Get()) ? kResOk : kResStoreFailed;
  } catch (const std::exception& e) {
    // This store answers its errors by code: 4 before the employee was found, 6 after.
    LogFailureByResult("StoreAbwRequest", e);
    return resolved ? kResStoreFailed : kResUnknownEmployee;
  }
}

int StoreAusnRequest(const std::string& persNr, const std::string& comment, tAusnahme_ESS& request, TDateTime dt,
                     double pMenge) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;
  if (!ValidDay(dt)) return kResInvalid;
  request.MitID = mitID;
  request.Zeitraum.From.SetDateTime(dt);
  request.Zeitraum.To = request.Zeitraum.From;
  request.Art = 1;  // the kind whose overriding value is the break length
  // The request record takes minutes while pMenge is in hours, so 0.5 becomes 30.
  request.alt_Pause = HoursToMinutes(pMenge);
  request.alt_PauseAb = 0;
  request.Status = 0;
  request.Emp_Comment = comment;
  request.Auth_State = kAuthOpen;
  return InsertAusnahmeESS(request, mitID, &db.Get()) ? kResOk : kResStoreFailed;
}

}  // namespace kalvex::selfdesk
