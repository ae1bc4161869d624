/*
 * Fills the three lists of self-service requests: a person's own, those waiting for their decision
 * and those they have decided. Each function turns the personnel number into a RecNo, puts
 * together three SQL builders and hands them to OpenAll, which runs them in the order bookings,
 * absences, exceptions. The queries belong to the caller and are read after the return. Only the
 * opening of the queries is covered by the catch in OpenAll; errors in the steps before it reach
 * the caller.
 */
#include "model/bookings/request_lists.h"

#include <exception>
#include <functional>

#include "model/access/model_database.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/tree/mit_selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The two codes are part of the answer to the caller, next to 0 for success, so their values must
// not change.
constexpr int kUnknownEmployee = 4;
constexpr int kQueryFailed = 6;

using Fill = std::function<void(db::Query&)>;

// Opens the three queries in order; the first failure answers 6.
int OpenAll(db::Database& db, db::Query* queries[3], const Fill fills[3], const char* param, std::int32_t value) {
  // All three are closed before the first one is opened; otherwise a failure could leave rows of
  // an earlier call in the later queries. If the second fails, the first is open and the other two
  // hold no result.
  for (int i = 0; i < 3; ++i) queries[i]->Close();
  for (int i = 0; i < 3; ++i) {
    try {
      db::Query& q = *queries[i];
      q.Close();
      // The builders only add lines, so text left from an earlier use of the query would end up in
      // front of the new statement.
      q.ClearSQL();
      q.SetDatabase(db);
      fills[i](q);
      // A null name means that the statement has no parameter; the value is then ignored.
      if (param) q.ParamByName(param) = value;
      q.Open();
    } catch (const std::exception& e) {
      // The list functions answer a failed query with 6, which the handler sends as Res; the rest stay closed.
      LogFailureByResult("OpenAll", e);
      return kQueryFailed;
    }
  }
  return 0;
}

}  // namespace

int LoadOwnRequests(const std::string& persNr, db::Query& bookings, db::Query& absences, db::Query& exceptions,
                    db::Database* database) {
  db::Database& db = ModelDatabase(database);
  // The lookup uses the same database as the lists, since the RecNo it gives is compared with
  // columns there.
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db);
  if (mitID == 0) return kUnknownEmployee;
  db::Query* queries[3] = {&bookings, &absences, &exceptions};
  const Fill fills[3] = {
      [](db::Query& q) {
        q.Add("SELECT z.*,m.Nachname,m.Vorname FROM tbl_zeit_pze_ess z");
        // The join goes over Auth_ID, so the names are those of the decider. It has to be a LEFT
        // JOIN: an open request has no matching employee there and would otherwise drop out of the
        // list.
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = z.Auth_ID)");
        q.Add(" WHERE z.MitID = :MitID");
        q.Add(" ORDER BY z.Datum,z.RecNo");
      },
      [](db::Query& q) {
        q.Add("SELECT a.*,m.Nachname,m.Vorname FROM tbl_abw_ess a");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = a.Auth_ID)");
        q.Add(" WHERE a.MitID = :MitID");
        q.Add(" ORDER BY a.Von,a.RecNo");
      },
      [](db::Query& q) {
        q.Add("SELECT a.*,m.Nachname,m.Vorname FROM tbl_ausn_ess a");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = a.Auth_ID)");
        q.Add(" WHERE a.MitID = :MitID");
        q.Add(" ORDER BY a.Von,a.RecNo");
      }};
  return OpenAll(db, queries, fills, "MitID", mitID);
}

