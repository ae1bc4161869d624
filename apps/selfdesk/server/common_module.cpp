/*
 * Answers the "/common" calls: the constructor registers the handlers with their parameters, and
 * AddLoggedFunction wraps each one so that a database error leaving it is logged. A handler opens
 * a RequestScope, reads its typed parameters and writes to call.result. The two database lists
 * differ from the rest in keeping their read errors and answering with an empty list instead.
 */
#include "apps/selfdesk/server/common_module.h"

#include <exception>

#include "apps/selfdesk/server/db_failure_log.h"
#include "apps/selfdesk/server/login_check.h"
#include "apps/selfdesk/server/request_scope.h"
#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/server_gates.h"
#include "common/base/global_state.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {
namespace {

using http::CallContext;
using http::Optional;
using http::ParamType;
using http::Required;

void fkt_LoginExecute(CallContext& call) {
  LoginEmployee login;
  RequestScope scope(call);
  const bool web = call.params.AsBool("WebCl");
  const int code = CheckESSLogin(call.params.AsString("PNr"), call.params.AsInt("PIN"), false, true, web, login);
  // The general block is tested first, so a web client gets kResLoginBlocked when both are set. A
  // call without WebCl never meets the web block.
  if (GetBlockESSLogin()) {
    call.result.SetRes(kResLoginBlocked);
  } else if (web && GetBlockWebLogin()) {
    call.result.SetRes(kResWebLoginBlocked);
  } else {
    call.result.SetRes(code);
  }
  SetLoginFields(call.result, code, call.params.AsString("PNr"), login);
}

// Needs no request database, as the names come from a global list. The scope is still taken
// because it holds the module's lock.
void fkt_GetGGListeExecute(CallContext& call) {
  RequestScope scope(call);
  http::OrderedJson list = http::OrderedJson::array();
  for (const std::string& name : GehtgrundNamen) list.push_back(name);
  call.result.Set("List", std::move(list));
}

void fkt_GetAGDataExecute(CallContext& call) {
  // Set before anything can return early, so the client finds an array under DS even without a
  // request database.
  call.result.Set("DS", http::OrderedJson::array());
  RequestScope scope(call);
  if (!scope.OpenDatabase(kResOk)) return;
  try {
    db::Query q(scope.Database());
    q.Add("SELECT * FROM tbl_stamm_fehlgr");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      http::OrderedJson& row = call.result.AddRow();
      row["RecNo"] = q.AsInt("RecNo");
      row["Nummer"] = q.AsInt("Nummer");
      row["Bezeichnung"] = q.AsString("Bezeichnung");
      row["Bez_Kurz"] = q.AsString("Bez_Kurz");
      row["Art"] = q.AsInt("Art");
    }
  } catch (const std::exception& e) {
    // The list functions answer 0 also when they could not read; never half a list.
    call.result.Set("DS", http::OrderedJson::array());
    // The exception ends here and never reaches the catch in AddLoggedFunction, so this call has
    // to report it. It also lets the server's kept-failure hook notice a lost connection.
    LogFailureByResult("fkt_GetAGDataExecute", e);
  }
}

void fkt_GetMADataExecute(CallContext& call) {
  call.result.Set("DS", http::OrderedJson::array());
  const bool chkESS = call.params.AsBool("ChkESS");
  const bool chkSWT = call.params.AsBool("ChkSWT");
  RequestScope scope(call);
  if (!scope.OpenDatabase(kResOk)) return;
  try {
    db::Query q(scope.Database());
    q.Add("SELECT RecNo,PersNr,Nachname,Vorname,ESSGeneral,ESSSoftTerm FROM tbl_mit");
    // German order of the surnames on both engines; RecNo settles equal ones.
    q.Add(" ORDER BY " + scope.Database().GetDialect().GermanSortKey("Nachname") + ", RecNo");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      // Each filter works only when its parameter is set; with both set, an employee needs both
      // flags. The tests stand before AddRow so that a skipped employee leaves no empty row.
      if (chkESS && !q.AsBool("ESSGeneral")) continue;
      if (chkSWT && !q.AsBool("ESSSoftTerm")) continue;
      http::OrderedJson& row = call.result.AddRow();
      row["RecNo"] = q.AsInt("RecNo");
      row["PersNr"] = q.AsString("PersNr");
      row["Nachname"] = q.AsString("Nachname");
      row["Vorname"] = q.AsString("Vorname");
    }
  } catch (const std::exception& e) {
    // The list functions answer 0 also when they could not read; never half a list.
    call.result.Set("DS", http::OrderedJson::array());
    LogFailureByResult("fkt_GetMADataExecute", e);
  }
}

void fkt_ChgPINExecute(CallContext& call) {
  RequestScope scope(call);
  const int code =
      ChangeESSPIN(call.params.AsString("PNr"), call.params.AsInt("oldPIN"), call.params.AsInt("newPIN"));
  call.result.SetRes(code);
  // The number is echoed for every outcome except an unknown employee, so a change refused for
  // another reason still carries it.
  if (code != kResUnknownEmployee) call.result.Set("PNr", call.params.AsString("PNr"));
}

}  // namespace

Tdm_ESS_S_Func_Common::Tdm_ESS_S_Func_Common() {
  // A log-in without PIN is checked with 0, and one without WebCl counts as not coming from a web
  // client. "chgpin" has no such defaults: both PINs must be sent.
  AddLoggedFunction(module_, {"login",
                              {Optional("WebCl", ParamType::Boolean, false), Required("PNr", ParamType::String),
                               Optional("PIN", ParamType::Integer, 0)},
                              fkt_LoginExecute});
  AddLoggedFunction(module_, {"gglist", {}, fkt_GetGGListeExecute});
  AddLoggedFunction(module_, {"agdata", {}, fkt_GetAGDataExecute});
  AddLoggedFunction(module_,
                    {"madata",
                     {Optional("ChkESS", ParamType::Boolean, false), Optional("ChkSWT", ParamType::Boolean, false)},
                     fkt_GetMADataExecute});
  AddLoggedFunction(module_, {"chgpin",
                              {Required("PNr", ParamType::String), Required("oldPIN", ParamType::Integer),
                               Required("newPIN", ParamType::Integer)},
                              fkt_ChgPINExecute});
}

}  // namespace kalvex::selfdesk
