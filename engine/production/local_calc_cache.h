// The master-data caches of a batch of production-order evaluations:
// business calendar, wage types, absence reasons, leave reasons and job
// descriptions. The caller opens them before the batch and closes them
// after it on every path; a closed cache makes its look-ups read the table.
#pragma once

namespace kalvex {

// Opens the five caches, calendar first. The calendar's error reaches the
// caller; the others report failure by staying closed.
void OpenLocalCalcCache();
// Closes them (job descriptions, wage types, absence reasons, leave
// reasons, calendar); safe when some or all are not open, so also after a
// failed open.
void CloseLocalCalcCache();

}  // namespace kalvex
