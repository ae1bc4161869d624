/*
 * Moves self-service requests between their records and the tables tbl_zeit_pze_ess, tbl_abw_ess
 * and tbl_ausn_ess. A read by RecNo goes through Open, which runs the SELECT, and then through the
 * matching FromDataSet function, which copies the current row; a caller with an open result can
 * use that second step alone. A write builds its SQL, cuts the comments, binds the values and
 * executes. The decision columns are shared by the three tables, so ReadDecision and BindDecision
 * handle them for each kind of request, and a change to those columns must reach both functions
 * and every statement.
 */
#include "model/bookings/request_io.h"

#include <exception>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/bookings/ausnahme_columns.h"
#include "model/bookings/fehlgrund_io.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The update mode has no constant: SetZeitbuchungPZEESSParams treats every value other than 1 as
// an update.
constexpr int kModeInsert = 1;

// Leaves Issued to the caller, although ReadDecision reads it: an insert binds the current time
// there, an update the record's own value. The statement must already contain all five
// placeholders.
void BindDecision(db::Query& q, const std::string& empComment, std::uint8_t state, std::int32_t authID,
                  const std::string& authComment, TDateTime authTime) {
  q.ParamByName("Emp_Comment") = empComment;
  q.ParamByName("Auth_State") = ByteParam(state);
  q.ParamByName("Auth_ID") = authID;
  q.ParamByName("Auth_Comment") = authComment;
  q.ParamByName("Auth_Time") = Value::DateTime(authTime);
}

// A template because the three request classes have no common base for these fields; it needs only
// members of the same names.
template <class Request>
void ReadDecision(const db::Query& q, Request& r) {
  r.Issued = q.AsDateTime("Issued");
  r.Emp_Comment = ReadText(q, "Emp_Comment");
  r.Auth_State = ReadByte(q, "Auth_State");
  r.Auth_ID = q.AsInt("Auth_ID");
  r.Auth_Comment = ReadText(q, "Auth_Comment");
  r.Auth_Time = q.AsDateTime("Auth_Time");
}

// The table name becomes part of the SQL text, since a parameter can stand only for a value; the
// callers pass literals. RecNo is bound. False means that no row has this number. Errors are not
// caught here, so each caller decides whether they pass through.
bool Open(db::Query& q, const char* table, std::int32_t recNo, db::Query* along) {
  q.Add(std::string("SELECT * FROM ") + table);
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  if (along != nullptr)
    q.OpenSendingAhead(*along);
  else
    q.Open();
  return !q.IsEmpty();
}

}  // namespace

// ---- booking requests ----

bool ReadZeitbuchungPZEESS(tZeitbuchung_PZE_ESS& r, std::int32_t recNo, db::Database* db, db::Query* along) {
  // Returning here, before any query exists, also leaves `along` unsent.
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  // The row is copied only if Open found one, so a missing row leaves the record as it was.
  return Open(q, "tbl_zeit_pze_ess", recNo, along) && ReadZeitbuchungPZEESSFromDataSet(q, r);
}

// Copies the current row and does not move the cursor. The fields are set one after another, so a
// column that fails halfway leaves the earlier ones already overwritten: after false, the record
// must not be used.
bool ReadZeitbuchungPZEESSFromDataSet(const db::Query& q, tZeitbuchung_PZE_ESS& r) {
  try {
    r.MitID = q.AsInt("MitID");
    r.AusweisNr = q.AsInt64("AusweisNr");
    r.MandNr = q.AsInt("MandNr");
    ReadDate(q, "Datum", r.Datum);
    ReadTimeOfDay(q, "Zeit", r.Zeit);
    r.Art = ReadByte(q, "Art");
    r.Herkunft = ReadByte(q, "Herkunft");
    r.Status = ReadByte(q, "Status");
    r.ESSKind = ReadByte(q, "ESSKind");
    ReadDecision(q, r);
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: the decision then answers its store-failure code.
    LogFailureByResult("ReadZeitbuchungPZEESSFromDataSet", e);
    return false;
  }
}

