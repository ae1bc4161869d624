#include "model/master/mit_abschluss_io.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_prefetch.h"
#include "model/lookups/lohnart_io.h"
#include "model/master/mitarbeiter_table.h"
#include "model/master/zeitkonto_columns.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/value.h"

namespace kalvex {

namespace {

// A day count stored as a floating-point number, cut toward zero.
std::int32_t CutToWhole(double value) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  if (whole >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (whole <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(whole);
}

// The archived account as the close holds it; MitID and SaldoDat of the
// archived row are not taken.
void CopyMarZeitkonto(const db::Query& q, tMitZeitkonto& k, db::Database& database) {
  CopyZeitkontoColumns(q, k, database);
  k.VorVortrag = ReadHoursAsMinutes(q, "VorVortrag");
}

void CopyMarUrlKonto(const db::Query& q, tMitUrlKonto& u) {
  u.Nummer = q.AsInt("Nummer");
  u.MitID = q.AsInt("MitID");
  u.Aktiv = q.AsBool("Aktiv");
  u.Saldo = q.AsDouble("Saldo");
  u.SaldoDat = q.AsDateTime("SaldoDat");
  u.Anspruch = q.AsDouble("Anspruch");
  u.VerfallJN = q.AsBool("VerfallJN");
  u.VerfallDat = q.AsDateTime("VerfallDat");
  u.Verfallen = q.AsBool("Verfallen");
  u.VerfallenMenge = q.AsDouble("VerfallenMenge");
  u.VerfallenDat = q.AsDateTime("VerfallenDat");
}

void CopyMarDayCounter(const db::Query& q, tMitDayCounter& c) {
  c.MitID = q.AsInt("MitID");
  c.Nummer = q.AsInt("Nummer");
  c.Aktiv = q.AsBool("Aktiv");
  c.Saldo = CutToWhole(q.AsDouble("Saldo"));
  c.SaldoDat = q.AsDateTime("SaldoDat");
  c.Vortrag = CutToWhole(q.AsDouble("Vortrag"));
  c.VorDat = q.AsDateTime("VorDat");
}

// RecNo of the first child row of a close with that number.
std::int32_t ChildRecNo(const char* select, std::int32_t abID, std::int32_t nummer, db::Database* db) {
  if (abID == 0 || nummer <= 0) return 0;
  try {
    db::Query q(ModelDatabase(db));
    q.Add(select);
    q.Add(" WHERE AbID = :AbID");
    q.Add(" AND Nummer = :Nummer");
    q.Add(kOrderByRecNo);
    q.ParamByName("AbID") = abID;
    q.ParamByName("Nummer") = nummer;
    q.Open();
    return q.IsEmpty() ? 0 : q.AsInt("RecNo");
  } catch (const std::exception& e) {
    // A failed look-up counts as no archived row, as a missing one does.
    LogFailureByResult("ChildRecNo", e);
    return 0;
  }
}

// Opens "SELECT * FROM <table> WHERE RecNo = :RecNo"; false when empty.
bool OpenChild(db::Query& q, const char* table, std::int32_t recNo) {
  q.Add(std::string("SELECT * FROM ") + table);
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return !q.IsEmpty();
}

// The columns of the current tbl_mar row into the close (RecNo too).
void CopyMitAbschluss(const db::Query& q, tMitAbschluss& close) {
  close.RecNo = q.AsInt("RecNo");
  close.MitID = q.AsInt("MitID");
  close.PNr = ReadText(q, "PNr", 15);
  ReadDate(q, "Von", close.Von);
  ReadDate(q, "Bis", close.Bis);
  close.Gesamt = ReadHoursAsMinutes(q, "Gesamt");
  close.Pausen = ReadHoursAsMinutes(q, "Pausen");
  close.Ist = ReadHoursAsMinutes(q, "Ist");
  close.Soll = ReadHoursAsMinutes(q, "Soll");
  close.Diff = ReadHoursAsMinutes(q, "Diff");
  close.KtoSum = ReadHoursAsMinutes(q, "KtoSum");
  close.UebFehl = ReadHoursAsMinutes(q, "UebFehl");
  close.Nacht = ReadHoursAsMinutes(q, "Nacht");
  close.AbUser = q.AsInt("AbUser");
  ReadDate(q, "AbDate", close.AbDate);
}

// The employee's closes that end on `bis`, first by RecNo.
void OpenClosesByBis(db::Query& q, std::int32_t mitID, const Value& bis) {
  q.Add("SELECT * FROM tbl_mar");
  q.Add(" WHERE MitID = :MitID");
  q.Add(" AND Bis = :Bis");
  q.Add(kOrderByRecNo);
  q.ParamByName("MitID") = mitID;
  q.ParamByName("Bis") = bis;
  OpenForEmployee(q, mitID);  // one statement for a batch of evaluations
}

// The first row of each number 1..count of the close `abID` into its
// record. The child rows are reached through their close, by the close's
// employee and end, so that a batch of evaluations reads them with one
// statement for many employees (their own MitID may be empty); the rows of
// the employee's other closes with that end are passed over.
template <class RecordAt, class Copy>
void ReadChildren(db::Database& database, const char* table, std::int32_t mitID, const Value& bis,
                  std::int32_t abID, int count, RecordAt records, Copy copy) {
  db::Query q(database);
  q.Add(std::string("SELECT c.*, m.MitID AS Mar_MitID FROM ") + table + " c");
  q.Add(" JOIN tbl_mar m ON m.RecNo = c.AbID");
  q.Add(" WHERE m.MitID = :MitID");
  q.Add(" AND m.Bis = :Bis");
  q.Add(" ORDER BY c.RecNo");
  q.ParamByName("MitID") = mitID;
  q.ParamByName("Bis") = bis;
  OpenForEmployee(q, mitID, "Mar_MitID");
  bool seen[11] = {};
  for (; !q.Eof(); q.Next()) {
    if (q.AsInt("AbID") != abID) continue;
    const std::int32_t n = q.AsInt("Nummer");
    if (n < 1 || n > count || seen[n]) continue;
    seen[n] = true;
    copy(q, records(n));
  }
}

}  // namespace

std::int32_t GetMitAbschlussRecNoByBis(std::int32_t mitID, const tObDate& bis, db::Database* db) {
  if (mitID == 0) return 0;
  try {
    db::Query q(ModelDatabase(db));
    q.Add("SELECT RecNo,MitID,Von,Bis FROM tbl_mar");
    q.Add(" WHERE MitID = :MitID");
    q.Add(" AND Bis = :Bis");
    q.Add(kOrderByRecNo);
    q.ParamByName("MitID") = mitID;
    q.ParamByName("Bis") = Value::Date(bis.GetDateTime());
    OpenForEmployee(q, mitID);  // one statement for a batch of evaluations
    return q.IsEmpty() ? 0 : q.AsInt("RecNo");
  } catch (const std::exception& e) {
    // A failed read counts as no close, as a missing row does: the evaluation goes on without it.
    LogFailureByResult("GetMitAbschlussRecNoByBis", e);
    return 0;
  }
}

bool ReadMitAbschluss(tMitAbschluss& close, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    if (!OpenChild(q, "tbl_mar", recNo)) return false;
    CopyMitAbschluss(q, close);
    close.RecNo = recNo;
    return true;
  } catch (const std::exception& e) {
    // A failed read counts as no close, as a missing row does: the evaluation goes on without it.
    LogFailureByResult("ReadMitAbschluss", e);
    return false;
  }
}

std::int32_t GetMarZeitkontoRecNo(std::int32_t abID, std::int32_t nummer, db::Database* db) {
  return ChildRecNo("SELECT RecNo,MitID,Nummer FROM tbl_mar_zkto", abID, nummer, db);
}

std::int32_t GetMarUrlKontoRecNo(std::int32_t abID, std::int32_t nummer, db::Database* db) {
  return ChildRecNo("SELECT RecNo,AbID,Nummer FROM tbl_mar_ukto", abID, nummer, db);
}

std::int32_t GetMarDayCounterRecNo(std::int32_t abID, std::int32_t nummer, db::Database* db) {
  return ChildRecNo("SELECT RecNo,MitID,Nummer FROM tbl_mar_dcnt", abID, nummer, db);
}

bool ReadMarZeitkonto(tMitZeitkonto& account, std::int32_t recNo, db::Database* db) {
  if (recNo <= 0) return false;
  try {
    db::Database& database = ModelDatabase(db);
    db::Query q(database);
    if (!OpenChild(q, "tbl_mar_zkto", recNo)) return false;
    CopyMarZeitkonto(q, account, database);
    return true;
  } catch (const std::exception& e) {
    // A failed read counts as no archived account, as a missing row does.
    LogFailureByResult("ReadMarZeitkonto", e);
    return false;
  }
}

bool ReadMarUrlKonto(tMitUrlKonto& account, std::int32_t recNo, db::Database* db) {
  if (recNo <= 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    if (!OpenChild(q, "tbl_mar_ukto", recNo)) return false;
    CopyMarUrlKonto(q, account);
    return true;
  } catch (const std::exception& e) {
    // A failed read counts as no archived account, as a missing row does.
    LogFailureByResult("ReadMarUrlKonto", e);
    return false;
  }
}

bool ReadMarDayCounter(tMitDayCounter& counter, std::int32_t recNo, db::Database* db) {
  if (recNo <= 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    if (!OpenChild(q, "tbl_mar_dcnt", recNo)) return false;
    CopyMarDayCounter(q, counter);
    return true;
  } catch (const std::exception& e) {
    // A failed read counts as no archived counter, as a missing row does.
    LogFailureByResult("ReadMarDayCounter", e);
    return false;
  }
}

bool ReadMitAbschlussByBis(std::int32_t mitID, const tObDate& date, tMitAbschlussAusw& close, db::Database* db) {
  if (mitID == 0) return false;
  try {
    db::Database& database = ModelDatabase(db);
    const Value bis = Value::Date(date.GetDateTime());
    db::Query q(database);
    OpenClosesByBis(q, mitID, bis);
    if (q.IsEmpty()) return false;
    // A record reused from an earlier close must not keep that close's
    // values in accounts that this close has no row for.
    close = tMitAbschlussAusw{};
    CopyMitAbschluss(q, close);
    const std::int32_t recNo = close.RecNo;
    ReadChildren(database, "tbl_mar_zkto", mitID, bis, recNo, 10,
                 [&](int n) -> tMitZeitkonto& { return close.Zeitkonto[n]; },
                 [&](const db::Query& c, tMitZeitkonto& k) { CopyMarZeitkonto(c, k, database); });
    ReadChildren(database, "tbl_mar_ukto", mitID, bis, recNo, 4,
                 [&](int n) -> tMitUrlKonto& { return close.UrlKonto[n]; }, CopyMarUrlKonto);
    ReadChildren(database, "tbl_mar_dcnt", mitID, bis, recNo, 5,
                 [&](int n) -> tMitDayCounter& { return close.DayCounter[n]; }, CopyMarDayCounter);
    return true;
  } catch (const std::exception& e) {
    // A failed read counts as no close, as a missing row does: the evaluation goes on without it.
    LogFailureByResult("ReadMitAbschlussByBis", e);
    return false;
  }
}

}  // namespace kalvex
