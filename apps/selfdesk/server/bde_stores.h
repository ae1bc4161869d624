// The production bookings the clients store through "/evalbde": a booking
// of the employee on an order at the server's time, with "bdestore"
// optionally a booking of a resource on the same order.
//
// Each insert runs with its order follow-up in one transaction (the booking
// writers'); the answer is the code of the last insert: a duplicate
// production booking followed by a stored resource booking answers 0, a
// stored production booking followed by a duplicate resource booking 6.
//
// Codes: 4 without a request database, for an unknown employee or an
// order number of 0 or below; 7 for an order or a resource that does not
// exist (a closed order stays bookable); 9 for kind "M" on a resource that
// needs an operator; 6 for any other kind or when nothing was stored; else
// 0. Database errors other than a duplicate pass to the caller.
#pragma once

#include <cstdint>
#include <string>

#include "model/bookings/zeitbuchung.h"
#include "model/tree/ressource.h"

namespace kalvex::selfdesk {

// What the client sends with a booking.
struct BDEBookingInput {
  std::string persNr;
  std::int32_t kind = 0;  // the letter's code: 65 "A", 69 "E", 70 "F", 72 "H", 77 "M", 82 "R"
  std::int32_t orderID = 0;
  TextLines lines;
};

// Quantities: the production booking carries them unless a resource is
// booked and CombinedSetTarget is not 0; the resource booking carries them
// only when CombinedSetTarget is 1.
int StoreBDEBuchung(const BDEBookingInput& input, std::int32_t ressID, double qtyGood, double qtyBad, double qtyRedo,
                    tZeitbuchung_BDE& booking, tRessBuchung_BDE& ressBooking);
// The same without resource and quantities (they stay 0).
int StoreProjBuchung(const BDEBookingInput& input, tZeitbuchung_BDE& booking);

}  // namespace kalvex::selfdesk
