#include "model/bookings/abwesenheit.h"

namespace kalvex {

void tAbwesenheit::MakeSortKey() {
  SortKey = Zeitraum.From.GetSortDateStr(6) + Zeitraum.To.GetSortDateStr(6) + std::to_string(Art);
}

}  // namespace kalvex
