// The remote module "/evalbde" of the production data: the employee's
// production evaluation, the order tree for the clients' order picker, the
// long texts of orders, the names of the booking levels, the resources and
// order templates, the employee's last bookings, and storing bookings.
//
//   "bdemitjour"   Von, Bis, PNr               Res, Rep (empty unless 0), PNr
//   "bdeaufdata"   CurrentDT                   Res 0, HasChanged, NewDT, DS when changed
//   "bdeauflong"   AID                         Res, ALong
//   "bdeprojlong"  PID                         Res, PLong
//   "eblist"       -                           Res 0, Einz, Mehrz, Kurz (elements 1 to 3)
//   "bderessdata"  -                           Res, DS (RecNo, Nummer, Bezeichnung)
//   "bdetempldata" -                           Res, DS (RecNo, Nummer, Bezeichnung)
//   "bdelastdata"  PNr                         Res, DS (the five newest bookings)
//   "bdestore"     SL, RID, QtG, QtB, QtR,     Res, PNr, TRex (DT, Kind)
//                  PNr, AID, Kind
//   "projstore"    SL, TID, PNr, AID, Kind     Res, PNr, TRex (DT, Kind)
//
// Fields after Res only on 0, except where shown. The four lists answer an
// empty record when no request database can be had. Every call holds the
// module's lock for its whole work, so a long report keeps the module's
// other calls waiting (ranges over 400 days are refused with 7).
#pragma once

#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {

class Tdm_ESS_S_Func_BDE {
 public:
  Tdm_ESS_S_Func_BDE();

  http::RemoteModule& Module() { return module_; }

 private:
  http::RemoteModule module_{"/evalbde"};
};

}  // namespace kalvex::selfdesk
