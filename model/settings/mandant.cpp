/*
 * Finds, reads and adds client rows in tbl_mandant. GetMandantRecNoByNummer turns the number users
 * see into the RecNo that ReadMandant takes. Both lookups let query errors through, while
 * InsertMandant logs them and answers false.
 */
#include "model/settings/mandant.h"

#include <exception>

#include "common/base/basefunc.h"
#include "common/data/database_defaults.h"
#include "common/base/global_state.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

tMandant CurrentMandant{0, "<unknown>"};

std::int32_t GetMandantRecNoByNummer(std::int32_t nummer, db::Database* db) {
  // The global DBConnected flag counts even when the caller passes its own db: while it is false
  // the answer is 0 and no query runs.
  if (nummer <= 0 || !DBConnected) return 0;
  db::Query q(MainDatabaseOr(db));
  q.Add("SELECT * FROM tbl_mandant");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadMandant(tMandant& mandant, std::int32_t recNo, db::Database* db) {
  if (recNo == 0 || !DBConnected) return false;
  db::Query q(MainDatabaseOr(db));
  q.Add("SELECT * FROM tbl_mandant");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  mandant.Nummer = q.AsInt("Nummer");
  mandant.Bezeichnung = CutShortStr(q.AsString("Bezeichnung"));
  return true;
}

bool InsertMandant(const tMandant& mandant, db::Database* db) {
  try {
    db::Query q(MainDatabaseOr(db));
    q.Add("INSERT INTO tbl_mandant");
    // RecNo is not among the inserted columns and is not handed back, so a caller that needs it
    // must look the client up by Nummer afterwards.
    q.Add(" (Nummer, Bezeichnung)");
    q.Add(" VALUES (:Nummer, :Bezeichnung)");
    q.ParamByName("Nummer") = mandant.Nummer;
    // The column holds 80 characters; the database refuses a longer name.
    q.ParamByName("Bezeichnung") = CutShortStr(mandant.Bezeichnung, 80);
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // Seeding reads false as not written and goes on; the look-up after it finds no client.
    LogFailureByResult("InsertMandant", e);
    return false;
  }
}

}  // namespace kalvex
