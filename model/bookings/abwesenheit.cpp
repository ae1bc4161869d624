#include "model/bookings/abwesenheit.h"

#include <charconv>

namespace kalvex {

void tAbwesenheit::MakeSortKey() {
  // Written into the key's own storage, without a text per piece: the
  // absence caches key every absence they hold.
  SortKey.clear();
  Zeitraum.From.AppendSortDateStr(SortKey, 6);
  Zeitraum.To.AppendSortDateStr(SortKey, 6);
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, Art);
  SortKey.append(digits, end);
}

}  // namespace kalvex
