// The attendance evaluation of one employee over a date range.
//
// CalcErgebnisPZE builds the result (ergebnis.h) and walks the fixed order
// of steps over its day slots; the steps live in the files of this folder
// and are listed in one table in evaluation_run.cpp. The run writes no
// table and hands the result to the caller, who owns it. A result the
// caller hands in is built afresh and reused (its storage of slots and
// weeks kept), with the values a new result would get.
//
// Outcome: Ergebnis->Stopped and ResultCode (1 not employed or unknown,
// 2 From after To, 3 no employment period, 4 more than 10000 days); day
// problems are day codes. A database error of a step reaches the caller
// with Ergebnis assigned and Stopped, and the absence and exception caches
// closed.
//
// Runs must not overlap: the steps share process-wide caches. Callers
// serialise them (Runwatch on its GUI thread, Selfdesk under its module
// lock); debug builds report an overlapping run.
#pragma once

#include <memory>

#include "common/core/obdate.h"
#include "engine/attendance/ergebnis.h"
#include "model/master/mitarbeiter.h"

namespace kalvex {

void CalcErgebnisPZE(const tMitarbeiter& Mitarbeiter, const tObDateRange& Zeitraum, bool FehlVerrechnen,
                     bool MitTagesLA, bool MitAbschluss, bool AbschlussAlsLA, bool Reserve, bool OffenBisJetzt,
                     bool NurTageszaehlung, std::unique_ptr<tErgebnis_PZE>& Ergebnis);

// The process-wide abort flag, or the result's own stop when it obeys it.
bool IsCalcAborted(const tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
