/*
 * Turns values already read from the rows into a day count, a presence state or a text, without a
 * query. ReadPresenceSet takes the absence's state only for an employee whose last booking gave 0
 * here.
 */
#include "model/bookings/presence_rules.h"

#include "common/base/basefunc.h"
#include "common/rules/reasons.h"
#include "model/bookings/zeitbuchung.h"

namespace kalvex {

std::int32_t EmploymentOverlap(const tObDate& eintritt, const tObDate& austritt, const tObDateRange& range,
                               tObDateRange& overlap) {
  overlap.Clear();
  if (!eintritt.IsValid()) return 0;
  if (!austritt.IsNull() && !austritt.IsValid()) return 0;
  tObDateRange period;
  period.From = eintritt;
  period.To = austritt.IsNull() ? kOffenesAustrittsdatum : austritt;
  const std::int32_t days = period.GetIntersection(range, overlap);
  return days > 0 ? days : 0;
}

std::int32_t PresenceOfLastBooking(std::uint8_t art) {
  if (art < 10) return asMomentanAbwesend;
  if (art == kBuchungGehen) return asArbeitsende;
  if (art == kBuchungKommen) return asAnwesend;
  return 0;
}

std::int32_t PresenceOfAbsenceCategory(std::int32_t kategorie) {
  // The range check comes before the shift because a negative shift count is undefined; category
  // 2, for example, gives 8 << 2 = 32.
  if (kategorie >= fgUrlaub && kategorie <= fgElternzeit) return asAbwesenheitBasis << kategorie;
  return asKeineInformationen;
}

std::string AbsenceEndText(const tObDate& bis, std::size_t maxLength) {
  if (!bis.IsValid()) return std::string();
  return CutShortStr(bis.GetDateStr(10), maxLength);
}

}  // namespace kalvex
