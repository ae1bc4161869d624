// The small texts the four reports compute from their rows: day error
// texts, the journal's profile column, hours as numbers or as hours and
// minutes, the time list's kind texts and the production evaluation's
// costing rule.
#pragma once

#include <cstdint>
#include <string>

namespace kalvex::selfdesk {

// The text of a day error code of the attendance evaluation: 0 empty, 10 to
// 33 the error, anything else (negative numbers too) "<unbekannt>".
std::string GetJournalFehlertext(std::int32_t number);

// The journal's profile column: kind 4 " S " profile "." week (the last two
// characters "#" when the target week differs), 5 " W " profile, 7 "M "
// profile, 9 " E"; other kinds nothing.
std::string JournalProfileText(std::int32_t profilart, std::int32_t profil, std::int32_t weekSoll,
                               std::int32_t weekIst);

// Hours with two decimals ("7,75"), or with inMinutes as hours and minutes
// ("7:45", "-0:30").
std::string HoursText(double hours, bool inMinutes);

// "So" .. "Sa" for the weekday of a date (0 Sunday).
std::string WeekdayShort(int weekday);

// The time list's kind text: 75 "Kommen", 71 "Gehen", 0 to 9
// "Gehtgrund #n", anything else "<unbekannt>".
std::string ZeitKindText(std::int32_t art);

// One production result costed: the value factor (Faktor_Wert / 100, 0
// counting as 1 and below 0 as 0), the duration Dauer x Faktor_Zeit, the
// rate Satz_Mit x factor + Satz_Gem and the cost rate x duration.
struct BdeCosting {
  double factor = 1, duration = 0, rate = 0, cost = 0;
};
BdeCosting CostBdeResult(double dauer, double faktorZeit, double faktorWert, double satzMit, double satzGem);

}  // namespace kalvex::selfdesk
