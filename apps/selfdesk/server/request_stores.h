// The workers of the five stores of the attendance module: a software
// terminal's clock booking ("swtstore") and the requests for a booking
// ("zreqstore"), a booking change ("greqstore"), an absence ("areqstore")
// and an exception day with a break length ("pareqstore").
//
// Each takes its own request database (none: 4) and resolves the personnel
// number (unknown: 4); the handler holds the module's lock and passes a
// cleared record, which the worker fills and writes. Codes: 0 written,
// 4, 6 (kind not accepted, the insert failed, the same request again),
// 7 (a date outside the valid years 1901 to 2399: nothing is stored rather
// than a date turned into 31.12.2099), 11 (an absence overlaps).
#pragma once

#include <cstdint>
#include <string>

#include "model/bookings/requests.h"
#include "model/bookings/zeitbuchung.h"
#include "platform/datetime.h"

namespace kalvex::selfdesk {

// Booking kinds a store accepts: leave reasons 0 to 29, 'G' (71), 'K' (75).
bool IsStorableKind(std::int32_t kind);

// A clock booking at the database server's time (milliseconds dropped, so a
// double press meets the unique key and leaves one row), origin 14.
int StoreSWTBuchung(const std::string& persNr, std::int32_t kind, tZeitbuchung_PZE& booking);
// A booking request (ESSKind 0) or booking-change request (ESSKind 1) for
// the moment dt; the same request again answers 6.
int StoreZeitRequest(const std::string& persNr, std::int32_t kind, const std::string& comment,
                     tZeitbuchung_PZE_ESS& request, TDateTime dt);
int StoreGehtRequest(const std::string& persNr, std::int32_t kind, const std::string& comment,
                     tZeitbuchung_PZE_ESS& request, TDateTime dt);
// An absence request from dtv to dtb (stored as given, also reversed or of
// an unknown reason). 11 when a live absence touches the range; open
// requests are not looked at. An error answers 4 before the employee is
// known and 6 after.
int StoreAbwRequest(const std::string& persNr, std::int32_t kind, const std::string& comment,
                    tAbwesenheit_ESS& request, double days, TDateTime dtb, TDateTime dtv);
// A one-day exception request of kind 1 with the break length pMenge hours.
int StoreAusnRequest(const std::string& persNr, const std::string& comment, tAusnahme_ESS& request, TDateTime dt,
                     double pMenge);

}  // namespace kalvex::selfdesk