bool SetZeitbuchungPZEESSParams(int mode, db::Query& q, tZeitbuchung_PZE_ESS& r, std::int32_t mitID) {
  try {
    // Changes the caller's record, not a copy: after a write it holds the shortened comments.
    r.TrimComments();
    // Only the INSERT has a :MitID placeholder. An update never moves a request to another
    // employee.
    if (mode == kModeInsert) q.ParamByName("MitID") = mitID;
    q.ParamByName("Datum") = Value::Date(r.Datum.GetDateTime());
    q.ParamByName("Zeit") = Value::Time(r.Zeit.GetDateTime());
    q.ParamByName("Art") = ByteParam(r.Art);
    q.ParamByName("Herkunft") = ByteParam(r.Herkunft);
    q.ParamByName("Status") = ByteParam(r.Status);
    q.ParamByName("ESSKind") = ByteParam(r.ESSKind);
    // The time goes into the statement only; r.Issued keeps its old value after an insert. A
    // caller who needs the stored time has to read the row again.
    q.ParamByName("Issued") = Value::DateTime(mode == kModeInsert ? Now() : r.Issued);
    BindDecision(q, r.Emp_Comment, r.Auth_State, r.Auth_ID, r.Auth_Comment, r.Auth_Time);
    return true;
  } catch (const std::exception& e) {
    // Parameters that cannot be set leave the statement unsent; the store answers its failure code.
    LogFailureByResult("SetZeitbuchungPZEESSParams", e);
    return false;
  }
}

bool InsertZeitbuchungPZEESS(tZeitbuchung_PZE_ESS& r, std::int32_t mitID, db::Database* db) {
  // Without an employee there is nobody to own the request, so it is refused before any SQL is
  // built.
  if (mitID == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("INSERT INTO tbl_zeit_pze_ess (MitID, Datum, Zeit, Art, ESSKind, Herkunft,");
  q.Add(" Issued, Emp_Comment, Status, Auth_State, Auth_ID, Auth_Comment, Auth_Time)");
  q.Add(" VALUES (:MitID, :Datum, :Zeit, :Art, :ESSKind, :Herkunft,");
  q.Add(" :Issued, :Emp_Comment, :Status, :Auth_State, :Auth_ID, :Auth_Comment, :Auth_Time)");
  // Stands before the try block because the function catches and logs its own errors. Nothing has
  // been sent when it answers false.
  if (!SetZeitbuchungPZEESSParams(kModeInsert, q, r, mitID)) return false;
  // A duplicate must leave a caller's open transaction usable.
  q.SetGuarded(true);
  try {
    q.ExecSQL();
    return true;
  } catch (const db::DbError& e) {
    // The same request again is a refusal (the store answers 6), no failure: every other error is the caller's.
    if (e.Kind() == db::ErrorKind::KeyViolation) return false;
    // A bare throw passes on the same exception, so the caller still sees its original type and
    // kind.
    throw;
  }
}

bool UpdateZeitbuchungPZEESS(tZeitbuchung_PZE_ESS& r, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    // No comma stands between the Status and WHERE literals, so the compiler joins them into one
    // string. Status must stay the last assignment, without a trailing comma.
    for (const char* line : {"UPDATE tbl_zeit_pze_ess SET", " Datum = :Datum,", " Zeit = :Zeit,", " Art = :Art,",
                             " ESSKind = :ESSKind,", " Herkunft = :Herkunft,", " Issued = :Issued,",
                             " Emp_Comment = :Emp_Comment,", " Auth_State = :Auth_State,", " Auth_ID = :Auth_ID,",
                             " Auth_Comment = :Auth_Comment,", " Auth_Time = :Auth_Time,", " Status = :Status",
                             " WHERE RecNo = :RecNo"})
      q.Add(line);
    // Mode 2 keeps the Issued of the record, so the caller should pass a record that was read
    // before. The 0 for mitID is not used in this mode.
    if (!SetZeitbuchungPZEESSParams(2, q, r, 0)) return false;
    q.ParamByName("RecNo") = recNo;
    q.ExecSQL();
    // True says that the statement ran without an exception; the number of changed rows is not
    // checked.
    return true;
  } catch (const std::exception& e) {
    // The server answers a failed write with its store-failure code; this line says why it failed.
    LogFailureByResult("UpdateZeitbuchungPZEESS", e);
    return false;
  }
}

// ---- absence requests ----

