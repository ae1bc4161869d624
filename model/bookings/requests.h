// The self-service requests: a clock booking or booking change
// (tbl_zeit_pze_ess), an absence (tbl_abw_ess) and an exception day
// (tbl_ausn_ess). A request holds the values of the live row it becomes on
// approval, the employee's comment, and the decision: Auth_State (0 or NULL
// open, 1 approved with effect, any other value decided without effect),
// Auth_ID (the decider's RecNo), Auth_Comment and Auth_Time.
//
// Comments hold up to 255 characters in memory; the columns hold 80, so
// every writer cuts the record's comments to 80 characters first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "model/bookings/ausnahme.h"
#include "platform/datetime.h"

namespace kalvex {

inline constexpr std::size_t kRequestCommentMax = 80;
inline constexpr std::uint8_t kHerkunftRequest = 14;   // a request, and a terminal's booking
inline constexpr std::uint8_t kHerkunftApproval = 22;  // a booking an approval writes or changes
inline constexpr std::uint8_t kAuthOpen = 0;
inline constexpr std::uint8_t kAuthApproved = 1;
inline constexpr std::uint8_t kESSKindBooking = 0;
inline constexpr std::uint8_t kESSKindChange = 1;

// A booking request (ESSKind 0) or booking-change request (ESSKind 1). The
// callers pass the row's RecNo beside it.
class tZeitbuchung_PZE_ESS {
 public:
  std::int32_t MitID = 0;
  std::int64_t AusweisNr = 0;  // read, never written
  std::int32_t MandNr = 0;     // read, never written
  tObDate Datum;
  tObTime Zeit;
  std::uint8_t Art = 0;  // leave reason 0 to 29, 'G' or 'K'
  std::uint8_t Herkunft = 0;
  std::uint8_t Status = 0;
  std::uint8_t ESSKind = 0;
  TDateTime Issued = 0;
  std::string Emp_Comment;
  std::uint8_t Auth_State = 0;
  std::int32_t Auth_ID = 0;
  std::string Auth_Comment;
  TDateTime Auth_Time = 0;

  void AssignTo(tZeitbuchung_PZE_ESS& target) const { target = *this; }
  void Clear() { *this = tZeitbuchung_PZE_ESS{}; }
  void TrimComments();

  friend bool operator==(const tZeitbuchung_PZE_ESS&, const tZeitbuchung_PZE_ESS&) = default;
};

// An absence request; Art is the absence reason's Nummer.
class tAbwesenheit_ESS {
 public:
  std::int32_t MitID = 0;
  std::int32_t RecNo = 0;
  tObDateRange Zeitraum;
  double Tage = 0;
  std::string Kommentar;
  std::int32_t Art = 0;
  std::uint8_t Status = 0;
  TDateTime Issued = 0;
  std::string Emp_Comment;
  std::uint8_t Auth_State = 0;
  std::int32_t Auth_ID = 0;
  std::string Auth_Comment;
  TDateTime Auth_Time = 0;

  void AssignTo(tAbwesenheit_ESS& target) const { target = *this; }
  void Clear() { *this = tAbwesenheit_ESS{}; }
  void TrimComments();

  friend bool operator==(const tAbwesenheit_ESS&, const tAbwesenheit_ESS&) = default;
};

// An exception-day request.
class tAusnahme_ESS : public tBasisAusnahme {
 public:
  TDateTime Issued = 0;
  std::string Emp_Comment;
  std::uint8_t Auth_State = 0;
  std::int32_t Auth_ID = 0;
  std::string Auth_Comment;
  TDateTime Auth_Time = 0;

  void AssignTo(tAusnahme_ESS& target) const { target = *this; }
  void Clear() override;
  // Kommentar, Emp_Comment and Auth_Comment to 80 characters each.
  void TrimKommentar();

  friend bool operator==(const tAusnahme_ESS&, const tAusnahme_ESS&) = default;
};

}  // namespace kalvex
