#include "apps/selfdesk/server/login_check.h"

#include <exception>

#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "apps/selfdesk/server/wrong_pin_guard.h"
#include "common/base/basefunc.h"
#include "common/core/obdate.h"
#include "model/bookings/booking_fields.h"
#include "model/bookings/presence_rules.h"
#include "model/master/mitarbeiter_update.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {
namespace {

constexpr std::int32_t kMaxPin = 999999;

tObDateRange TodayRange() {
  tObDateRange today;
  today.From.SetToday();
  today.To = today.From;
  return today;
}

// Everything a log-in decides on, read in one statement: the employee's
// columns the answer and the checks need, one row per employment period
// (NULLs without one) and the count of employees naming them as supervisor.
// The log-in runs under its module's lock, so each statement saved there is
// saved for every waiting caller.
enum LoginColumn {
  kRecNo, kPersNr, kNachname, kVorname, kAusweisNr, kVorgesetzter, kPin,
  kGeneral, kSoftTerm, kRequests, kSelfEval, kWebGeneral, kWebSoftTerm, kWebRequests, kWebSelfEval,
  kUseEPlan, kBdeManual, kStaff, kEintritt, kAustritt
};

constexpr const char* kLoginColumns =
    "SELECT m.RecNo, m.PersNr, m.Nachname, m.Vorname, m.AusweisNr, m.Vorgesetzter, m.ESS_PIN,"
    " m.ESSGeneral, m.ESSSoftTerm, m.ESSRequests, m.ESSSelfEval,"
    " m.ESSWebGeneral, m.ESSWebSoftTerm, m.ESSWebRequests, m.ESSWebSelfEval, m.UseEPlan, m.BDEPermitManual,"
    " (SELECT COUNT(*) FROM tbl_mit v WHERE v.Vorgesetzter = m.RecNo) AS kx_staff,"
    " b.Eintritt, b.Austritt"
    " FROM tbl_mit m LEFT JOIN tbl_mit_bzeiten b ON b.MitID = m.RecNo";

using booking_fields::FieldDate;

std::string Text(const Value& v) { return v.IsNull() ? std::string() : CutShortStr(v.AsString(), 255); }

// The facts of the employee the statement picks. The personnel number picks
// the lowest RecNo, the badge the highest, as the single look-ups did. A row
// that cannot be decoded leaves no employee and a cleared record.
LoginFacts ReadLoginFacts(db::Database& db, const char* where, const char* param, Value value,
                          LoginEmployee& login) {
  LoginFacts facts;
  login.employee.Clear();
  // A failing statement reaches the caller, as every read's does: on a lost
  // connection that is what starts the reconnect.
  db::Query q(db);
  q.Add(kLoginColumns);
  q.Add(where);
  q.ParamByName(param) = std::move(value);
  q.Open();
  if (q.IsEmpty()) return facts;
  try {
    tMitarbeiter& m = login.employee;
    m.RecNo = VarAsIntDef(q.Field(kRecNo), 0);
    m.PersNr = Text(q.Field(kPersNr));
    m.Nachname = Text(q.Field(kNachname));
    m.Vorname = Text(q.Field(kVorname));
    m.AusweisNr = VarAsInt64(q.Field(kAusweisNr));
    m.Vorgesetzter = VarAsIntDef(q.Field(kVorgesetzter), 0);
    m.ESS_PIN = ShortStrToInt(Text(q.Field(kPin)));
    m.ESSGeneral = VarAsBool(q.Field(kGeneral));
    m.ESSSoftTerm = VarAsBool(q.Field(kSoftTerm));
    m.ESSRequests = VarAsBool(q.Field(kRequests));
    m.ESSSelfEval = VarAsBool(q.Field(kSelfEval));
    m.ESSWebGeneral = VarAsBool(q.Field(kWebGeneral));
    m.ESSWebSoftTerm = VarAsBool(q.Field(kWebSoftTerm));
    m.ESSWebRequests = VarAsBool(q.Field(kWebRequests));
    m.ESSWebSelfEval = VarAsBool(q.Field(kWebSelfEval));
    m.UseEPlan = VarAsBool(q.Field(kUseEPlan));
    m.BDEPermitManual = VarAsBool(q.Field(kBdeManual));
    facts.staff = VarAsIntDef(q.Field(kStaff), 0);
    const tObDateRange today = TodayRange();
    tObDateRange overlap;
    for (; !q.Eof() && !facts.employedToday; q.Next()) {
      if (q.Field(kEintritt).IsNull() && q.Field(kAustritt).IsNull()) continue;  // no period (the outer join)
      facts.employedToday =
          EmploymentOverlap(FieldDate(q.Field(kEintritt)), FieldDate(q.Field(kAustritt)), today, overlap) > 0;
    }
    facts.mitID = m.RecNo;
  } catch (const std::exception& e) {
    // An unreadable row is an unknown employee (4): the log-in reports no more than its code.
    login.employee.Clear();
    facts = LoginFacts{};
    LogFailureByResult("ReadLoginFacts", e);
  }
  return facts;
}

LoginFacts ReadLoginFactsByBadge(db::Database& db, std::int64_t tagID, LoginEmployee& login) {
  login.employee.Clear();
  if (tagID <= 0) return {};
  return ReadLoginFacts(db, " WHERE m.RecNo = (SELECT MAX(RecNo) FROM tbl_mit WHERE AusweisNr = :AusweisNr)",
                        "AusweisNr", Value(tagID), login);
}

// The PIN step with the wrong-PIN guard: a locked-out employee is refused
// without looking at the PIN.
bool PinAccepted(std::int32_t mitID, std::int32_t storedPin, std::int32_t givenPin) {
  WrongPinGuard& guard = LoginPinGuard();
  if (guard.Locked(mitID)) return false;
  if (storedPin == 0 || givenPin != storedPin) {
    guard.Wrong(mitID);
    return false;
  }
  guard.Right(mitID);
  return true;
}

}  // namespace

