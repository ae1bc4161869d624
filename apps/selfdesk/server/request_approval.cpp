#include "apps/selfdesk/server/request_approval.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <type_traits>

#include "apps/selfdesk/server/absence_days.h"
#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/worker_database.h"
#include "common/core/obtime.h"
#include "model/settings/global_options.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/bookings/pze_writers.h"
#include "model/bookings/request_io.h"
#include "model/bookings/zeitbuchung_io.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/tree/mit_selection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/debug_check.h"

namespace kalvex::selfdesk {

namespace {

// Takes the request for this decision while it is open; false when another
// decision came first.
bool Claim(db::Database& db, const char* table, std::int32_t recNo, std::int32_t authState, std::int32_t authID) {
  db::Query q(db);
  q.Add(std::string("UPDATE ") + table + " SET Auth_State = :Auth_State, Auth_ID = :Auth_ID");
  q.Add(" WHERE RecNo = :RecNo AND (Auth_State = 0 OR Auth_State IS NULL)");
  q.ParamByName("Auth_State") = authState;
  q.ParamByName("Auth_ID") = authID;
  q.ParamByName("RecNo") = recNo;
  return q.ExecSQL() == 1;
}

// The caller's RecNo of the batch that runs on this thread. Every row of a
// batch names the same caller and the batch runs under the module lock, so
// the first row's look-up answers for the rest: each later row saves a
// round trip to the server. Only a found caller is kept; an unknown one is
// looked up again by each row.
//
// Rule: while a batch is open, callerID is the RecNo that
// GetMitarbeiterRecNoByPersNr answers for persNr. Debug: each row that
// uses it looks it up again and compares.
struct BatchCaller {
  const std::string* persNr = nullptr;
  std::int32_t callerID = 0;
};

thread_local BatchCaller* batchCaller = nullptr;

// Opens the batch's caller for the rows of DecideRequests; a worker called
// on its own looks its caller up.
class BatchCallerScope {
 public:
  explicit BatchCallerScope(const std::string& persNr) : outer_(batchCaller) {
    caller_.persNr = &persNr;
    batchCaller = &caller_;
  }
  ~BatchCallerScope() { batchCaller = outer_; }
  BatchCallerScope(const BatchCallerScope&) = delete;
  BatchCallerScope& operator=(const BatchCallerScope&) = delete;

