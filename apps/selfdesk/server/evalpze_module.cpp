/*
 * Runs the calls of "/evalpze" through three shared frames: AnswerReport for the reports,
 * AnswerWithPNr for workers whose answer carries the personnel number, and AnswerRequestList for
 * the request lists. Each frame takes the module's lock in an inner block, reads the parameters
 * and runs the worker there, and keeps code and data in locals declared outside it. The answer is
 * written from those locals once the block is left. The constructor ties function names,
 * parameters and handlers together.
 */
#include "apps/selfdesk/server/evalpze_module.h"

#include <mutex>
#include <string>
#include <vector>

#include "apps/selfdesk/reports/report_workers.h"
#include "apps/selfdesk/server/absence_days.h"
#include "apps/selfdesk/server/balance_lines.h"
#include "apps/selfdesk/server/db_failure_log.h"
#include "apps/selfdesk/server/request_amounts.h"
#include "apps/selfdesk/server/request_approval.h"
#include "apps/selfdesk/server/request_list_rows.h"
#include "apps/selfdesk/server/request_stores.h"
#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/server_gates.h"
#include "apps/selfdesk/server/worker_database.h"
#include "model/bookings/request_lists.h"
#include "model/master/mitarbeiter_lookups.h"
#include "platform/db/query.h"