bool ReadAbwesenheitESS(tAbwesenheit_ESS& r, std::int32_t recNo, db::Database* db, db::Query* along) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  if (!Open(q, "tbl_abw_ess", recNo, along)) return false;
  // The number comes from the argument, because the row copy below does not set RecNo. A caller
  // that uses ReadAbwesenheitESSFromDataSet directly has to set it itself.
  r.RecNo = recNo;
  return ReadAbwesenheitESSFromDataSet(q, r);
}

bool ReadAbwesenheitESSFromDataSet(const db::Query& q, tAbwesenheit_ESS& r) {
  try {
    r.MitID = q.AsInt("MitID");
    ReadDate(q, "Von", r.Zeitraum.From);
    ReadDate(q, "Bis", r.Zeitraum.To);
    // The table stores the RecNo of the reason while the record holds its Nummer;
    // BindAbwesenheitESS converts back. Comparing the column with r.Art directly would mix two
    // kinds of number.
    r.Art = GetFehlgrundNummerByRecNo(q.AsInt("Art"));
    r.Kommentar = ReadText(q, "Kommentar");
    r.Tage = q.AsDouble("Tage");
    r.Status = ReadByte(q, "Status");
    ReadDecision(q, r);
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: the decision then answers its store-failure code.
    LogFailureByResult("ReadAbwesenheitESSFromDataSet", e);
    return false;
  }
}

namespace {

// Binds what insert and update have in common. MitID and RecNo stay with the callers, as each
// occurs in only one of the two statements.
void BindAbwesenheitESS(db::Query& q, tAbwesenheit_ESS& r, TDateTime issued) {
  r.TrimComments();
  q.ParamByName("Von") = Value::Date(r.Zeitraum.From.GetDateTime());
  q.ParamByName("Bis") = Value::Date(r.Zeitraum.To.GetDateTime());
  q.ParamByName("Art") = GetFehlgrundRecNoByNummer(r.Art);
  q.ParamByName("Tage") = r.Tage;
  q.ParamByName("Kommentar") = r.Kommentar;
  // r.Status is ignored, so an update resets whatever Status was read from the row.
  q.ParamByName("Status") = 0;
  q.ParamByName("Issued") = Value::DateTime(issued);
  BindDecision(q, r.Emp_Comment, r.Auth_State, r.Auth_ID, r.Auth_Comment, r.Auth_Time);
}

}  // namespace

bool InsertAbwesenheitESS(tAbwesenheit_ESS& r, std::int32_t mitID, db::Database* db) {
  if (mitID == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    q.Add("INSERT INTO tbl_abw_ess (MitID, Von, Bis, Art, Tage, Kommentar,");
    q.Add(" Status, Issued, Emp_Comment, Auth_State, Auth_ID, Auth_Comment, Auth_Time)");
    q.Add(" VALUES (:MitID, :Von, :Bis, :Art, :Tage, :Kommentar,");
    q.Add(" :Status, :Issued, :Emp_Comment, :Auth_State, :Auth_ID, :Auth_Comment, :Auth_Time)");
    q.ParamByName("MitID") = mitID;
    // Runs inside the try block, so a failed lookup of the reason also ends in a logged false and
    // no row.
    BindAbwesenheitESS(q, r, Now());
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The server answers a failed write with its store-failure code; this line says why it failed.
    LogFailureByResult("InsertAbwesenheitESS", e);
    return false;
  }
}

bool UpdateAbwesenheitESS(tAbwesenheit_ESS& r, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    for (const char* line : {"UPDATE tbl_abw_ess SET", " Von = :Von,", " Bis = :Bis,", " Art = :Art,",
                             " Tage = :Tage,", " Kommentar = :Kommentar,", " Status = :Status,",
                             " Issued = :Issued,", " Emp_Comment = :Emp_Comment,", " Auth_State = :Auth_State,",
                             " Auth_ID = :Auth_ID,", " Auth_Comment = :Auth_Comment,", " Auth_Time = :Auth_Time",
                             " WHERE RecNo = :RecNo"})
      q.Add(line);
    // Passing the record's Issued keeps the time of the original request when a decision is
    // written.
    BindAbwesenheitESS(q, r, r.Issued);
    q.ParamByName("RecNo") = recNo;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The server answers a failed write with its store-failure code; this line says why it failed.
    LogFailureByResult("UpdateAbwesenheitESS", e);
    return false;
  }
}

// ---- exception-day requests ----

