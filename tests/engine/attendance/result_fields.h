// The fields of a finished result as text, one per line, so that two
// results compare field for field and a difference names its field.
#pragma once

#include <string>

#include "engine/attendance/ergebnis.h"

namespace kalvex::testing {

// Everything a caller reads: the run's totals and accounts, the lists, and
// every slot with its sections and lines, and the weeks.
std::string ResultFields(const tErgebnis_PZE& r);

}  // namespace kalvex::testing