namespace kalvex::selfdesk {
namespace {

using http::CallContext;
using http::Optional;
using http::ParamType;
using http::Required;

using ModuleLock = std::lock_guard<NamedMutex>;

// ---- reports ----

using ReportBuilder = int (*)(db::Database&, std::int32_t, const tObDate&, const tObDate&, std::string&);

// Expects the caller to hold the module's lock, as AnswerReport does. A range that is too long
// gives 7, a missing database or unknown number 4; otherwise the builder's code is passed on.
int RunReportWorker(ReportBuilder build, const std::string& persNr, TDateTime von, TDateTime bis,
                    std::string& rep) {
  tObDate from, to;
  from.SetDateTime(von);
  to.SetDateTime(bis);
  // Refused before a database is taken: nothing is read for a long range.
  if (ReportRangeTooLong(from, to)) return kResInvalid;
  // Lives until build has returned, since the look-up and the report both read through it.
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db.Get());
  if (mitID == 0) return kResUnknownEmployee;
  return build(db.Get(), mitID, from, to, rep);
}

// gate returns the block flag itself, so true means refused. A refused report answers Res alone,
// without the empty Rep that "bdemitjour" sends.
void AnswerReport(CallContext& call, bool (*gate)(), ReportBuilder build) {
  std::string rep, persNr;
  int code = kResOk;
  {
    ModuleLock lock(call.module.Lock());
    if (gate()) {
      code = kResJournalBlocked;
    } else {
      // Copied out of the locked block because PNr is answered after it; on a blocked report it
      // stays empty and is not used.
      persNr = call.params.AsString("PNr");
      code = RunReportWorker(build, persNr, call.params.AsDateTime("Von"), call.params.AsDateTime("Bis"), rep);
    }
  }
  call.result.SetRes(code);
  if (code != kResOk) return;
  call.result.SetRep(rep);
  call.result.Set("PNr", persNr);
}

void fkt_JournalExecute(CallContext& call) { AnswerReport(call, GetBlockESSJournal, BuildJournalReport); }
// This report and the next share one flag: blocking the roster closes both, while the journal has
// a flag of its own.
void fkt_EinsatzSoloExecute(CallContext& call) { AnswerReport(call, GetBlockESSRoster, BuildEinsatzSoloReport); }
void fkt_ZeitSoloExecute(CallContext& call) { AnswerReport(call, GetBlockESSRoster, BuildZeitSoloReport); }

// ---- stores ----

// Runs body under the module's lock and answers its code, then PNr on 0.
template <typename Body>
int AnswerWithPNr(CallContext& call, Body body) {
  // body runs exactly once, under the lock and before this returns, so the handlers' lambdas may
  // capture their locals by reference. The code is returned so that a handler can add its own
  // fields behind Res and PNr. If body throws, the lock is released, no Res is set here and the
  // exception goes on to the caller.
  std::string persNr;
  int code = kResOk;
  {
    ModuleLock lock(call.module.Lock());
    persNr = call.params.AsString("PNr");
    code = body(persNr);
  }
  call.result.SetRes(code);
  if (code == kResOk) call.result.Set("PNr", persNr);
  return code;
}

void fkt_SWTStoreExecute(CallContext& call) {
  // Declared outside the lambda because it is filled under the lock and read for TRex after it.
  tZeitbuchung_PZE booking;
  if (AnswerWithPNr(call, [&](const std::string& persNr) {
        return StoreSWTBuchung(persNr, call.params.AsInt("Kind"), booking);
      }) != kResOk)
    return;
  http::OrderedJson trex = http::OrderedJson::object();
  // Day and time of day are kept apart in the booking and added for the answer. A TDateTime counts
  // days with the time as fraction, so 45000 + 0.25 is six in the morning of day 45000.
  trex["DT"] = http::FormatDateTimeText(booking.Datum.GetDateTime() + booking.Zeit.GetDateTime());
  // Taken from the booking after the store, not from the Kind parameter.
  trex["Kind"] = static_cast<std::int32_t>(booking.Art);
  call.result.Set("TRex", std::move(trex));
}

void fkt_ZReqStoreExecute(CallContext& call) {
  // The store needs the record, but the client gets only the code and PNr. The other three request
  // stores handle theirs the same way.
  tZeitbuchung_PZE_ESS request;
  AnswerWithPNr(call, [&](const std::string& persNr) {
    return StoreZeitRequest(persNr, call.params.AsInt("Kind"), call.params.AsString("CMT"), request,
                            call.params.AsDateTime("DT"));
  });
}

void fkt_GReqStoreExecute(CallContext& call) {
  tZeitbuchung_PZE_ESS request;
  AnswerWithPNr(call, [&](const std::string& persNr) {
    // Takes the same parameters as "zreqstore"; only the store called differs.
    return StoreGehtRequest(persNr, call.params.AsInt("Kind"), call.params.AsString("CMT"), request,
                            call.params.AsDateTime("DT"));
  });
}

void fkt_AReqStoreExecute(CallContext& call) {
  tAbwesenheit_ESS request;
  AnswerWithPNr(call, [&](const std::string& persNr) {
    // DTB is passed before DTV here, while fkt_CalcDaysExecute passes DTV first. Both have the
    // same type, so the compiler would not notice a swap.
    return StoreAbwRequest(persNr, call.params.AsInt("Kind"), call.params.AsString("CMT"), request,
                           call.params.AsDouble("Days"), call.params.AsDateTime("DTB"),
                           call.params.AsDateTime("DTV"));
  });
}

void fkt_PAReqStoreExecute(CallContext& call) {
  tAusnahme_ESS request;
  AnswerWithPNr(call, [&](const std::string& persNr) {
    // This request has no Kind, and the amount comes last, behind the date.
    return StoreAusnRequest(persNr, call.params.AsString("CMT"), request, call.params.AsDateTime("DT"),
                            call.params.AsDouble("PMenge"));
  });
}

// ---- balances, decisions, day count ----

void fkt_QrySalExecute(CallContext& call) {
  std::vector<std::string> lines;
  if (AnswerWithPNr(call, [&](const std::string& persNr) { return QuerySalden(persNr, lines); }) != kResOk) return;
  http::OrderedJson sl = http::OrderedJson::array();
  // The texts are moved out, so lines must not be used after this loop. Without any lines the
  // client still gets SL, as an empty list.
  for (std::string& line : lines) sl.push_back(std::move(line));
  call.result.Set("SL", std::move(sl));
}

void fkt_DoGenDataExecute(CallContext& call) {
  AnswerWithPNr(call, [&](const std::string& persNr) {
    // Without a dataset there is nothing to decide: 7.
    if (!call.params.Has("DS")) return DecideRequests(persNr, nullptr);
    // A dataset without rows differs from a missing one: DecideRequests then gets a pointer to an
    // empty list, not null. rows outlives the call, so the pointer stays valid throughout.
    const std::vector<Decision> rows = DecodeDecisions(call.params.Rows("DS"));
    return DecideRequests(persNr, &rows);
  });
}

void fkt_CalcDaysExecute(CallContext& call) {
  tAbwesenheit absence;
  if (AnswerWithPNr(call, [&](const std::string& persNr) {
        // The worker leaves its result in absence, whose Tage is answered only on 0. DTV goes
        // before DTB, the reverse of the order in fkt_AReqStoreExecute.
        return CalcRequestDays(persNr, call.params.AsInt("Kind"), absence, call.params.AsDateTime("DTV"),
                               call.params.AsDateTime("DTB"));
      }) != kResOk)
    return;
  call.result.Set("Tage", absence.Tage);
}

// ---- request lists ----

using ListLoader = int (*)(const std::string&, db::Query&, db::Query&, db::Query&, db::Database*);

// list and load must belong together: load fills the three queries, and list tells
// AppendRequestRows which kind of list the rows are for.
void AnswerRequestList(CallContext& call, RequestList list, ListLoader load) {
  http::OrderedJson rows = http::OrderedJson::array();
  int code = kResOk;
  {
    ModuleLock lock(call.module.Lock());
    // Declared after the lock and before the queries, so on leaving the block the queries go
    // first, then the database, and the lock last.
    WorkerDatabase db;
    if (!db) {
      // A list without a database answers 4 here, where the lists of "/evalbde" answer an empty
      // record.
      code = kResUnknownEmployee;
    } else {
      db::Query bookings(db.Get()), absences(db.Get()), exceptions(db.Get());
      code = load(call.params.AsString("PNr"), bookings, absences, exceptions, &db.Get());
      // The rows are read while the queries and the database are still the call's.
      if (code == kResOk) AppendRequestRows(list, bookings, absences, exceptions, db.Get(), rows);
    }
  }
  call.result.SetRes(code);
  // An employee without requests gets 0 and an empty DS; on any other code DS is missing.
  if (code == kResOk) call.result.Set("DS", std::move(rows));
}

void fkt_GetReqDataExecute(CallContext& call) { AnswerRequestList(call, RequestList::Own, LoadOwnRequests); }
void fkt_GetGenDataExecute(CallContext& call) {
  AnswerRequestList(call, RequestList::ToApprove, LoadRequestsToApprove);
}
void fkt_GetHistDataExecute(CallContext& call) {
  AnswerRequestList(call, RequestList::History, LoadApprovalHistory);
}

}  // namespace