 private:
  BatchCaller caller_;
  BatchCaller* outer_;
};

std::int32_t CallerID(const std::string& persNr, db::Database& db) {
  BatchCaller* batch = batchCaller != nullptr && *batchCaller->persNr == persNr ? batchCaller : nullptr;
  if (batch != nullptr && batch->callerID != 0) {
    KALVEX_CHECK_RULE(GetMitarbeiterRecNoByPersNr(persNr, &db) == batch->callerID,
                       "batch caller: the RecNo found by the first row stays the PersNr's for the batch");
    return batch->callerID;
  }
  const std::int32_t callerID = GetMitarbeiterRecNoByPersNr(persNr, &db);
  if (batch != nullptr) batch->callerID = callerID;
  return callerID;
}

// Whether the request's employee is in the caller's team. Its query went
// to the server along with the read of the request (one round trip for
// both); it names the employee by the request's RecNo, and a request's
// MitID is never changed, so it asks about the employee just read. Debug:
// the test by the employee read answers the same.
bool InTeam(std::int32_t callerID, std::int32_t mitID, db::Query& requestSupervisor, db::Database& db) {
  const bool inTeam = IsRequestOfVorgesetzter(callerID, requestSupervisor, &db);
  KALVEX_CHECK_RULE(inTeam == IsMitOfVorgesetzter(callerID, mitID, &db),
                    "request's team: the team of the request row is that of the employee read from it");
  return inTeam;
}

// The steps every worker shares. read: reads the request (false: 6),
// sending `along` with it, and gives its employee. decide: the effect (when
// approving) and the stamp, inside the claimed transaction; answers the
// row's code.
int Decide(const std::string& persNr, std::int32_t recNo, std::int64_t authState, const char* table,
           const std::function<bool(db::Database&, db::Query& along, std::int32_t& mitID)>& read,
           const std::function<int(db::Database&)>& precheck,
           const std::function<int(db::Database&, std::int32_t callerID)>& decide) {
  if (authState < 0 || authState > 255) return kResInvalid;
  WorkerDatabase db;
  if (!db) return kResUnknownEmployee;
  const std::int32_t callerID = CallerID(persNr, db.Get());
  if (callerID == 0) return kResUnknownEmployee;
  db::Query requestSupervisor(db.Get());
  PrepareRequestSupervisor(requestSupervisor, table, recNo);
  std::int32_t mitID = 0;
  if (!read(db.Get(), requestSupervisor, mitID)) return kResStoreFailed;
  if (!InTeam(callerID, mitID, requestSupervisor, db.Get())) return kResInvalid;
  if (const int code = precheck(db.Get()); code != kResOk) return code;

  db::Transaction tx(db.Get());  // rolled back unless the decision is taken
  if (!Claim(db.Get(), table, recNo, static_cast<std::int32_t>(authState), callerID)) return kResInvalid;
  const int code = decide(db.Get(), callerID);
  if (code == kResOk) tx.Commit();
  return code;
}

template <class Request>
void Stamp(Request& request, std::int64_t authState, std::int32_t callerID, const std::string& comment) {
  request.Auth_State = static_cast<std::uint8_t>(authState);
  request.Auth_ID = callerID;
  request.Auth_Comment = comment;
  request.Auth_Time = Now();
}

tZeitbuchung_PZE NewBooking(const tZeitbuchung_PZE_ESS& r) {
  tZeitbuchung_PZE b;
  b.MitID = r.MitID;
  b.Datum = r.Datum;
  b.Zeit = r.Zeit;
  b.Art = r.Art;
  b.Herkunft = kHerkunftApproval;
  b.Org_Datum = r.Datum;
  b.Org_Zeit = r.Zeit;
  b.Org_Art = r.Art;
  return b;
}

int ApproveBookingRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                          const std::string& comment, std::uint8_t essKind) {
  tZeitbuchung_PZE_ESS request;
  return Decide(
      persNr, recNo, authState, "tbl_zeit_pze_ess",
      [&](db::Database& db, db::Query& along, std::int32_t& mitID) {
        if (!ReadZeitbuchungPZEESS(request, recNo, &db, &along)) return false;
        mitID = request.MitID;
        return true;
      },
      [&](db::Database&) { return request.ESSKind == essKind ? kResOk : kResInvalid; },
      [&](db::Database& db, std::int32_t callerID) {
        if (authState == kAuthApproved) {
          tZeitbuchung_PZE booking = NewBooking(request);
          bool written = false;
          bool duplicate = false;
          if (essKind == kESSKindBooking) {
            written = InsertZeitbuchungPZE(booking, request.MitID, kPzeModeInsert, &db, duplicate);
          } else {
            std::int32_t target = 0;
            if (request.Art < 30 || request.Art == kBuchungGehen)
              target = FindLastZeitbuchungOfDay(request.MitID, request.Art, &db, request.Datum);
            else if (request.Art == kBuchungKommen)
              target = FindFirstZeitbuchungOfDay(request.MitID, request.Art, &db, request.Datum);
            tZeitbuchung_PZE found;
            if (target != 0 && ReadZeitbuchungPZE(found, target, &db)) {
              found.Gen_Zeit = true;
              found.Gen_Uhrzeit = request.Zeit;
              found.Herkunft = kHerkunftApproval;
              written = UpdateZeitbuchungPZE(found, target, kPzeModeUpdate, &db);
            } else {
              written = InsertZeitbuchungPZE(booking, request.MitID, kPzeModeInsert, &db, duplicate);
            }
          }
          if (!written) return kResStoreFailed;
        }
        Stamp(request, authState, callerID, comment);
        return UpdateZeitbuchungPZEESS(request, recNo, &db) ? kResOk : kResStoreFailed;
      });
}

}  // namespace

std::vector<Decision> DecodeDecisions(const http::Json& rows) {
  std::vector<Decision> out;
  if (!rows.is_array()) return out;
  auto number = [](const http::Json& row, const char* name) -> const http::Json* {
    const auto it = row.find(name);
    return it != row.end() && it->is_number() ? &*it : nullptr;
  };
  // A client's dataset may send its integers as floats ("Auth_State": 1.0):
  // such a value counts as the integer. Anything else in an integer field
  // must not read as 0, which for Auth_State would stamp the request as
  // decided and leave it open.
  auto integer = [](const http::Json& row, const char* name, std::int64_t low, std::int64_t high, auto& target,
                    bool& malformed) {
    const auto it = row.find(name);
    if (it == row.end() || it->is_null()) return;
    double value = 0;
    if (it->is_number_integer()) {
      if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
        malformed = true;
        return;
      }
      value = static_cast<double>(it->get<std::int64_t>());
    } else if (it->is_number_float()) {
      value = it->get<double>();
    } else {
      malformed = true;
      return;
    }
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || value != std::trunc(value)) {
      malformed = true;
      return;
    }
    target = static_cast<std::remove_reference_t<decltype(target)>>(value);
  };
  constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  for (const http::Json& row : rows) {
    if (!row.is_object()) continue;
    Decision d;
    integer(row, "Kind", kInt32Min, kInt32Max, d.kind, d.malformed);
    integer(row, "RecNo", kInt32Min, kInt32Max, d.recNo, d.malformed);
    // Wider than a byte, so that 256 reaches the worker and is refused there.
    integer(row, "Auth_State", kInt32Min, kInt32Max, d.authState, d.malformed);
    if (const auto it = row.find("Auth_Comment"); it != row.end() && it->is_string())
      d.authComment = it->get<std::string>();
    if (const auto* v = number(row, "Days")) d.days = v->get<double>();
    if (const auto* v = number(row, "PMenge")) d.pMenge = v->get<double>();
    out.push_back(d);
  }
  return out;
}

