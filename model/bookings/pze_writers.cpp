/*
 * Stores clock bookings, absences and exception days through parameterised statements and looks up
 * the rows around them. Both booking writers build their own SQL and let SetZeitbuchungPZEParams
 * bind it, so the mode they pass on has to fit the statement. A write the database refuses is
 * logged and answered with false, while a connection lost during a booking insert is thrown on;
 * the look-ups of a day's booking and of a reason's short text let errors through. Once an absence
 * or exception day is stored, its cache, if valid, is closed and loaded again, so that later
 * readers see the new row.
 */
#include "model/bookings/pze_writers.h"

#include <exception>

#include "model/settings/benutzer.h"
#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/ausnahme_columns.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/ausnahme_io.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// Only the first row is read, so the sort direction alone makes this the first or the last
// booking. RecNo settles equal times: with RecNo 7 and 9 both at 08:00, the ascending order
// answers 7 and the descending one 9.
std::int32_t FindOfDay(std::int32_t mitID, std::uint8_t art, db::Database* db, const tObDate& datum, bool last) {
  if (mitID == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_zeit_pze");
  q.Add(" WHERE MitID = :MitID");
  q.Add(" AND Art = :Art");
  q.Add(" AND Datum = :Datum");
  q.Add(last ? " ORDER BY Datum DESC,Zeit DESC,RecNo DESC" : " ORDER BY Datum,Zeit,RecNo");
  q.ParamByName("MitID") = mitID;
  q.ParamByName("Art") = ByteParam(art);
  q.ParamByName("Datum") = Value::Date(datum.GetDateTime());
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

}  // namespace

std::int32_t FindFirstZeitbuchungOfDay(std::int32_t mitID, std::uint8_t art, db::Database* db, const tObDate& datum) {
  return FindOfDay(mitID, art, db, datum, false);
}

std::int32_t FindLastZeitbuchungOfDay(std::int32_t mitID, std::uint8_t art, db::Database* db, const tObDate& datum) {
  return FindOfDay(mitID, art, db, datum, true);
}

// The query must already hold its text, and mode must match it: the update statement has no
// parameters for employee, badge, original values or device, so those are bound for an insert
// only. Any other mode is refused before a parameter is touched. mitID is used by the insert
// alone.
bool SetZeitbuchungPZEParams(int mode, db::Query& q, const tZeitbuchung_PZE& b, std::int32_t mitID) {
  if (mode != kPzeModeInsert && mode != kPzeModeUpdate) return false;
  try {
    const bool insert = mode == kPzeModeInsert;
    if (insert) {
      q.ParamByName("MitID") = mitID;
      q.ParamByName("AusweisNr") = b.AusweisNr;
      q.ParamByName("Org_Datum") = Value::Date(b.Org_Datum.GetDateTime());
      q.ParamByName("Org_Zeit") = Value::Time(b.Org_Zeit.GetDateTime());
      q.ParamByName("Org_Art") = ByteParam(b.Org_Art);
      q.ParamByName("Device_ID") = b.Device_ID;
    }
    q.ParamByName("Datum") = Value::Date(b.Datum.GetDateTime());
    q.ParamByName("Zeit") = Value::Time(b.Zeit.GetDateTime());
    q.ParamByName("Art") = ByteParam(b.Art);
    q.ParamByName("Herkunft") = ByteParam(b.Herkunft);
    // A booking keeps the flag its record carries, whereas InsertAbwesenheit and InsertAusnahme
    // set Changed to true themselves.
    q.ParamByName("Changed") = b.Changed;
    q.ParamByName("Changed_By") = 0;
    q.ParamByName("Changed_On") = Value::DateTime(Now());
    q.ParamByName("Gen_Zeit") = insert ? false : b.Gen_Zeit;
    q.ParamByName("Gen_Uhrzeit") = insert ? Value::Time(0) : Value::Time(b.Gen_Uhrzeit.GetDateTime());
    q.ParamByName("Gen_Zuschlag") = insert ? false : b.Gen_Zuschlag;
    // The account is looked up for b.MitID and not for the mitID argument, because
    // UpdateZeitbuchungPZE passes 0 there. The record must therefore name its employee before an
    // update.
    q.ParamByName("Sonder_Kto") = insert ? 0 : GetMitZeitkontoRecNoByNummer(b.MitID, b.Sonder_Kto);
    q.ParamByName("Status") = ByteParam(b.Status);
    return true;
  } catch (const std::exception& e) {
    // Parameters that cannot be set leave the statement unsent; the writer answers false, the server an error code.
    LogFailureByResult("SetZeitbuchungPZEParams", e);
    return false;
  }
}

// The flag is cleared first, so it is defined on every return: true with duplicate false means a
// new row, true with duplicate true means the row was there before. b.MitID is overwritten before
// the statement is sent and stays so when the insert fails.
bool InsertZeitbuchungPZE(tZeitbuchung_PZE& b, std::int32_t mitID, int mode, db::Database* db, bool& duplicate) {
  duplicate = false;
  if (mitID == 0) return false;
  b.MitID = mitID;
  db::Query q(ModelDatabase(db));
  q.Add("INSERT INTO tbl_zeit_pze (MitID, AusweisNr, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, "
        "Gen_Zeit, Gen_Uhrzeit, Gen_Zuschlag, Sonder_Kto, Changed, Changed_By, Changed_On, Status, Device_ID) VALUES "
        "(:MitID, :AusweisNr, :Datum, :Zeit, :Art, :Herkunft, :Org_Datum, :Org_Zeit, :Org_Art, :Gen_Zeit, "
        ":Gen_Uhrzeit, :Gen_Zuschlag, :Sonder_Kto, :Changed, :Changed_By, :Changed_On, :Status, :Device_ID)");
  if (!SetZeitbuchungPZEParams(mode, q, b, mitID)) return false;
  // The same booking again must leave a caller's open transaction usable.
  q.SetGuarded(true);
  // Only database errors are sorted here, by their kind; an exception of another type passes to
  // the caller.
  try {
    q.ExecSQL();
    return true;
  } catch (const db::DbError& e) {
    if (e.Kind() == db::ErrorKind::KeyViolation) {
      duplicate = true;
      return true;
    }
    // A lost connection is no refused booking: whether the server stored
    // it is not known, so the caller answers as for a lost connection and
    // its reconnect road takes it up.
    if (e.Kind() == db::ErrorKind::ConnectionLost) throw;
    // Reported by the result alone (a lock time-out, a full disk, a file
    // the program may not write): the line says why.
    LogFailureByResult("InsertZeitbuchungPZE", e);
    return false;
  }
}

// True means that the statement ran without an error; the number of rows it changed is not looked
// at.
bool UpdateZeitbuchungPZE(const tZeitbuchung_PZE& b, std::int32_t recNo, int mode, db::Database* db) {
  if (recNo == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    for (const char* line : {"UPDATE tbl_zeit_pze SET", " Datum = :Datum,", " Zeit = :Zeit,", " Art = :Art,",
                             " Herkunft = :Herkunft,", " Gen_Zeit = :Gen_Zeit,", " Gen_Uhrzeit = :Gen_Uhrzeit,",
                             " Gen_Zuschlag = :Gen_Zuschlag,", " Changed = :Changed,", " Changed_By = :Changed_By,",
                             " Changed_On = :Changed_On,", " Sonder_Kto = :Sonder_Kto,", " Status = :Status",
                             " WHERE RecNo = :RecNo"})
      q.Add(line);
    // The 0 stands in the place of the employee, which an update does not bind. RecNo belongs to
    // this statement alone, so it is bound separately afterwards.
    if (!SetZeitbuchungPZEParams(mode, q, b, 0)) return false;
    q.ParamByName("RecNo") = recNo;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The server answers a failed write with its store-failure code; this line says why it failed.
    LogFailureByResult("UpdateZeitbuchungPZE", e);
    return false;
  }
}

// The row is stored for the mitID argument; the MitID inside the record is not read.
bool InsertAbwesenheit(const tAbwesenheit& a, std::int32_t mitID, db::Database* db) {
  if (mitID == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    q.Add("INSERT INTO tbl_abwesenheit (MitID, Von, Bis, Art, Tage, Kommentar, Periode_Nr,");
    q.Add(" Buch_Nr, SatzArt, UebMon, UebJahr, Changed, Changed_By, Changed_On, Status, Transferred, ToRetransfer)");
    q.Add(" VALUES (:MitID, :Von, :Bis, :Art, :Tage, :Kommentar, :Periode_Nr,");
    q.Add(" :Buch_Nr, :SatzArt, :UebMon, :UebJahr, :Changed, :Changed_By, :Changed_On, :Status, :Transferred, "
          ":ToRetransfer)");
    q.ParamByName("MitID") = mitID;
    q.ParamByName("Von") = Value::Date(a.Zeitraum.From.GetDateTime());
    q.ParamByName("Bis") = Value::Date(a.Zeitraum.To.GetDateTime());
    // The table holds the reason's RecNo, and OpenAbwesenheitenOfRange joins on it. Storing the
    // Nummer itself would tie the absence to whatever reason happens to have that RecNo.
    q.ParamByName("Art") = GetFehlgrundRecNoByNummer(a.Art);
    q.ParamByName("Tage") = a.Tage;
    q.ParamByName("Kommentar") = a.Kommentar;
    q.ParamByName("Periode_Nr") = a.Periode_Nr;
    q.ParamByName("Buch_Nr") = static_cast<std::int32_t>(a.Buch_Nr);
    q.ParamByName("SatzArt") = static_cast<std::int32_t>(a.SatzArt);
    q.ParamByName("UebMon") = ByteParam(a.UebMon);
    q.ParamByName("UebJahr") = ByteParam(a.UebJahr);
    q.ParamByName("Changed") = true;
    q.ParamByName("Changed_By") = CurrentBenutzer.UserID;
    q.ParamByName("Changed_On") = Value::DateTime(Now());
    q.ParamByName("Status") = 0;
    q.ParamByName("Transferred") = a.Transferred;
    q.ParamByName("ToRetransfer") = a.ToRetransfer;
    q.ExecSQL();
  } catch (const std::exception& e) {
    // The approval answers a failed write with its store-failure code, the day count counts on; the line says why.
    LogFailureByResult("InsertAbwesenheit", e);
    return false;
  }
  // Reloading comes after the insert so that the cache picks up the new row. Its result is
  // ignored: the absence is stored even if the cache then stays closed.
  if (IsAbwesenheitCacheValid()) ReloadAbwesenheitCache();
  return true;
}

// On success the query is handed over already open, and an empty result is still true, so callers
// have to test IsEmpty as well. The old query is dropped first, so a false never leaves an earlier
// result in the caller's hands.
bool OpenAbwesenheitenOfRange(std::int32_t mitID, const tObDateRange& range, db::Database* db,
                              std::unique_ptr<db::Query>& query) {
  query.reset();
  if (mitID == 0) return false;
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(db));
    // ab.* already brings a column Art, so the reason's category needs the name fgArt to stay
    // distinguishable. The left join keeps absences whose reason row does not exist.
    q->Add("SELECT ab.*,fg.Art AS fgArt,fg.Bez_Kurz FROM tbl_abwesenheit ab");
    q->Add("LEFT JOIN tbl_stamm_fehlgr fg ON (ab.Art = fg.RecNo)");
    q->Add(" WHERE (ab.MitID = :MitID)");
    // Three cases make up a touch: the absence starts in the range, ends in it, or spans it. For a
    // range from the 10th to the 20th, 18 to 25 meets the first, 8 to 12 the second and 1 to 30
    // the third.
    q->Add(" AND ((ab.Von BETWEEN :FromDate AND :ToDate) OR");
    q->Add("      (ab.Bis BETWEEN :FromDate AND :ToDate) OR");
    // An absence without end runs on: it touches every range from its start.
    q->Add("      (ab.Von <= :fromDate AND (ab.Bis >= :toDate OR ab.Bis IS NULL)))");
    q->Add(" ORDER BY ab.Von,ab.RecNo");
    q->ParamByName("MitID") = mitID;
    q->ParamByName("FromDate") = Value::Date(range.From.GetDateTime());
    q->ParamByName("ToDate") = Value::Date(range.To.GetDateTime());
    q->Open();
    // Ownership passes on only after Open has succeeded; if it throws, the caller's pointer stays
    // empty.
    query = std::move(q);
    return true;
  } catch (const std::exception& e) {
    // No query counts as no overlap; the write that follows meets a lasting failure itself.
    LogFailureByResult("OpenAbwesenheitenOfRange", e);
    return false;
  }
}

