/*
 * Copies and resets the employee and period-close records, in memory only and without a query.
 * Copying works in layers: the base class moves the employee fields, and
 * tMitarbeiterAusw::AssignTo adds the accounts when the target has them too. The Clear methods
 * keep the same order, base part first. In a close with accounts the array index and the account's
 * Nummer must agree, so its constructor and its Clear both end in NumberAccounts.
 */
#include "model/master/mitarbeiter.h"

namespace kalvex {

void tMitarbeiter::Assign(const tMitarbeiter& source) {
  // The plain copy of the employee part; a derived record's own fields stay.
  if (&source != this) tMitarbeiter::operator=(source);
}

// The qualified operator= writes the employee part only, whatever class the target really has.
void tMitarbeiter::AssignTo(tMitarbeiter& target) const {
  if (&target != this) target.tMitarbeiter::operator=(*this);
}

void tMitarbeiter::Clear() {
  // Every field as a new record has it, then the values that differ.
  tMitarbeiter::operator=(tMitarbeiter{});
  // These two must follow the reset, which has just set them to false and 0.
  StammJN = true;
  JahrAbMonat = 1;
}

std::int32_t tMitarbeiter::GetKalIDbyDate(const tObDate&) const { return DefCalendar; }

std::string tMitarbeiter::GetLohnPersNr() const { return LohnPersNr.empty() ? PersNr : LohnPersNr; }

// With an empty Nachname and Vorname and PersNr "17" the result is "<leer>, Persnr.: 17".
std::string tMitarbeiter::GetNVPString() const {
  std::string s = Nachname.empty() ? std::string("<leer>") : Nachname;
  if (!Vorname.empty()) s += ", " + Vorname;
  if (!PersNr.empty()) s += ", Persnr.: " + PersNr;
  return s;
}

std::string tMitarbeiter::GenderString() const {
  switch (Geschlecht) {
    case 1:
      return "M";
    case 2:
      return "W";
    default:
      return "?";
  }
}

void tMitarbeiter::SumUrlSaldo() {
  UrlSaldo = 0;
  UrlSalDat = Now();
}

std::int32_t tMitarbeiter::GetAnwByDate(const tObDate&) const { return 0; }
std::int32_t tMitarbeiter::GetBeschByDate(const tObDate&) const { return 0; }
std::int32_t tMitarbeiter::NormalAbt() const { return 0; }
std::int32_t tMitarbeiter::GesamtVortrag(std::int32_t) const { return 0; }
std::string tMitarbeiter::GetAbtByDate(const tObDate&) const { return {}; }
bool tMitarbeiter::IsMemberOfAbt(std::int32_t, const tObDate&) const { return false; }
void tMitarbeiter::LetzterEintritt(tObDate&) const {}
void tMitarbeiter::LetzterAustritt(tObDate&) const {}

void tMitarbeiterAusw::Assign(const tMitarbeiter& source) { tMitarbeiter::Assign(source); }

void tMitarbeiterAusw::AssignTo(tMitarbeiter& target) const {
  tMitarbeiter::AssignTo(target);
  // A plain tMitarbeiter gives a null pointer here and already has all it can hold; the second
  // test keeps an employee from copying its accounts onto itself.
  auto* ausw = dynamic_cast<tMitarbeiterAusw*>(&target);
  if (ausw == nullptr || ausw == this) return;
  for (int i = 1; i <= 10; ++i) Zeitkonto[i].AssignTo(ausw->Zeitkonto[i]);
  for (int i = 1; i <= 4; ++i) UrlKonto[i].AssignTo(ausw->UrlKonto[i]);
  for (int i = 1; i <= 5; ++i) DayCounter[i].AssignTo(ausw->DayCounter[i]);
}

void tMitarbeiterAusw::Clear() {
  tMitarbeiter::Clear();
  for (auto& k : Zeitkonto) k.Clear();
  for (auto& k : UrlKonto) k.Clear();
  for (auto& k : DayCounter) k.Clear();
}

void tMitAbschluss::Clear() { tMitAbschluss::operator=(tMitAbschluss{}); }

tMitAbschlussAusw::tMitAbschlussAusw() { NumberAccounts(); }

void tMitAbschlussAusw::Clear() {
  tMitAbschluss::Clear();
  for (auto& k : Zeitkonto) k.Clear();
  for (auto& k : UrlKonto) k.Clear();
  for (auto& k : DayCounter) k.Clear();
  // Has to come after the loops, because each account's Clear sets Nummer to 0.
  NumberAccounts();
}

void tMitAbschlussAusw::NumberAccounts() {
  for (int i = 1; i <= 10; ++i) Zeitkonto[i].Nummer = i;
  for (int i = 1; i <= 4; ++i) UrlKonto[i].Nummer = i;
  for (int i = 1; i <= 5; ++i) DayCounter[i].Nummer = i;
}

}  // namespace kalvex
