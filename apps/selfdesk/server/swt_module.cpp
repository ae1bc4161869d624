/*
 * Answers the remote functions of the software terminals. Connecting and dropping tie a device's
 * GUID to the calling session in registry_, the heartbeat touches that session, and the two
 * log-ins check an employee by personnel number or by tag. Handlers run under the module's lock
 * through their RequestScope, and the public methods below take the same lock themselves, so the
 * registry is not used from two threads at once.
 */
#include "apps/selfdesk/server/swt_module.h"

#include <cstdint>
#include <mutex>

#include "apps/selfdesk/server/db_failure_log.h"
#include "apps/selfdesk/server/login_check.h"
#include "apps/selfdesk/server/request_scope.h"
#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/server_gates.h"
#include "model/master/mitarbeiter_lookups.h"

namespace kalvex::selfdesk {
namespace {

using http::CallContext;
using http::Optional;
using http::ParamType;
using http::Required;

struct TerminalSettings {
  bool stayOpen = false;
  bool select = false;
  bool forcePin = false;
  std::int32_t tagReader = 0;
  std::int32_t bcReader = 0;
};

// 0 and the device's identity; 16 for an unknown device or one without.
int GetTerminalGUID(std::int32_t termNr, db::Database& db, Guid& guid) {
  // The output is assigned before the test, so on failure the caller holds the null GUID.
  guid = GetDeviceGUIDByNummer(termNr, &db);
  return guid == NullGUID ? kResNoTerminalId : kResOk;
}

// 0 and the device's switches; 7 when no device has the number.
int GetTerminalSWTSettings(std::int32_t termNr, db::Database& db, TerminalSettings& s) {
  return ReadDeviceSWTSettings(termNr, &db, s.stayOpen, s.select, s.forcePin, s.tagReader, s.bcReader) ? kResOk
                                                                                                       : kResInvalid;
}

}  // namespace

// The handlers that use registry_ capture this, so the object must stay at its address as long as
// module_ can call them.
Tdm_ESS_S_Func_SWT::Tdm_ESS_S_Func_SWT() {
  // With a failed step the identity and switches carry their empty values
  // (the null GUID, false, 0): the client goes by Res.
  AddLoggedFunction(module_, {"connect_SWT", {Required("TermNr", ParamType::Integer)}, [this](CallContext& call) {
                                RequestScope scope(call);
                                if (!scope.OpenDatabaseOrAnswerNothing()) return;
                                const std::int32_t termNr = call.params.AsInt("TermNr");
                                Guid guid = NullGUID;
                                TerminalSettings settings;
                                int code = GetTerminalGUID(termNr, scope.Database(), guid);
                                // Each step runs only when the one before gave 0, so the answer
                                // names the first failure. A device without an identity gives 16,
                                // its switches are not read and no session is registered.
                                if (code == kResOk) code = GetTerminalSWTSettings(termNr, scope.Database(), settings);
                                if (code == kResOk) code = registry_.RegisterTerminalSession(guid, call.sessionId);
                                // The registration lives as long as the session, so the session is stored.
                                if (code == kResOk) call.KeepSession();
                                // Code 7 arises here when the device has a GUID but its switches
                                // could not be read; the GUID found is then withdrawn. With
                                // another code from the registration it stays in the answer.
                                if (code == kResInvalid) guid = NullGUID;
                                // Set before the other fields because Res has to stay first in the
                                // answer.
                                call.result.SetRes(code);
                                call.result.Set("DevGUID", GUIDToString(guid));
                                call.result.Set("SWTStayOpen", settings.stayOpen);
                                call.result.Set("SWTSelect", settings.select);
                                call.result.Set("SWTForcePIN", settings.forcePin);
                                call.result.Set("SWTTagReader", settings.tagReader);
                                call.result.Set("SWTBCReader", settings.bcReader);
                              }});
  AddLoggedFunction(module_, {"drop_SWT", {Required("TermNr", ParamType::Integer)}, [this](CallContext& call) {
                                RequestScope scope(call);
                                if (!scope.OpenDatabaseOrAnswerNothing()) return;
                                Guid guid = NullGUID;
                                int code = GetTerminalGUID(call.params.AsInt("TermNr"), scope.Database(), guid);
                                // An unknown terminal arrives here with code 16 and the null GUID,
                                // so the registry is left alone and both go into the answer.
                                if (code == kResOk) code = registry_.UnregisterTerminalSession(guid, call.sessionId);
                                call.result.SetRes(code);
                                call.result.Set("DevGUID", GUIDToString(guid));
                              }});
  AddLoggedFunction(module_,
                    {"heartbeat_SWT", {}, [this](CallContext& call) {
                       // Wanted for the lock alone. No request database is opened, so the
                       // heartbeat does not depend on getting one.
                       RequestScope scope(call);
                       registry_.TouchSessionHeartbeat(call.sessionId);  // answers 0 also without a registration
                     }});
  AddLoggedFunction(module_, {"login_SWT",
                              {Optional("ForcePIN", ParamType::Boolean, false), Required("PNr", ParamType::String),
                               Optional("PIN", ParamType::Integer, 0)},
                              [](CallContext& call) {
                                LoginEmployee login;
                                RequestScope scope(call);
                                // This handler opens no request database of its own. The code is
                                // kept in a variable because it is needed twice: for Res and for
                                // the choice of the log-in fields.
                                const int code = CheckESSLogin(call.params.AsString("PNr"), call.params.AsInt("PIN"),
                                                               true, call.params.AsBool("ForcePIN"), false, login);
                                // The gate is asked with the module's lock already held, as the
                                // gates require. A set flag replaces whatever the check gave, so a
                                // wrong PIN answers 12 as well, while the fields below still
                                // follow the check's own code.
                                call.result.SetRes(GetBlockESSLogin() ? kResLoginBlocked : code);
                                SetLoginFields(call.result, code, call.params.AsString("PNr"), login);
                              }});
  AddLoggedFunction(module_, {"tagid_SWT",
                              {Required("TagID", ParamType::LargeInt), Optional("ForcePIN", ParamType::Boolean, false)},
                              [](CallContext& call) {
                                LoginEmployee login;
                                RequestScope scope(call);
                                const std::int64_t tagID = call.params.AsInt64("TagID");
                                const int code = CheckTagIDLogin(true, false, login, tagID);
                                call.result.SetRes(GetBlockESSLogin() ? kResLoginBlocked : code);
                                // For an unknown employee there is no stored badge number to send,
                                // so the client gets back the number it read: an unknown tag 4711
                                // answers 4711. With other codes the number comes from the
                                // employee's record.
                                call.result.Set("TagID",
                                                code == kResUnknownEmployee ? tagID : login.employee.AusweisNr);
                                // The client sent a tag and no personnel number, so a fixed text
                                // takes the place of that argument.
                                SetLoginFields(call.result, code, "unbekannt", login);
                              }});
}

// No RequestScope is at work here, so the lock is taken before the registry changes under the
// handlers.
void Tdm_ESS_S_Func_SWT::CleanupSessionGUID(const std::string& sessionId) {
  std::lock_guard lock(module_.Lock());
  registry_.RemoveSessionGUID(sessionId);
}

// Waits for a handler that is under way, so the call can take as long as that handler does.
std::size_t Tdm_ESS_S_Func_SWT::RegisteredTerminals() {
  std::lock_guard lock(module_.Lock());
  return registry_.Count();
}

// Never waits for the lock. An empty optional means that the module was busy and must not be read
// as zero terminals, which comes back as a real 0.
std::optional<std::size_t> Tdm_ESS_S_Func_SWT::TryCountTerminals() {
  std::unique_lock lock(module_.Lock(), std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return registry_.Count();
}

}  // namespace kalvex::selfdesk
