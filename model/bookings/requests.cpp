/*
 * Cuts request comments to the column length before a write and resets exception-day requests.
 */
#include "model/bookings/requests.h"

#include "common/base/basefunc.h"

namespace kalvex {

void tZeitbuchung_PZE_ESS::TrimComments() {
  Emp_Comment = CutShortStr(Emp_Comment, kRequestCommentMax);
  Auth_Comment = CutShortStr(Auth_Comment, kRequestCommentMax);
}

void tAbwesenheit_ESS::TrimComments() {
  Emp_Comment = CutShortStr(Emp_Comment, kRequestCommentMax);
  Auth_Comment = CutShortStr(Auth_Comment, kRequestCommentMax);
}

// The other two classes reset by assigning a fresh object; here each added field needs its own
// line, after the base has cleared its part.
void tAusnahme_ESS::Clear() {
  tBasisAusnahme::Clear();
  Issued = 0;
  Emp_Comment.clear();
  Auth_State = 0;
  Auth_ID = 0;
  Auth_Comment.clear();
  Auth_Time = 0;
}

void tAusnahme_ESS::TrimKommentar() {
  tBasisAusnahme::TrimKommentar();
  Emp_Comment = CutShortStr(Emp_Comment, kRequestCommentMax);
  Auth_Comment = CutShortStr(Auth_Comment, kRequestCommentMax);
}

}  // namespace kalvex