Tdm_ESS_S_Func_PZE::Tdm_ESS_S_Func_PZE() {
  const auto pnr = [] { return Required("PNr", ParamType::String); };
  // Holds pnr by reference, which is fine as long as range is called only inside this constructor.
  // PNr comes last in every range.
  const auto range = [&] {
    return std::vector<http::ParamSpec>{Required("Von", ParamType::DateTime), Required("Bis", ParamType::DateTime),
                                        pnr()};
  };
  // A missing comment reaches the stores as an empty text and is no reason to refuse the call.
  const auto comment = [] { return Optional("CMT", ParamType::String, ""); };
  const auto kind = [] { return Required("Kind", ParamType::Integer); };

  AddLoggedFunction(sm_Eval_, {"journal", range(), fkt_JournalExecute});
  AddLoggedFunction(sm_Eval_, {"EinsatzSolo", range(), fkt_EinsatzSoloExecute});
  AddLoggedFunction(sm_Eval_, {"ZeitSolo", range(), fkt_ZeitSoloExecute});
  AddLoggedFunction(sm_Eval_, {"swtstore", {pnr(), kind()}, fkt_SWTStoreExecute});
  AddLoggedFunction(
      sm_Eval_, {"zreqstore", {Required("DT", ParamType::DateTime), comment(), pnr(), kind()}, fkt_ZReqStoreExecute});
  AddLoggedFunction(
      sm_Eval_, {"greqstore", {Required("DT", ParamType::DateTime), comment(), pnr(), kind()}, fkt_GReqStoreExecute});
  // The stores take any number for Days and PMenge; an amount no request
  // can mean (below 0, more days than the range has, more than 24 hours)
  // is refused on purpose as unsafe input before it is stored.
  AddLoggedFunction(sm_Eval_, {"areqstore",
                               {Required("DTV", ParamType::DateTime), Required("DTB", ParamType::DateTime),
                                Required("Days", ParamType::Float), comment(), pnr(), kind()},
                               fkt_AReqStoreExecute,
                               false,
                               CheckAbsenceDays});
  AddLoggedFunction(sm_Eval_,
                    {"pareqstore",
                     {Required("DT", ParamType::DateTime), Required("PMenge", ParamType::Float), comment(), pnr()},
                     fkt_PAReqStoreExecute,
                     false,
                     CheckBreakHours});
  AddLoggedFunction(sm_Eval_, {"qrysal", {pnr()}, fkt_QrySalExecute});
  AddLoggedFunction(sm_Eval_, {"reqdata", {pnr()}, fkt_GetReqDataExecute});
  AddLoggedFunction(sm_Eval_, {"gendata", {pnr()}, fkt_GetGenDataExecute});
  AddLoggedFunction(sm_Eval_, {"histdata", {pnr()}, fkt_GetHistDataExecute});
  // DS is optional so that a call without it still reaches the handler, which then answers through
  // DecideRequests with a null list.
  AddLoggedFunction(sm_Eval_,
                    {"dogendata", {pnr(), Optional("DS", ParamType::Dataset, nullptr)}, fkt_DoGenDataExecute});
  // Takes no Days, unlike "areqstore": the number of days is what this call works out.
  AddLoggedFunction(sm_Eval_,
                    {"calcdays",
                     {Required("DTV", ParamType::DateTime), Required("DTB", ParamType::DateTime), pnr(), kind()},
                     fkt_CalcDaysExecute});
}

}  // namespace kalvex::selfdesk