// exceptRecNo lets a stored absence be checked against the others without meeting itself. With 5
// as the exception, a result of row 5 alone answers false, while rows 5 and 8 answer true.
bool HasOverlappingAbwesenheit(const tAbwesenheit& a, std::int32_t exceptRecNo, db::Database* db) {
  std::unique_ptr<db::Query> q;
  if (!OpenAbwesenheitenOfRange(a.MitID, a.Zeitraum, db, q) || q->IsEmpty()) return false;
  if (exceptRecNo == 0) return true;
  for (; !q->Eof(); q->Next())
    if (q->AsInt("RecNo") != exceptRecNo) return true;
  return false;
}

// Employee and range are copied before the close, since they describe the cache that is about to
// go and the reopening needs them. Call it only while the cache is valid, as InsertAbwesenheit
// does.
bool ReloadAbwesenheitCache() {
  const std::int32_t mitID = AbwesenheitCacheMitID();
  const tObDateRange range = AbwesenheitCacheRange();
  CloseAbwesenheitCache();
  try {
    return OpenAbwesenheitCache(mitID, range.From, range.To);
  } catch (const std::exception& e) {
    // The write before stands; a cache that did not reload stays closed and its readers read the table.
    LogFailureByResult("ReloadAbwesenheitCache", e);
    return false;
  }
}

