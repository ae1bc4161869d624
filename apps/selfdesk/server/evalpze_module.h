// The remote module "/evalpze": the employee's reports, the software
// terminal's clock booking, the four requests, the balances, the request
// lists and their decisions, and the absence-day count.
//
//   "journal"      Von, Bis, PNr                  Res, Rep, PNr    (BlockESSJournal: 13)
//   "EinsatzSolo"  Von, Bis, PNr                  Res, Rep, PNr    (BlockESSRoster: 13)
//   "ZeitSolo"     Von, Bis, PNr                  Res, Rep, PNr    (BlockESSRoster: 13)
//   "swtstore"     PNr, Kind                      Res, PNr, TRex {DT, Kind}
//   "zreqstore"    DT, CMT, PNr, Kind             Res, PNr
//   "greqstore"    DT, CMT, PNr, Kind             Res, PNr
//   "areqstore"    DTV, DTB, Days, CMT, PNr, Kind Res, PNr
//   "pareqstore"   DT, PMenge, CMT, PNr           Res, PNr
//   "qrysal"       PNr                            Res, PNr, SL
//   "reqdata"      PNr                            Res, DS
//   "gendata"      PNr                            Res, DS
//   "histdata"     PNr                            Res, DS
//   "dogendata"    PNr, DS                        Res, PNr
//   "calcdays"     DTV, DTB, PNr, Kind            Res, PNr, Tage
//
// Every call holds the module's lock for its flag test, its parameters and
// its whole work, so the attendance evaluation and the reports never run
// twice at once; the answer is written after the lock is left: "Res" first,
// the other fields only on 0. Each worker takes a request database of its
// own; an unknown personnel number or no database answers 4. The reports
// refuse a range of more than 400 days with 7 before anything is read.
#pragma once

#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {

class Tdm_ESS_S_Func_PZE {
 public:
  Tdm_ESS_S_Func_PZE();

  http::RemoteModule& Module() { return sm_Eval_; }

 private:
  http::RemoteModule sm_Eval_{"/evalpze"};
};

}  // namespace kalvex::selfdesk
