/*
 * Turns a time-account posting into the text of one report variable; the row's kind decides the
 * wording and which account is looked up.
 */
#include "apps/selfdesk/reports/bew_liste_ausn.h"

#include <algorithm>
#include <cctype>

#include "common/base/server_texts.h"
#include "model/master/mitarbeiter_lookups.h"

namespace kalvex::selfdesk {

namespace {

constexpr std::int32_t kGutschrift = 6;
constexpr std::int32_t kBelastung = 7;

bool IsParmStr(std::string_view name) {
  constexpr std::string_view kName = "parmstr";
  // The sizes are compared first so that std::equal stays inside kName. Only the given name is
  // lowered, so kName must be in lower case. The cast keeps negative char values out of
  // std::tolower.
  return name.size() == kName.size() && std::equal(name.begin(), name.end(), kName.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

std::string Amount(double hours) { return FloatToStrFixed2(hours) + " h (" + HoursToHourMinText(hours) + ")"; }

}  // namespace

std::optional<std::string> repBewListeAusnGetValue(std::string_view variable, const AusnValueRow& row,
                                                   db::Database* db) {
  if (!IsParmStr(variable)) return std::nullopt;
  switch (row.Art) {
    // The amount keeps its sign in both kinds; only the wording tells credit from debit.
    case kGutschrift: return Amount(row.AccChg_Amount) + " auf Konto " + GetZeitkontoKurz(row.AccChg_Dest, db);
    case kBelastung: return Amount(row.AccChg_Amount) + " von Konto " + GetZeitkontoKurz(row.AccChg_Source, db);
    default: return std::string("???");
  }
}

}  // namespace kalvex::selfdesk
