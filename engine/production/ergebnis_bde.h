// The production-order evaluation run: the orders of a date range valued
// from the employees' attendance, their production bookings, the
// resources' bookings and the hour records, as result slices (ErgListe)
// that the caller stores.
//
// The run goes through its phases in a fixed order; after each it traces
// "---> <phase> fertig" and checks the abort request. The attendance of the
// employees comes from the attendance evaluation through
// attendance_source.h.
#pragma once

#include <cstdint>
#include <memory>

#include "common/core/obdate.h"
#include "engine/attendance/ergebnis.h"
#include "engine/production/mit_liste.h"
#include "engine/production/mit_zeit_liste.h"
#include "engine/production/progress.h"
#include "engine/production/proj_liste.h"
#include "engine/production/proj_zeit_liste.h"
#include "engine/production/ress_liste.h"
#include "model/bookings/zeitbuchung.h"
#include "model/master/mitarbeiter.h"
#include "model/tree/ressource.h"
#include "platform/datetime.h"

namespace kalvex {

inline constexpr std::int32_t kBDEStatusOk = 0;
inline constexpr std::int32_t kBDEStatusKeineMitarbeiter = 1;
inline constexpr std::int32_t kBDEStatusZeitraum = 2;

class tErgebnis_BDE {
 public:
  // Creates the lists (result lists with duplicates when MehrMasch is set),
  // copies the range and stops the run (Stop, Status) when there are no
  // employees (1) or the range starts after its end (2). CalcTime is the
  // server's time now.
  tErgebnis_BDE(const tObDateRange& range, tAA_Mit_Liste* mitListe, tAA_Ress_Liste* ressListe,
                tAA_Proj_Liste* projListe);
  tErgebnis_BDE(const tErgebnis_BDE&) = delete;
  tErgebnis_BDE& operator=(const tErgebnis_BDE&) = delete;

  tAA_MitZeit_Liste MitZeitListe{4000, 2000};  // attendance slices
  tAA_Mit_Liste* MitListe;                      // the caller's, not owned
  tAA_Ress_Liste* RessListe;
  tAA_Proj_Liste* ProjListe;
  tAA_MitRessProjZeit_Liste RohListe{4000, 2000};  // employee order slices as booked
  tAA_MitRessProjZeit_Liste ErgListe{4000, 2000};  // result slices
  tObDateRange Zeitraum;
  bool Stop = false;  // the run did not complete: store nothing
  std::int32_t Status = kBDEStatusOk;
  std::unique_ptr<tErgebnis_PZE> PZEErgebnis;  // of the employee in work
  tMitarbeiter Mitarbeiter;
  tZeitbuchung_BDE Buchung;
  tZeitbuchung_BDE MerkBuchung;
  tRessBuchung_BDE RessBuchung;
  tRessBuchung_BDE MerkRessBuchung;
  std::int32_t EinzelProjID = 0;  // bookings on it are always accepted
  tProgressBar* Fortschritt = nullptr;  // the caller's, not owned
  tProgressBar* GesamtFortschritt = nullptr;
  tObDateRange PZEZeitraum;
  tObDateRange LaufZeitraum;
  TDateTime CalcTime = 0;
};

// Evaluates the orders of the range. The run object goes to `run` before the
// first phase (also when it is stopped at once); the caller frees it. The
// caller opens the calculation caches (OpenCalcCaches, OpenLocalCalcCache)
// around the call. With MehrMasch or MultiJobRess the selections and lists
// are widened to the orders, employees and resources that share time with
// the selected ones; "##projsel" is restored on every path.
void CalcErgebnisBDE(const tObDateRange& range, tAA_Mit_Liste* mitListe, tAA_Ress_Liste* ressListe,
                     tAA_Proj_Liste* projListe, std::int32_t einzelProjID, tProgressBar* fortschritt,
                     tProgressBar* gesamtFortschritt, std::unique_ptr<tErgebnis_BDE>& run);

// Lets the message queue run once and answers the process-wide abort request.
bool IsBDECalcAborted();

// Whether the run takes a booking on this order: with neither a single
// order nor an order list every order, else the single order and the
// orders of the list.
bool AcceptBookingOrder(const tErgebnis_BDE& run, const tZeitbuchung_BDE& booking);
bool AcceptRessBookingOrder(const tErgebnis_BDE& run, const tRessBuchung_BDE& booking);
bool AcceptHourRecordOrder(const tErgebnis_BDE& run, std::int32_t projID);

// The order's AutoContinue: from the run's order list, which read it with
// the order, else from the order's row.
bool OrderAutoContinues(const tErgebnis_BDE& run, std::int32_t projID);

}  // namespace kalvex
