// The log-in checks that "/common" and "/swt" share, the PIN change, and the
// answer fields of a log-in. Each check takes its own request database and
// gives it back on every path; the caller holds its module's lock.
//
// Codes: 0 logged in; 2 no self-service right (by badge also: not employed
// today); 3 wrong or missing PIN, or locked out by the wrong-PIN guard;
// 4 unknown or unreadable employee, no request database, not employed today
// (by personnel number); 14 no web right; 17 unknown badge; 18 no
// software-terminal right.
#pragma once

#include <cstdint>
#include <string>

#include "model/master/mitarbeiter.h"
#include "platform/db/database.h"
#include "platform/http/remote_values.h"

namespace kalvex::selfdesk {

// The employee a check found, and whether others name them as supervisor
// (set only when the check succeeds). The record holds the fields the answer
// and the checks use (RecNo, PersNr, the names, AusweisNr, Vorgesetzter, the
// PIN and the rights); the others stay cleared.
struct LoginEmployee {
  tMitarbeiter employee;
  bool istVorgesetzter = false;
};

// What a log-in decides on besides the record, read with it in one
// statement on db.
struct LoginFacts {
  std::int32_t mitID = 0;  // 0: no such employee (or the read failed)
  bool employedToday = false;
  std::int32_t staff = 0;  // employees naming them as supervisor
};
LoginFacts ReadLoginFactsByPersNr(db::Database& db, const std::string& persNr, LoginEmployee& login);

int CheckESSLogin(const std::string& persNr, std::int32_t pin, bool terminal, bool checkPin, bool web,
                  LoginEmployee& login);
// By the main badge number; there is no PIN check.
int CheckTagIDLogin(bool terminal, bool web, LoginEmployee& login, std::int64_t tagID);

// 0 changed; 2, 3, 4 as above; 6 the row could not be written; 7 a new PIN
// outside 1 to 999999 (it would be stored as "no PIN" and lock the employee
// out), nothing written.
int ChangeESSPIN(const std::string& persNr, std::int32_t oldPin, std::int32_t newPin);

// Appends PNr, NN, VN and the twelve rights to the answer. Code 4 sends
// unknownPersNr as PNr, "unbekannt" as names and false rights; every other
// code the employee's values.
void SetLoginFields(http::CallResult& result, int code, const std::string& unknownPersNr, const LoginEmployee& login);

}  // namespace kalvex::selfdesk
