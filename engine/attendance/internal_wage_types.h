// The evaluation's own wage types: attendance, breaks, overtime, missing
// hours, account postings. No table holds them; the run registers them in
// the wage-type list it reads (or in the process-wide cache while that is
// open), so that look-ups, line texts and sums treat them like any other.
//
// Each time account n has two: 999991nn "<account name> (+)" (Wert 100) and
// 999992nn "<account name> (-)" (Wert -100).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/core/indexed_array.h"

namespace kalvex {

class tErgebnis_PZE_Vorstufe;

inline constexpr std::string_view kLA_Anwesenheit = "99999000";           // attendance (valued)
inline constexpr std::string_view kLA_PauseProfil = "99999001";           // break of the break profile
inline constexpr std::string_view kLA_PauseErfasst = "99999002";          // booked break
inline constexpr std::string_view kLA_MehrarbeitZugeordnet = "99999003";  // overtime, assigned
inline constexpr std::string_view kLA_MehrarbeitOffen = "99999004";       // overtime, not assigned
inline constexpr std::string_view kLA_KontoGutschrift = "99999005";       // manual account credit
inline constexpr std::string_view kLA_KontoBelastung = "99999006";        // manual account debit
inline constexpr std::string_view kLA_FehlZugeordnet = "99999007";        // missing hours, assigned
inline constexpr std::string_view kLA_FehlOffen = "99999008";             // missing hours, not assigned
inline constexpr std::string_view kLA_PauseAusnahme = "99999009";         // deviating break (exception)
inline constexpr std::string_view kLA_Sollzeit = "99999010";              // target of the time profile
inline constexpr std::string_view kLA_AutoBelastung = "99999011";         // automatic account debit
inline constexpr std::string_view kLA_AutoGutschrift = "99999012";        // automatic account credit
inline constexpr std::string_view kLA_SimHalbFehl = "99999013";           // simulated attendance for half a day
inline constexpr std::string_view kLA_AnwesenheitUnbewertet = "99999014";
inline constexpr std::string_view kLA_SollFeiertag = "99999015";
inline constexpr std::string_view kLA_Kurzarbeit = "99999016";
inline constexpr std::string_view kLA_LfzWochenUeb = "99999017";
inline constexpr std::string_view kLA_MehrVirtuell = "99999018";
inline constexpr std::string_view kLA_FehlVerrechnet = "99999019";

// The plus (999991nn) and minus (999992nn) wage type of account 1..10;
// both tables hold exactly ten entries.
extern const IndexedArray<std::string_view, 1, 10> kPlusLA;
extern const IndexedArray<std::string_view, 1, 10> kMinusLA;
// The account 1..10 whose minus wage type the number is; 0 for any other.
std::int32_t AccountOfMinusLA(std::string_view nummer);

// A cleared wage type with the number (10 characters at most), name (50
// characters at most), Wert and the internal mark, kept in the process-wide
// cache while the caches are open, else in the result's list. A number the
// list holds already keeps its record.
void RegisterInternalWageType(std::string_view nummer, std::string_view bezeichnung, double wert,
                              tErgebnis_PZE_Vorstufe& result);

// All internal wage types in table order, then the account wage types of
// accounts 1..10 with " (+)", then with " (-)". The account names are read
// from the time-account master (GetZeitkontoBezeichnung); database errors
// reach the caller.
void RegisterInternalWageTypes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