LoginFacts ReadLoginFactsByPersNr(db::Database& db, const std::string& persNr, LoginEmployee& login) {
  login.employee.Clear();
  if (persNr.empty()) return {};
  return ReadLoginFacts(db, " WHERE m.RecNo = (SELECT MIN(RecNo) FROM tbl_mit WHERE PersNr = :PersNr)", "PersNr",
                        Value(persNr), login);
}

int CheckESSLogin(const std::string& persNr, std::int32_t pin, bool terminal, bool checkPin, bool web,
                  LoginEmployee& login) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const LoginFacts facts = ReadLoginFactsByPersNr(db.Get(), persNr, login);
  if (facts.mitID == 0) return kResUnknownEmployee;
  const tMitarbeiter& m = login.employee;
  if (!terminal && !m.ESSGeneral) return kResNoRight;
  if (terminal && !m.ESSSoftTerm) return kResNoTerminalRight;
  if (!facts.employedToday) return kResUnknownEmployee;
  if (web && !m.ESSWebGeneral) return kResNoWebRight;
  if (checkPin && !PinAccepted(facts.mitID, m.ESS_PIN, pin)) return kResWrongPin;
  login.istVorgesetzter = facts.staff > 0;
  return kResOk;
}

int CheckTagIDLogin(bool terminal, bool web, LoginEmployee& login, std::int64_t tagID) {
  WorkerDatabase db;
  if (!db) return kResUnknownBadge;
  const LoginFacts facts = ReadLoginFactsByBadge(db.Get(), tagID, login);
  if (facts.mitID == 0) return kResUnknownBadge;
  const tMitarbeiter& m = login.employee;
  if (!terminal && !m.ESSGeneral) return kResNoRight;
  if (terminal && !m.ESSSoftTerm) return kResNoTerminalRight;
  if (!facts.employedToday) return kResNoRight;
  if (web && !m.ESSWebGeneral) return kResNoWebRight;
  login.istVorgesetzter = facts.staff > 0;
  return kResOk;
}

int ChangeESSPIN(const std::string& persNr, std::int32_t oldPin, std::int32_t newPin) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  LoginEmployee login;
  const LoginFacts facts = ReadLoginFactsByPersNr(db.Get(), persNr, login);
  const std::int32_t mitID = facts.mitID;
  if (mitID == 0) return kResUnknownEmployee;
  const tMitarbeiter& m = login.employee;
  if (!m.ESSGeneral || !facts.employedToday) return kResNoRight;
  if (!PinAccepted(mitID, m.ESS_PIN, oldPin)) return kResWrongPin;
  if (newPin < 1 || newPin > kMaxPin) return kResInvalid;
  // Only the PIN is written, not the whole row from the record: the record
  // holds hours in whole minutes, no NULLs and the plan's week rule for
  // DefaultWP, so writing it back would change columns nobody asked to change.
  return UpdateMitarbeiterESSPIN(newPin, mitID, &db.Get()) ? kResOk : kResStoreFailed;
}

void SetLoginFields(http::CallResult& result, int code, const std::string& unknownPersNr,
                    const LoginEmployee& login) {
  const bool known = code != kResUnknownEmployee;
  const tMitarbeiter& m = login.employee;
  result.Set("PNr", known ? m.PersNr : unknownPersNr);
  result.Set("NN", known ? m.Nachname : std::string("unbekannt"));
  result.Set("VN", known ? m.Vorname : std::string("unbekannt"));
  result.Set("fGen", known && m.ESSGeneral);
  result.Set("fSWT", known && m.ESSSoftTerm);
  result.Set("fBDE", known && m.BDEPermitManual);
  result.Set("fAusw", known && m.ESSSelfEval);
  result.Set("fEinsatz", known && m.UseEPlan);
  result.Set("fAntr", known && m.ESSRequests);
  result.Set("fWebGen", known && m.ESSWebGeneral);
  result.Set("fWebSWT", known && m.ESSWebSoftTerm);
  result.Set("fWebAusw", known && m.ESSWebSelfEval);
  result.Set("fWebAntr", known && m.ESSWebRequests);
  result.Set("fVorgAct", known && login.istVorgesetzter);
  result.Set("fVorgPsv", known && m.Vorgesetzter != 0);
}

}  // namespace kalvex::selfdesk
