/*
 * Stores a production or resource booking together with its order follow-up, so that both are
 * written or neither is. Each public insert turns away an ID of 0, picks its statement and hands
 * InsertWithFollowUp a callback that binds the values; from there the order is bind, insert,
 * follow-up, commit. The two parameter setters share BindCommon and add the fields of their own
 * table. Failures travel as exceptions inside the transaction, and a key violation is turned back
 * into a false answer with duplicate set.
 */
#include "model/tree/bde_booking_writer.h"

#include <exception>
#include <functional>

#include "model/settings/benutzer.h"
#include "model/access/model_database.h"
#include "model/tree/proj_followup.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The parameter names must match those bound in BindCommon and SetZeitbuchungBDEParams, so a new
// column needs a change here and in one of them.
const char* const kInsertBDE =
    "INSERT INTO tbl_zeit_bde (MitID, AusweisNr, Datum, Zeit, Art, Herkunft, ProjID, EbeneID, Org_Datum, Org_Zeit, "
    "Org_Art,\n"
    " Changed, Changed_By, Changed_On, Status, Device_ID, QtyGood, QtyBad, QtyRedo, Beschreibung, Checked)\n"
    " VALUES (:MitID, :AusweisNr, :Datum, :Zeit, :Art, :Herkunft, :ProjID, :EbeneID, :Org_Datum, :Org_Zeit, "
    ":Org_Art,\n"
    " :Changed, :Changed_By, :Changed_On, :Status, :Device_ID, :QtyGood, :QtyBad, :QtyRedo, :Beschreibung, :Checked)";

const char* const kInsertRess =
    "INSERT INTO tbl_zeit_ress (RessID, AusweisNr, Datum, Zeit, Art, Herkunft, ProjID, EbeneID, Org_Datum, Org_Zeit, "
    "Org_Art,\n"
    " Changed, Changed_By, Changed_On, Status, Device_ID, QtyStr, QtyGood, QtyBad, QtyRedo)\n"
    " VALUES (:RessID, :AusweisNr, :Datum, :Zeit, :Art, :Herkunft, :ProjID, :EbeneID, :Org_Datum, :Org_Zeit, "
    ":Org_Art,\n"
    " :Changed, :Changed_By, :Changed_On, :Status, :Device_ID, :QtyStr, :QtyGood, :QtyBad, :QtyRedo)";

bool WritesOwner(int mode) { return mode == 1 || mode == 4; }

// The fields both kinds of booking share.
template <class Booking>
void BindCommon(int mode, db::Query& q, const Booking& b) {
  q.ParamByName("Datum") = Value::Date(b.Datum.GetDateTime());
  q.ParamByName("Zeit") = Value::Time(b.Zeit.GetDateTime());
  q.ParamByName("Art") = static_cast<std::int32_t>(b.Art);
  q.ParamByName("Herkunft") = static_cast<std::int32_t>(b.Herkunft);
  q.ParamByName("ProjID") = b.ProjID;
  q.ParamByName("EbeneID") = b.EbeneID;
  if (WritesOwner(mode)) {
    q.ParamByName("AusweisNr") = b.AusweisNr;
    // Org_Datum alone decides for all three original values. A booking at 07:00 with a null
    // Org_Datum stores 07:00 as Org_Zeit as well, even when its own Org_Zeit holds another time.
    const bool original = !b.Org_Datum.IsNull();
    q.ParamByName("Org_Datum") = Value::Date((original ? b.Org_Datum : b.Datum).GetDateTime());
    q.ParamByName("Org_Zeit") = Value::Time((original ? b.Org_Zeit : b.Zeit).GetDateTime());
    q.ParamByName("Org_Art") = static_cast<std::int32_t>(original ? b.Org_Art : b.Art);
    q.ParamByName("Device_ID") = b.Device_ID;
  }
  q.ParamByName("Changed") = b.Changed;
  q.ParamByName("Changed_By") = (mode == 1 || mode == 2) ? CurrentBenutzer.UserID : 0;
  // The stamp is the moment of binding, whatever the booking's Changed field says.
  q.ParamByName("Changed_On") = Value::DateTime(Now());
  q.ParamByName("Status") = static_cast<std::int32_t>(b.Status);
  q.ParamByName("QtyGood") = b.QtyGood;
  q.ParamByName("QtyBad") = b.QtyBad;
  q.ParamByName("QtyRedo") = b.QtyRedo;
}

