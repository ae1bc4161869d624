/*
 * Checks a client's production booking, stamps it with the server's time and hands it to the
 * booking writers. Both stores take a request database, run CheckBooking, refuse unknown kinds and
 * only then build the row with MakeBooking, so a refused booking writes nothing. The resource
 * booking is derived from the finished production booking and inserted after it.
 */
#include "apps/selfdesk/server/bde_stores.h"

#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "common/data/server_tools.h"
#include "model/settings/settings_bde.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/tree/bde_booking_writer.h"
#include "model/tree/proj_status_io.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::selfdesk {

namespace {

constexpr std::uint8_t kHerkunftServer = 14;

// Must be asked before MakeBooking, which narrows the kind to eight bits: 321 would become 65
// there and pass for an "A". Lower-case letters are refused too.
bool IsBookingKind(std::int32_t kind) {
  switch (kind) {
    case 'A':
    case 'E':
    case 'F':
    case 'H':
    case 'M':
    case 'R':
      return true;
    default:
      return false;
  }
}

// The table name is put into the statement as text, since a parameter can stand only for a value.
// Pass a literal from the code here, never client input.
bool RowExists(db::Database& db, const char* table, std::int32_t recNo) {
  db::Query q(db);
  q.Add(std::string("SELECT RecNo FROM ") + table + " WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return !q.Eof();
}

// The steps both stores share up to the kind: the employee and the order
// (and the resource), then the server's time. 0 when the booking may be
// written; mitID and now are set then.
int CheckBooking(db::Database& db, const BDEBookingInput& input, std::int32_t ressID, std::int32_t& mitID,
                 TDateTime& now) {
  mitID = GetMitarbeiterRecNoByPersNr(input.persNr, &db);
  if (mitID == 0 || input.orderID <= 0) return kResUnknownEmployee;
  // Without these checks the booking would be stored on an order or a
  // resource that does not exist, and the client told it succeeded.
  if (!RowExists(db, "tbl_proj_level", input.orderID)) return kResInvalid;
  // Only 0 means "no resource"; a negative number is looked up as well and refused when no row has
  // it.
  if (ressID != 0 && !RowExists(db, "tbl_stamm_ress", ressID)) return kResInvalid;
  now = GetServerDateTime();
  return kResOk;
}

tZeitbuchung_BDE MakeBooking(db::Database& db, const BDEBookingInput& input, std::int32_t mitID, TDateTime now) {
  tZeitbuchung_BDE b;
  b.MitID = mitID;
  // Date and time come from the same reading of the clock, so a booking around midnight cannot get
  // the date of one day and the time of the other.
  b.Datum.SetDateTime(now);
  b.Zeit.SetDateTime(now);
  b.Art = static_cast<std::uint8_t>(input.kind);
  b.ProjID = input.orderID;
  b.EbeneID = GetProjEbeneID(input.orderID, &db);
  b.Herkunft = kHerkunftServer;
  b.Org_Datum = b.Datum;
  b.Org_Zeit = b.Zeit;
  b.Org_Art = b.Art;
  b.Beschreibung = input.lines;
  return b;
}

}  // namespace

int StoreBDEBuchung(const BDEBookingInput& input, std::int32_t ressID, double qtyGood, double qtyBad, double qtyRedo,
                    tZeitbuchung_BDE& booking, tRessBuchung_BDE& ressBooking) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  std::int32_t mitID = 0;
  TDateTime now = 0;
  if (const int code = CheckBooking(db.Get(), input, ressID, mitID, now); code != kResOk) return code;

  int code = kResStoreFailed;
  // Asked before the first insert, so that answer 9 leaves no production booking behind.
  if (ressID > 0 && input.kind == 'M' && GetRessNeedsOperator(ressID, &db.Get())) return kResNeedsOperator;
  if (!IsBookingKind(input.kind)) return code;

  const std::int32_t combined = GlobalSettings_BDE.CombinedSetTarget;
  booking = MakeBooking(db.Get(), input, mitID, now);
  // With a resource, setting 0 puts the quantities on the production booking alone, 1 on the
  // resource booking alone, and another value on neither.
  if (ressID == 0 || combined == 0) {
    booking.QtyGood = qtyGood;
    booking.QtyBad = qtyBad;
    booking.QtyRedo = qtyRedo;
  }
  bool duplicate = false;
  // A false return leaves the code at kResStoreFailed but does not stop the resource step below.
  if (InsertZeitbuchungBDE(booking, mitID, kBookingModeServer, &db.Get(), duplicate)) code = kResOk;

  if (ressID > 0) {
    // Drops the outcome of the first insert, so the answer now depends on the resource booking.
    code = kResStoreFailed;
    ressBooking.Clear();
    ressBooking.RessID = ressID;
    ressBooking.Datum = booking.Datum;
    ressBooking.Zeit = booking.Zeit;
    ressBooking.Art = booking.Art;
    ressBooking.ProjID = booking.ProjID;
    ressBooking.EbeneID = booking.EbeneID;
    ressBooking.Herkunft = kHerkunftServer;
    ressBooking.Org_Datum = booking.Org_Datum;
    ressBooking.Org_Zeit = booking.Org_Zeit;
    ressBooking.Org_Art = booking.Org_Art;
    if (combined == 1) {
      ressBooking.QtyGood = qtyGood;
      ressBooking.QtyBad = qtyBad;
      ressBooking.QtyRedo = qtyRedo;
    }
    if (InsertRessBuchung(ressBooking, ressID, kBookingModeServer, &db.Get(), duplicate)) code = kResOk;
  }
  return code;
}

// Passes resource 0, which skips the resource check. The caller's booking stays untouched until
// all checks have passed.
int StoreProjBuchung(const BDEBookingInput& input, tZeitbuchung_BDE& booking) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  std::int32_t mitID = 0;
  TDateTime now = 0;
  if (const int code = CheckBooking(db.Get(), input, 0, mitID, now); code != kResOk) return code;
  if (!IsBookingKind(input.kind)) return kResStoreFailed;
  booking = MakeBooking(db.Get(), input, mitID, now);
  bool duplicate = false;
  return InsertZeitbuchungBDE(booking, mitID, kBookingModeServer, &db.Get(), duplicate) ? kResOk : kResStoreFailed;
}

}  // namespace kalvex::selfdesk