// Follows the same order as ReloadAbwesenheitCache: note employee and range, close, then open
// again. InsertAusnahme calls it only for a valid cache.
bool ReloadAusnahmeCache() {
  const std::int32_t mitID = AusnahmeCacheMitID();
  const tObDateRange range = AusnahmeCacheZeitraum();
  CloseAusnahmeCache();
  try {
    return OpenAusnahmeCache(mitID, range.From, range.To);
  } catch (const std::exception& e) {
    // The write before stands; a cache that did not reload stays closed and its readers read the table.
    LogFailureByResult("ReloadAusnahmeCache", e);
    return false;
  }
}

// The comment is trimmed before the employee is checked, so the caller's record is changed even
// when the answer is false.
bool InsertAusnahme(tAusnahme& a, std::int32_t mitID, db::Database* db) {
  a.TrimKommentar();
  if (mitID <= 0) return false;
  try {
    const auto& columns = AusnahmeColumns();
    db::Query q(ModelDatabase(db));
    q.Add("INSERT INTO tbl_ausnahme (");
    // This loop and the one for the placeholders must add the same names in the same order,
    // because SQL pairs columns and values by position. AccChg_Restart therefore follows
    // AccChg_Recalc in both. Each name brings its own comma, which is why the list has to end with
    // the fixed Status, written without one.
    for (const std::string& c : columns) {
      q.Add(" " + c + ",");
      if (c == "AccChg_Recalc") q.Add(" AccChg_Restart,");
    }
    q.Add(" Changed,");
    q.Add(" Changed_By,");
    q.Add(" Changed_On,");
    q.Add(" Status");
    q.Add(") ");
    q.Add("VALUES (");
    for (const std::string& c : columns) {
      q.Add(" :" + c + ",");
      if (c == "AccChg_Recalc") q.Add(" :AccChg_Restart,");
    }
    q.Add(" :Changed,");
    q.Add(" :Changed_By,");
    q.Add(" :Changed_On,");
    q.Add(" :Status");
    q.Add(")");
    // A copy of the base part takes the employee's number, so the MitID in the caller's record
    // stays as it was.
    tBasisAusnahme values = a;
    values.MitID = mitID;
    BindAusnahmeColumns(q, values);
    // This column was put into the text by hand next to the listed ones, so its value is bound by
    // hand too.
    q.ParamByName("AccChg_Restart") = a.AccChg_Restart;
    q.ParamByName("Changed") = true;
    q.ParamByName("Changed_By") = CurrentBenutzer.UserID;
    q.ParamByName("Changed_On") = Value::DateTime(Now());
    q.ParamByName("Status") = 0;
    q.ExecSQL();
  } catch (const std::exception& e) {
    // The server answers a failed write with its store-failure code; this line says why it failed.
    LogFailureByResult("InsertAusnahme", e);
    return false;
  }
  if (AusnahmeCacheValid()) ReloadAusnahmeCache();
  return true;
}

std::string GetFehlgrundKurz(std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return {};
  // An open cache has the last word: a Nummer it does not hold gives an empty text without a
  // query, and db is not used.
  if (IsFehlgrundCacheValid()) {
    tFehlgrund reason;
    return ReadFehlgrundByNummer(reason, nummer) ? reason.Bez_Kurz : std::string();
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Bez_Kurz FROM tbl_stamm_fehlgr");
  q.Add(" WHERE Nummer = :Nummer");
  // Only the first row is read, so the order decides which reason answers when several share a
  // Nummer.
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? std::string() : ReadText(q, "Bez_Kurz");
}

}  // namespace kalvex
