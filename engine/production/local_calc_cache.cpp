/*
 * Opens and closes five look-up caches together around a batch; the calendar goes first and last,
 * so an error escaping its open leaves the other four unopened by the call.
 */
#include "engine/production/local_calc_cache.h"

#include "model/bookings/fehlgrund_io.h"
#include "model/lookups/gehtgrund_cache.h"
#include "model/lookups/lohnart_cache.h"
#include "model/master/jobdescr.h"
#include "model/roster/kalender_io.h"

namespace kalvex {

void OpenLocalCalcCache() {
  OpenKalenderCache();
  OpenLohnartCache();
  OpenFehlgrundCache();
  OpenGehtgrundCache();
  OpenJobDescrCache();
}

void CloseLocalCalcCache() {
  CloseJobDescrCache();
  CloseLohnartCache();
  CloseFehlgrundCache();
  CloseGehtgrundCache();
  CloseKalenderCache();
}

}  // namespace kalvex