template <class Booking>
bool InsertWithFollowUp(const Booking& booking, const char* sql, db::Database* database, bool& duplicate,
                        const std::function<bool(db::Query&)>& bind) {
  db::Database& db = ModelDatabase(database);
  // One transaction for the booking and its follow-up; a savepoint when the
  // caller has one open, so the caller's earlier work stays.
  db::Transaction tx(db);
  try {
    db::Query q(db);
    q.SetSQL(sql);
    // Thrown inside the try so that the rollback below runs; the kind Other keeps it from being
    // taken for a duplicate.
    if (!bind(q)) throw db::DbError(db::ErrorKind::Other, "The booking's values could not be bound");
    q.ExecSQL();
    bool writeFailed = false;
    UpdateProjStatusByBuchung(booking.ProjID, booking.Art, false, booking.Datum, booking.Zeit, booking.QtyGood,
                              booking.QtyBad, booking.QtyRedo, &db, &writeFailed);
    // The follow-up reports a failed write through the flag, so it is turned into an exception
    // here; otherwise the commit would store the booking without its follow-up.
    if (writeFailed) throw db::DbError(db::ErrorKind::Other, "The order follow-up of a booking could not be written");
    tx.Commit();
    return true;
  } catch (const db::DbError& e) {
    // Undone before the kind is looked at, so a duplicate and an error passed on both leave
    // nothing of this call behind.
    tx.Rollback();
    if (e.Kind() != db::ErrorKind::KeyViolation) throw;
    duplicate = true;
    return false;
  }
}

}  // namespace

// A false answer can leave part of the parameters bound, so the query must not be run after it.
bool SetZeitbuchungBDEParams(int mode, db::Query& q, const tZeitbuchung_BDE& b, std::int32_t mitID) {
  try {
    if (WritesOwner(mode)) q.ParamByName("MitID") = mitID;
    BindCommon(mode, q, b);
    q.ParamByName("Beschreibung") = LinesToText(b.Beschreibung);
    q.ParamByName("Checked") = b.Checked;
    return true;
  } catch (const std::exception& e) {
    // False means unbound: the insert then fails the call with its own error, writing nothing.
    LogFailureByResult("SetZeitbuchungBDEParams", e);
    return false;
  }
}

bool SetRessBuchungParams(int mode, db::Query& q, const tRessBuchung_BDE& b, std::int32_t ressID) {
  try {
    if (WritesOwner(mode)) q.ParamByName("RessID") = ressID;
    BindCommon(mode, q, b);
    // QtyStr appears only in the tbl_zeit_ress statement, so it is bound here and not in
    // BindCommon.
    q.ParamByName("QtyStr") = std::string();
    return true;
  } catch (const std::exception& e) {
    // False means unbound: the insert then fails the call with its own error, writing nothing.
    LogFailureByResult("SetRessBuchungParams", e);
    return false;
  }
}

bool InsertZeitbuchungBDE(const tZeitbuchung_BDE& booking, std::int32_t mitID, int mode, db::Database* db,
                          bool& duplicate) {
  // Reset first, so the caller can tell the two false answers apart: with duplicate still false
  // the ID was 0, with duplicate true the key was violated.
  duplicate = false;
  if (mitID == 0) return false;
  return InsertWithFollowUp(booking, kInsertBDE, db, duplicate,
                            [&](db::Query& q) { return SetZeitbuchungBDEParams(mode, q, booking, mitID); });
}

bool InsertRessBuchung(const tRessBuchung_BDE& booking, std::int32_t ressID, int mode, db::Database* db,
                       bool& duplicate) {
  duplicate = false;
  if (ressID == 0) return false;
  return InsertWithFollowUp(booking, kInsertRess, db, duplicate,
                            [&](db::Query& q) { return SetRessBuchungParams(mode, q, booking, ressID); });
}

}  // namespace kalvex
