/*
 * Answers single questions about employees, vacation accounts, jobs, time accounts and devices,
 * mostly with one parameterised SELECT per call. The functions share one path: a key that cannot
 * match returns the empty result before a query is built, then the key is bound, the query opened
 * and the first row read. Where a number or badge may occur on several rows, the order by RecNo
 * decides which row answers. Nothing is kept between calls; only the job name may come from a
 * cache instead of the database. No function catches an exception.
 */
#include "model/master/mitarbeiter_lookups.h"

#include <algorithm>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/master/jobdescr.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetMitarbeiterRecNoByPersNr(const std::string& persNr, db::Database* db) {
  if (persNr.empty()) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,PersNr FROM tbl_mit");
  q.Add(" WHERE PersNr = :PersNr");
  q.Add(kOrderByRecNo);
  q.ParamByName("PersNr") = persNr;
  q.Open();
  // PersNr may stand on more than one row; the order by RecNo makes the answer the same on every
  // call.
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetMitarbeiterRecNoByAusweisNr(bool alternative, db::Database* db, std::int64_t ausweisNr) {
  if (ausweisNr <= 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,AusweisNr,alt_AusweisNr FROM tbl_mit");
  // Only the column differs between the two badges; the number itself is bound as a parameter
  // under the same name in both cases.
  q.Add(alternative ? " WHERE alt_AusweisNr = :AusweisNr" : " WHERE AusweisNr = :AusweisNr");
  q.Add(" ORDER BY RecNo");
  q.ParamByName("AusweisNr") = ausweisNr;
  q.Open();
  if (q.IsEmpty()) return 0;
  // The rows ascend by RecNo, so the last one has the highest: if employees 12 and 40 both hold
  // the badge, 40 is returned. Without this step it would be 12.
  q.Last();
  return q.AsInt("RecNo");
}

std::string GetMitarbeiterNameByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return {};
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nachname,Vorname FROM tbl_mit");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return {};
  return ReadText(q, "Nachname") + ", " + ReadText(q, "Vorname");
}

std::string GetMitarbeiterPersNrByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return {};
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,PersNr FROM tbl_mit");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? std::string() : ReadText(q, "PersNr");
}

std::int32_t CountMitarbeiterOfVorgesetzter(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT COUNT(*) AS RecCount FROM tbl_mit");
  q.Add(" WHERE Vorgesetzter = :MitID");
  q.ParamByName("MitID") = recNo;
  q.Open();
  // COUNT without GROUP BY yields one row even when nothing matches, so no test for an empty
  // result is needed; no subordinates reads as 0.
  return q.AsInt("RecCount");
}

std::int32_t GetMitUrlKontoRecNoByNummer(std::int32_t mitID, std::uint8_t nummer, db::Database* db) {
  if (mitID == 0 || nummer == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,MitID,Nummer FROM tbl_mit_ukto");
  q.Add(" WHERE MitID = :MitID");
  q.Add(" AND Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("MitID") = mitID;
  // std::uint8_t is a character type in C++; the cast makes sure the parameter is bound as an
  // integer.
  q.ParamByName("Nummer") = static_cast<std::int32_t>(nummer);
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

// The record is not cleared first: once a row is found, every field of tMitUrlKonto is
// overwritten, and before that nothing is touched. A field added to the class must be added here
// too, or a reused record keeps its old value.
bool ReadMitUrlKonto(tMitUrlKonto& k, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_mit_ukto");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  k.Nummer = q.AsInt("Nummer");
  k.MitID = q.AsInt("MitID");
  k.Aktiv = q.AsBool("Aktiv");
  k.Saldo = q.AsDouble("Saldo");
  k.BFSaldo = q.AsDouble("BFSaldo");
  k.SaldoDat = q.AsDateTime("SaldoDat");
  k.Anspruch = q.AsDouble("Anspruch");
  k.AnsprCycle = q.AsBool("AnsprCycle");
  k.AnsprCycleMode = q.AsInt("AnsprCycleMode");
  k.AnsprCycleLast = q.AsDateTime("AnsprCycleLast");
  k.Vortrag = q.AsDouble("Vortrag");
  k.VorDat = q.AsDateTime("VorDat");
  k.VerfallJN = q.AsBool("VerfallJN");
  k.VerfallDat = q.AsDateTime("VerfallDat");
  k.Verfallen = q.AsBool("Verfallen");
  k.VerfallenMenge = q.AsDouble("VerfallenMenge");
  k.VerfallenDat = q.AsDateTime("VerfallenDat");
  return true;
}

std::string GetUrlKontoBezeichnung(std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return {};
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Bezeichnung FROM tbl_stamm_ukto");
  q.Add(" WHERE Nummer = :Nummer");
  // Of two rows with the same number the first entered names the account on both engines.
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? std::string() : ReadText(q, "Bezeichnung");
}

std::string GetJobDescrKurz(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return {};
  // While a cache is in use it answers alone: a RecNo it does not hold gives an empty text, with
  // no second attempt in the table, and db plays no part.
  if (const tJob_Cache* cache = JobDescrCacheInUse()) {
    const tStammJobDescr* job = cache->FindRecNo(recNo);
    return job ? job->Kurz : std::string();
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Kurz FROM tbl_stamm_jobdescr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? std::string() : ReadText(q, "Kurz");
}

std::string GetZeitkontoKurz(std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return {};
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Kurz FROM tbl_stamm_zkto");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  // The substitute stands for a missing row only: without a row, number 7 gives "ZK 7", while a
  // row with an empty Kurz gives that empty text.
  return q.IsEmpty() ? "ZK " + std::to_string(nummer) : ReadText(q, "Kurz");
}

Guid GetDeviceGUIDByNummer(std::int32_t nummer, db::Database* db) {
  Guid guid = NullGUID;
  if (nummer <= 0) return guid;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,DevGUID FROM tbl_stamm_device");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  if (q.IsEmpty()) return guid;
  const std::string bytes = ReadBytes(q, "DevGUID");
  // The length is the smaller of the two sizes, so neither buffer is overrun. A shorter value, say
  // 4 bytes, replaces the first 4 and leaves the rest as in NullGUID; a longer one is cut.
  std::copy_n(bytes.begin(), std::min(bytes.size(), guid.size()), guid.begin());
  return guid;
}

bool ReadDeviceSWTSettings(std::int32_t nummer, db::Database* db, bool& stayOpen, bool& select, bool& pin,
                           std::int32_t& tagReader, std::int32_t& bcReader) {
  if (nummer <= 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,SWT_StayOpen,SWT_Select,SWT_PIN,SWT_TagReader,SWT_BCReader FROM tbl_stamm_device");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  if (q.IsEmpty()) return false;
  // The outputs are written only from here on, after the last return of false, so a caller can
  // preset its defaults.
  stayOpen = q.AsBool("SWT_StayOpen");
  select = q.AsBool("SWT_Select");
  pin = q.AsBool("SWT_PIN");
  tagReader = q.AsInt("SWT_TagReader");
  bcReader = q.AsInt("SWT_BCReader");
  return true;
}

}  // namespace kalvex