bool ReadAusnahmeESS(tAusnahme_ESS& r, std::int32_t recNo, db::Database* db, db::Query* along) {
  // Negative numbers are refused too, whereas the booking and absence functions refuse only 0.
  if (recNo <= 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    if (!Open(q, "tbl_ausn_ess", recNo, along)) return false;
    r.RecNo = recNo;
    return ReadAusnahmeESSFromDataSet(q, r);
  } catch (const std::exception& e) {
    // Unlike the other two request readers this one answers every error by its result: a store-failure code.
    LogFailureByResult("ReadAusnahmeESS", e);
    return false;
  }
}

bool ReadAusnahmeESSFromDataSet(const db::Query& q, tAusnahme_ESS& r) {
  try {
    // Reads the columns an exception day shares with its base record; only Status and the decision
    // are added here.
    ReadAusnahmeColumns(q, r);
    r.Status = ReadByte(q, "Status");
    ReadDecision(q, r);
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: the decision then answers its store-failure code.
    LogFailureByResult("ReadAusnahmeESSFromDataSet", e);
    return false;
  }
}

namespace {

// Does not cut the comments, unlike BindAbwesenheitESS: both callers must run TrimKommentar first.
void BindAusnahmeESS(db::Query& q, tAusnahme_ESS& r, std::int32_t mitID, TDateTime issued) {
  // The copy takes only the base part of the request, so MitID can be replaced without touching
  // the caller's record. With r.MitID 0 and mitID 17, the values carry 17 and r.MitID stays 0.
  tBasisAusnahme values = r;
  values.MitID = mitID;
  BindAusnahmeColumns(q, values);
  q.ParamByName("Status") = 0;
  q.ParamByName("Issued") = Value::DateTime(issued);
  BindDecision(q, r.Emp_Comment, r.Auth_State, r.Auth_ID, r.Auth_Comment, r.Auth_Time);
}

}  // namespace

bool InsertAusnahmeESS(tAusnahme_ESS& r, std::int32_t mitID, db::Database* db) {
  if (mitID <= 0) return false;
  try {
    r.TrimKommentar();
    db::Query q(ModelDatabase(db));
    q.Add("INSERT INTO tbl_ausn_ess (");
    // This loop and the one after VALUES walk the same list, so column and placeholder stay in
    // step: MitID gives " MitID," here and " :MitID," there. The trailing comma is right because
    // Status always follows.
    for (const std::string& c : AusnahmeColumns()) q.Add(" " + c + ",");
    q.Add(" Status, Issued, Emp_Comment, Auth_State, Auth_ID, Auth_Comment, Auth_Time");
    q.Add(") ");
    q.Add("VALUES (");
    for (const std::string& c : AusnahmeColumns()) q.Add(" :" + c + ",");
    q.Add(" :Status, :Issued, :Emp_Comment, :Auth_State, :Auth_ID, :Auth_Comment, :Auth_Time");
    q.Add(")");
    BindAusnahmeESS(q, r, mitID, Now());
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The server answers a failed write with its store-failure code; this line says why it failed.
    LogFailureByResult("InsertAusnahmeESS", e);
    return false;
  }
}

bool UpdateAusnahmeESS(tAusnahme_ESS& r, std::int32_t recNo, db::Database* db) {
  if (recNo <= 0) return false;
  try {
    r.TrimKommentar();
    db::Query q(ModelDatabase(db));
    q.Add("UPDATE tbl_ausn_ess");
    q.Add("SET");
    // MitID is left out, so the request stays with its employee. Each line may end in a comma
    // because the fixed columns follow.
    for (const std::string& c : AusnahmeColumns())
      if (c != "MitID") q.Add(" " + c + " = :" + c + ",");
    for (const char* line : {" Status = :Status,", " Issued = :Issued,", " Emp_Comment = :Emp_Comment,",
                             " Auth_State = :Auth_State,", " Auth_ID = :Auth_ID,", " Auth_Comment = :Auth_Comment,",
                             " Auth_Time = :Auth_Time", "WHERE", " RECNO = :RECNO"})
      q.Add(line);
    BindAusnahmeESS(q, r, r.MitID, r.Issued);
    q.ParamByName("RECNO") = recNo;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The server answers a failed write with its store-failure code; this line says why it failed.
    LogFailureByResult("UpdateAusnahmeESS", e);
    return false;
  }
}

}  // namespace kalvex
