/*
 * Looks up job descriptions by Nummer or RecNo, keeps their cache in one slot, and finds the wage
 * type that replaces another one for a job. The two number look-ups prefer the valid cache and
 * accept its misses as final. ReadJobDescr goes to the table every time and is also what loads the
 * rows when the cache is opened.
 */
#include "model/master/jobdescr.h"

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/recno_cache_slot.h"
#include "model/access/run_prefetch.h"
#include "model/lookups/lohnart_io.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

RecNoCacheSlot<tJob_Cache, tStammJobDescr> slot;

}  // namespace

const tJob_Cache* JobDescrCacheInUse() { return slot.InUse(); }

std::int32_t GetJobDescrNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  if (const tJob_Cache* c = JobDescrCacheInUse()) {
    const tStammJobDescr* j = c->FindRecNo(recNo);
    return j == nullptr ? 0 : j->Nummer;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_jobdescr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

std::int32_t GetJobDescrRecNoByNummer(std::int32_t nummer, db::Database* db) {
  // Returns before cache and table alike, so a job stored with Nummer 0 cannot be found this way.
  if (nummer <= 0) return 0;
  if (const tJob_Cache* c = JobDescrCacheInUse()) {
    const tStammJobDescr* j = c->Find(nummer);
    return j == nullptr ? 0 : j->RecNo;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_jobdescr");
  q.Add(" WHERE Nummer = :Nummer");
  // Makes the lowest RecNo win when several jobs share a Nummer.
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadJobDescr(tStammJobDescr& job, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_stamm_jobdescr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  // Nothing has been written to job up to here, so a missing row leaves it unchanged.
  if (q.IsEmpty()) return false;
  job.Nummer = q.AsInt("Nummer");
  job.Bezeichnung = ReadText(q, "Bezeichnung");
  job.Kurz = ReadText(q, "Kurz");
  job.DefEinsatzZeit = q.AsBool("DefEinsatzZeit");
  job.EinsatzZeitVon = q.AsDateTime("EinsatzZeitVon");
  job.EinsatzZeitBis = q.AsDateTime("EinsatzZeitBis");
  return true;
}

bool OpenJobDescrCache(db::Database* db) {
  // The rows are read on the main database, whichever database lists them.
  return slot.Open(ModelDatabase(db), "tbl_stamm_jobdescr",
                   [](auto& row, std::int32_t recNo) { return ReadJobDescr(row, recNo, nullptr); });
}

bool CloseJobDescrCache() { return slot.Close(); }

std::string GetJobLohnartNummer(const std::string& lohnart, std::int32_t jobNummer) {
  if (lohnart.empty() || jobNummer <= 0) return {};
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_la_job");
  q.Add(" WHERE LAID = :LAID");
  q.Add(" AND JobID = :JobID");
  q.Add(kOrderByRecNo);
  // tbl_la_job links rows by RecNo, so both numbers are converted first. If the wage type has
  // RecNo 5 and the job RecNo 3, the row with LAID 5 and JobID 3 is sought. A number that is not
  // found is bound as 0, and the query still runs.
  q.ParamByName("LAID") = GetLohnartRecNoByNummer(lohnart, nullptr);
  q.ParamByName("JobID") = GetJobDescrRecNoByNummer(jobNummer, nullptr);
  OpenMasterLookup(q);
  if (q.IsEmpty()) return {};
  // JobLAID is a RecNo too and is turned back into a Nummer; if it is 0 or names no wage type, the
  // result is empty, just as without a row.
  return GetLohnartNummerByRecNo(q.AsInt("JobLAID"), nullptr);
}

}  // namespace kalvex
