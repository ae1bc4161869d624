// The remote module "/common": the calls every self-service client makes
// first or needs for its lists.
//
//   "login"   WebCl, PNr, PIN        Res, then the log-in fields
//   "gglist"  -                      Res 0, List (the 30 leave-reason names)
//   "agdata"  -                      Res 0, DS (the absence reasons)
//   "madata"  ChkESS, ChkSWT         Res 0, DS (employees by surname)
//   "chgpin"  PNr, oldPIN, newPIN    Res, PNr
//
// The lists answer 0 with an empty DS also when they cannot read.
#pragma once

#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {

class Tdm_ESS_S_Func_Common {
 public:
  Tdm_ESS_S_Func_Common();

  http::RemoteModule& Module() { return module_; }

 private:
  http::RemoteModule module_{"/common"};
};

}  // namespace kalvex::selfdesk
