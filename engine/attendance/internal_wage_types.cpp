#include "engine/attendance/internal_wage_types.h"

#include <array>
#include <memory>
#include <string>

#include "engine/attendance/ergebnis.h"
#include "engine/attendance/rule_lists.h"
#include "model/master/stamm_tables.h"
#include "platform/utf8.h"

namespace kalvex {

namespace {

IndexedArray<std::string_view, 1, 10> MakeTable(bool plus) {
  static constexpr std::array<std::string_view, 10> kPlus = {"99999101", "99999102", "99999103", "99999104",
                                                             "99999105", "99999106", "99999107", "99999108",
                                                             "99999109", "99999110"};
  static constexpr std::array<std::string_view, 10> kMinus = {"99999201", "99999202", "99999203", "99999204",
                                                              "99999205", "99999206", "99999207", "99999208",
                                                              "99999209", "99999210"};
  IndexedArray<std::string_view, 1, 10> table;
  for (int n = 1; n <= 10; ++n) table[n] = (plus ? kPlus : kMinus)[static_cast<std::size_t>(n - 1)];
  return table;
}

struct InternalWageType {
  std::string_view nummer;
  std::string_view bezeichnung;
  double wert;
};

// In the order they are registered.
constexpr std::array<InternalWageType, 20> kInternal = {{
    {kLA_Anwesenheit, "Anwesenheit (bewertet)", 100},
    {kLA_PauseProfil, "Pause laut Pausenprofil", 100},
    {kLA_PauseErfasst, "erfaßte Pause", 100},
    {kLA_PauseAusnahme, "abweichende Pause (Ausnahme)", 100},
    {kLA_MehrarbeitZugeordnet, "Mehrarbeit (zugeordnet)", 100},
    {kLA_MehrarbeitOffen, "Mehrarbeit (nicht zugeordnet)", 100},
    {kLA_KontoGutschrift, "manuelle Kontengutschrift", 100},
    {kLA_KontoBelastung, "manuelle Kontenbelastung", 100},
    {kLA_FehlZugeordnet, "Fehlstunden (zugeordnet)", -100},
    {kLA_FehlOffen, "Fehlstunden (nicht zugeordnet)", -100},
    {kLA_Sollzeit, "Sollzeit laut Zeitprofil", 100},
    {kLA_AutoBelastung, "automatische Kontenbelastung", 100},
    {kLA_AutoGutschrift, "automatische Kontengutschrift", 100},
    {kLA_SimHalbFehl, "sim. Anwesenheit wg. 1/2 Fehl", 100},
    {kLA_AnwesenheitUnbewertet, "Anwesenheit (unbewertet)", 100},
    {kLA_SollFeiertag, "entfallenes Soll wg. Feiertag", 100},
    {kLA_Kurzarbeit, "Kurzarbeit (stundenweise)", 100},
    {kLA_LfzWochenUeb, "für Wochenüberstunden relevante Lfz.", 100},
    {kLA_MehrVirtuell, "Mehrarbeit virtuell (Ausnahme)", 100},
    {kLA_FehlVerrechnet, "mit Fehlstunden verrechnet", 100},
}};

}  // namespace

const IndexedArray<std::string_view, 1, 10> kPlusLA = MakeTable(true);
const IndexedArray<std::string_view, 1, 10> kMinusLA = MakeTable(false);

std::int32_t AccountOfMinusLA(std::string_view nummer) {
  // Only the minus wage types are 8 digits starting 999992: a cheap test
  // before the comparison with the ten numbers.
  if (nummer.size() != 8 || !nummer.starts_with("999992")) return 0;
  for (std::int32_t k = 1; k <= 10; ++k) {
    if (nummer == kMinusLA[k]) return k;
  }
  return 0;
}

namespace {

// A list that holds the number keeps its record (the insert would refuse
// the new one): once per open cache period the record is built, not for
// every employee of a recalculation.
template <class List>
void InsertUnlessHeld(List& list, std::string_view nummer, std::string_view bezeichnung, double wert) {
  std::string number = utf8::Left(nummer, 10);
  if (list.Find(number) != nullptr) return;
  auto record = std::make_unique<tLohnart>();
  record->Clear();
  record->Nummer = std::move(number);
  record->Bezeichnung = utf8::Left(bezeichnung, 50);
  record->Wert = wert;
  record->Intern = true;
  list.InsertRecord(std::move(record));
}

}  // namespace

void RegisterInternalWageType(std::string_view nummer, std::string_view bezeichnung, double wert,
                              tErgebnis_PZE_Vorstufe& result) {
  if (CachesActive() && WageTypeCache() != nullptr) {
    InsertUnlessHeld(*WageTypeCache(), nummer, bezeichnung, wert);
  } else {
    InsertUnlessHeld(result.WageTypes, nummer, bezeichnung, wert);
  }
}

void RegisterInternalWageTypes(tErgebnis_PZE_Vorstufe& result) {
  const bool shared = CachesActive() && WageTypeCache() != nullptr;
  // The open cache keeps what it was given until it is closed: once all
  // forty are in it, the other employees of the batch find each held and
  // would only search for them.
  static std::uint64_t registeredIn = 0;  // the cache generation, 0 for none
  if (shared && registeredIn == CalcCachesGeneration()) return;
  for (const InternalWageType& w : kInternal) RegisterInternalWageType(w.nummer, w.bezeichnung, w.wert, result);
  // A list that holds an account wage type keeps it anyway: its account
  // name is not read again (once per open cache period, or per run).
  const auto held = [&](std::string_view nummer) {
    return shared ? WageTypeCache()->Find(nummer) != nullptr : result.WageTypes.Find(nummer) != nullptr;
  };
  std::string names[11];  // each account's name read once for its two wage types
  for (int n = 1; n <= 10; ++n) {
    if (held(kPlusLA[n]) && held(kMinusLA[n])) continue;
    names[n] = GetZeitkontoBezeichnung(n);
  }
  for (int n = 1; n <= 10; ++n) {
    if (!held(kPlusLA[n])) RegisterInternalWageType(kPlusLA[n], names[n] + " (+)", 100, result);
  }
  for (int n = 1; n <= 10; ++n) {
    if (!held(kMinusLA[n])) RegisterInternalWageType(kMinusLA[n], names[n] + " (-)", -100, result);
  }
  if (shared) registeredIn = CalcCachesGeneration();
}

}  // namespace kalvex
