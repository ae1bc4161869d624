#include "apps/selfdesk/server/login_check.h"

#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "apps/selfdesk/server/wrong_pin_guard.h"
#include "common/core/obdate.h"
#include "model/bookings/anwesenheit.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/master/mitarbeiter_table.h"
#include "model/master/mitarbeiter_update.h"

namespace kalvex::selfdesk {
namespace {

constexpr std::int32_t kMaxPin = 999999;

tObDateRange TodayRange() {
  tObDateRange today;
  today.From.SetToday();
  today.To = today.From;
  return today;
}

// Reads the employee; a failed read leaves a cleared record.
bool ReadEmployee(LoginEmployee& login, std::int32_t mitID, db::Database& db) {
  if (ReadMitarbeiter(login.employee, mitID, &db)) return true;
  login.employee.Clear();
  return false;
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

int CheckESSLogin(const std::string& persNr, std::int32_t pin, bool terminal, bool checkPin, bool web,
                  LoginEmployee& login) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const tObDateRange today = TodayRange();
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;
  if (!ReadEmployee(login, mitID, db.Get())) return kResUnknownEmployee;
  const tMitarbeiter& m = login.employee;
  if (!terminal && !m.ESSGeneral) return kResNoRight;
  if (terminal && !m.ESSSoftTerm) return kResNoTerminalRight;
  if (!IsMitarbeiterBeschaeftigt(mitID, today, &db.Get())) return kResUnknownEmployee;
  if (web && !m.ESSWebGeneral) return kResNoWebRight;
  if (checkPin && !PinAccepted(mitID, m.ESS_PIN, pin)) return kResWrongPin;
  login.istVorgesetzter = CountMitarbeiterOfVorgesetzter(mitID, &db.Get()) > 0;
  return kResOk;
}

int CheckTagIDLogin(bool terminal, bool web, LoginEmployee& login, std::int64_t tagID) {
  WorkerDatabase db;
  if (!db) return kResUnknownBadge;
  const std::int32_t mitID = GetMitarbeiterRecNoByAusweisNr(false, &db.Get(), tagID);
  if (mitID == 0) return kResUnknownBadge;
  if (!ReadEmployee(login, mitID, db.Get())) return kResUnknownEmployee;
  const tMitarbeiter& m = login.employee;
  if (!terminal && !m.ESSGeneral) return kResNoRight;
  if (terminal && !m.ESSSoftTerm) return kResNoTerminalRight;
  if (!IsMitarbeiterBeschaeftigt(mitID, TodayRange(), &db.Get())) return kResNoRight;
  if (web && !m.ESSWebGeneral) return kResNoWebRight;
  login.istVorgesetzter = CountMitarbeiterOfVorgesetzter(mitID, &db.Get()) > 0;
  return kResOk;
}

int ChangeESSPIN(const std::string& persNr, std::int32_t oldPin, std::int32_t newPin) {
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;
  LoginEmployee login;
  if (!ReadEmployee(login, mitID, db.Get())) return kResUnknownEmployee;
  const tMitarbeiter& m = login.employee;
  if (!m.ESSGeneral || !IsMitarbeiterBeschaeftigt(mitID, TodayRange(), &db.Get())) return kResNoRight;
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
