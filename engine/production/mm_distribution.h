// The division of shared time among orders: an employee running several
// machines at once (orders with MehrMasch) and a resource busy with several
// orders at once (resources with MultiJob). Each such result slice is cut
// at the bounds of the slices it shares its time with, and each piece gets
// the time factor of the phase's mode:
//   0  one share per slice on the piece (1 / Anzahl);
//   1  by quantity weight (the slice's weight / the piece's sum);
//   2  by planned hours (the slice's GetSollStunden / the piece's sum);
//   other values keep the slice's factor.
// A piece's sums count every slice on it, the cut slice included, so the
// shares of one piece add up to 1; without quantities or planned hours,
// modes 1 and 2 equal mode 0.
#pragma once

#include "engine/production/proj_liste.h"
#include "engine/production/proj_zeit_liste.h"
#include "engine/production/ress_liste.h"
#include "model/settings/settings_bde.h"

namespace kalvex {

// "MA-Mehrmaschinenverteilung": with MehrMasch, the employee slices of
// orders that allow multi-machine work, shared with the employee's other
// slices (of positive length) on other orders, by MMMode.
void MehrmaschinenVerteilung(tAA_MitRessProjZeit_Liste& ergListe, const tAA_Proj_Liste* projListe,
                             const tGlobalSettings_BDE& settings);
// "RE-Mehrfachbelegungsverteilung": with MultiJobRess, the slices of
// resources with MultiJob, shared with the resource's slices on other
// orders, by MJRMode.
void MehrfachbelegungsVerteilung(tAA_MitRessProjZeit_Liste& ergListe, const tAA_Ress_Liste* ressListe,
                                 const tGlobalSettings_BDE& settings);

}  // namespace kalvex
