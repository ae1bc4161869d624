// Runwatch's pages as they first landed, row by row (see the source file):
// the reference of the set reads in the tests. Each fills the job data as
// its page job does without a recalculation.
#pragma once

#include "apps/runwatch/job_views.h"

namespace kalvex::testing {

bool PerRowProjekteView(runwatch::JobContext& context);
bool PerRowMitarbeiterView(runwatch::JobContext& context);
bool PerRowRessourcenView(runwatch::JobContext& context);
bool PerRowErgebnisView(runwatch::JobContext& context, int kind);

}  // namespace kalvex::testing