int DecideRequests(const std::string& persNr, const std::vector<Decision>* rows) {
  if (rows == nullptr) return kResInvalid;
  const BatchCallerScope caller(persNr);
  int code = kResOk;
  for (const Decision& d : *rows) {
    int result = kResInvalid;
    switch (d.malformed ? 0 : d.kind) {
      case kDecideBooking: result = ApproveZeitRequest(persNr, d.recNo, d.authState, d.authComment); break;
      case kDecideAbsence: result = ApproveAbwRequest(persNr, d.recNo, d.authState, d.authComment, d.days); break;
      case kDecideChange: result = ApproveGehtRequest(persNr, d.recNo, d.authState, d.authComment); break;
      case kDecideException:
        result = ApproveAusnRequest(persNr, d.recNo, d.authState, d.authComment, d.pMenge);
        break;
      default: break;
    }
    if (code == kResOk) code = result;
  }
  return code;
}

int ApproveZeitRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                       const std::string& comment) {
  return ApproveBookingRequest(persNr, recNo, authState, comment, kESSKindBooking);
}

int ApproveGehtRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                       const std::string& comment) {
  return ApproveBookingRequest(persNr, recNo, authState, comment, kESSKindChange);
}

int ApproveAbwRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                      const std::string& comment, double days) {
  if (days < 0) return kResInvalid;
  tAbwesenheit_ESS request;
  tAbwesenheit absence;
  return Decide(
      persNr, recNo, authState, "tbl_abw_ess",
      [&](db::Database& db, db::Query& along, std::int32_t& mitID) {
        if (!ReadAbwesenheitESS(request, recNo, &db, &along)) return false;
        mitID = request.MitID;
        return true;
      },
      [&](db::Database& db) {
        if (authState != kAuthApproved) return kResOk;
        // The store keeps a request whose first day lies after its last as
        // given; approving it would write a live absence that runs backwards.
        if (!request.Zeitraum.IsValid()) return kResInvalid;
        // An approval must not write an absence of a reason that is gone.
        if (request.Art == 0 || GetFehlgrundRecNoByNummer(request.Art, &db) == 0) return kResInvalid;
        absence.MitID = request.MitID;
        absence.Zeitraum = request.Zeitraum;
        absence.Art = request.Art;
        absence.Kommentar = request.Emp_Comment;
        if (days != 0) {
          absence.Tage = days;
        } else {
          // The count runs before the decision's transaction, in its own
          // simulation; its errors end the call.
          if (request.Zeitraum.IsValid() && request.Zeitraum.GetDayCount() > kMaxCountDays) return kResInvalid;
          absence.Tage = CalcAbwesenheitTage(absence, GlobalOptions.Opt_37, &db);
        }
        return kResOk;
      },
      [&](db::Database& db, std::int32_t callerID) {
        if (authState == kAuthApproved) {
          if (HasOverlappingAbwesenheit(absence, 0, &db)) return kResOverlap;
          if (!InsertAbwesenheit(absence, request.MitID, &db)) return kResStoreFailed;
        }
        Stamp(request, authState, callerID, comment);
        return UpdateAbwesenheitESS(request, recNo, &db) ? kResOk : kResStoreFailed;
      });
}

int ApproveAusnRequest(const std::string& persNr, std::int32_t recNo, std::int64_t authState,
                       const std::string& comment, double pMenge) {
  if (pMenge < 0) return kResInvalid;
  tAusnahme_ESS request;
  return Decide(
      persNr, recNo, authState, "tbl_ausn_ess",
      [&](db::Database& db, db::Query& along, std::int32_t& mitID) {
        if (!ReadAusnahmeESS(request, recNo, &db, &along)) return false;
        mitID = request.MitID;
        return true;
      },
      [&](db::Database&) { return kResOk; },
      [&](db::Database& db, std::int32_t callerID) {
        const std::int32_t minutes = HoursToMinutes(pMenge);
        if (authState == kAuthApproved) {
          tAusnahme day;
          day.MitID = request.MitID;
          day.Zeitraum = request.Zeitraum;
          day.Art = request.Art;
          day.Kommentar = request.Emp_Comment;
          day.alt_Pause = minutes;
          day.alt_PauseAb = 0;
          if (!InsertAusnahme(day, request.MitID, &db)) return kResStoreFailed;
        }
        request.alt_Pause = minutes;
        request.alt_PauseAb = 0;
        Stamp(request, authState, callerID, comment);
        return UpdateAusnahmeESS(request, recNo, &db) ? kResOk : kResStoreFailed;
      });
}

}  // namespace kalvex::selfdesk