int LoadRequestsToApprove(const std::string& persNr, db::Query& bookings, db::Query& absences,
                          db::Query& exceptions, db::Database* database) {
  db::Database& db = ModelDatabase(database);
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db);
  if (mitID == 0) return kUnknownEmployee;
  // Must run before OpenAll, because the three statements read the employees from the selection
  // table it fills.
  SelectMitOfVorgesetzter(mitID, true, &db);
  // The builders capture this string by reference. That holds because OpenAll calls them before
  // this function returns.
  const std::string sel = MitSelTableOf(&db).TableName();
  db::Query* queries[3] = {&bookings, &absences, &exceptions};
  const Fill fills[3] = {
      [&](db::Query& q) {
        // The employee's number gets the alias mRecNo because z.* already brings a RecNo, that of
        // the request.
        q.Add("SELECT z.*,m.RecNo AS mRecNo,m.Nachname,m.Vorname,m.PersNr FROM tbl_zeit_pze_ess z");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = z.MitID)");
        q.Add(" WHERE z.MitID IN (SELECT RecNo FROM " + sel + ")");
        // NULL needs its own test: in SQL a comparison of NULL with 0 is not true, and such open
        // requests would be missing.
        q.Add(" AND ((z.Auth_State = 0) OR (z.Auth_State IS NULL))");
        q.Add(" ORDER BY z.Datum,z.RecNo");
      },
      [&](db::Query& q) {
        q.Add("SELECT a.*,m.RecNo AS mRecNo,m.Nachname,m.Vorname,m.PersNr FROM tbl_abw_ess a");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = a.MitID)");
        q.Add(" WHERE a.MitID IN (SELECT RecNo FROM " + sel + ")");
        q.Add(" AND ((a.Auth_State = 0) OR (a.Auth_State IS NULL))");
        q.Add(" ORDER BY a.Von,a.RecNo");
      },
      [&](db::Query& q) {
        q.Add("SELECT a.*,m.RecNo AS mRecNo,m.Nachname,m.Vorname,m.PersNr FROM tbl_ausn_ess a");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = a.MitID)");
        q.Add(" WHERE a.MitID IN (SELECT RecNo FROM " + sel + ")");
        q.Add(" AND ((a.Auth_State = 0) OR (a.Auth_State IS NULL))");
        q.Add(" ORDER BY a.Von,a.RecNo");
      }};
  // No parameter is needed, as the selection table already limits the employees.
  return OpenAll(db, queries, fills, nullptr, 0);
}

int LoadApprovalHistory(const std::string& persNr, db::Query& bookings, db::Query& absences,
                        db::Query& exceptions, db::Database* database) {
  db::Database& db = ModelDatabase(database);
  const std::int32_t mitID = GetMitarbeiterRecNoByPersNr(persNr, &db);
  if (mitID == 0) return kUnknownEmployee;
  db::Query* queries[3] = {&bookings, &absences, &exceptions};
  const Fill fills[3] = {
      [](db::Query& q) {
        q.Add("SELECT z.*,m.RecNo AS mRecNo,m.Nachname,m.Vorname,m.PersNr FROM tbl_zeit_pze_ess z");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = z.MitID)");
        q.Add(" WHERE z.Auth_ID = :AuthID");
        // This also leaves out rows with NULL, so a request appears either here or among the open
        // ones, never in both.
        q.Add(" AND (z.Auth_State > 0)");
        q.Add(" ORDER BY z.Datum,z.Zeit,z.RecNo");
      },
      [](db::Query& q) {
        q.Add("SELECT a.*,m.RecNo AS mRecNo,m.Nachname,m.Vorname,m.PersNr FROM tbl_abw_ess a");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = a.MitID)");
        q.Add(" WHERE a.Auth_ID = :AuthID");
        q.Add(" AND (a.Auth_State > 0)");
        q.Add(" ORDER BY a.Von,a.Bis,a.RecNo");
      },
      [](db::Query& q) {
        q.Add("SELECT a.*,m.RecNo AS mRecNo,m.Nachname,m.Vorname,m.PersNr FROM tbl_ausn_ess a");
        q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = a.MitID)");
        q.Add(" WHERE a.Auth_ID = :AuthID");
        q.Add(" AND (a.Auth_State > 0)");
        q.Add(" ORDER BY a.Von,a.Bis,a.RecNo");
      }};
  return OpenAll(db, queries, fills, "AuthID", mitID);
}

}  // namespace kalvex
