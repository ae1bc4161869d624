/*
 * Reads the jobs of tbl_stamm_jobdescr, translates between their RecNo and Nummer, and finds the
 * Lohnart that tbl_la_job assigns to a Lohnart and job together. The two translations answer from
 * the cache while it is open and from the database otherwise. ReadJobDescr queries on every call
 * with a RecNo other than 0 and also supplies the rows when the cache is filled.
 */
#include "model/jobdescr.h"

#include <exception>
#include <memory>

#include "model/lohnart_io.h"
#include "model/model_database.h"
#include "model/reader_helpers.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

std::unique_ptr<tJob_Cache> cache;
bool cacheValid = false;

}  // namespace

const tJob_Cache* JobDescrCacheInUse() { return cacheValid && cache ? cache.get() : nullptr; }

std::int32_t GetJobDescrNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  if (const tJob_Cache* c = JobDescrCacheInUse()) {
    // A miss does not fall through to the database, so a job stored after the cache was opened
    // stays unknown until it is reopened or closed.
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
  if (nummer <= 0) return 0;
  if (const tJob_Cache* c = JobDescrCacheInUse()) {
    const tStammJobDescr* j = c->Find(nummer);
    return j == nullptr ? 0 : j->RecNo;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_jobdescr");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

// False for RecNo 0 or a missing row leaves job as it was. RecNo itself is not filled in, so a
// caller that needs it must set it.
bool ReadJobDescr(tStammJobDescr& job, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_stamm_jobdescr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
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
  cache.reset();
  cacheValid = false;
  try {
    // Filled locally and moved into place after the last row, so an error halfway never leaves a
    // partial cache in use.
    auto fresh = std::make_unique<tJob_Cache>(100, 50);
    db::Query q(ModelDatabase(db));
    q.Add("SELECT RecNo FROM tbl_stamm_jobdescr");
    q.Add(kOrderByRecNo);
    q.Open();
    tStammJobDescr work;
    // The list query stays open while each row is read by a query of its own: 40 rows with a RecNo
    // other than 0 take 41 queries.
    for (; !q.Eof(); q.Next()) {
      const std::int32_t recNo = q.AsInt("RecNo");
      if (recNo == 0 || !ReadJobDescr(work, recNo, nullptr)) continue;
      auto copy = std::make_unique<tStammJobDescr>(work);
      // ReadJobDescr leaves RecNo alone; without this line GetJobDescrRecNoByNummer would not get
      // the row's RecNo from the cache.
      copy->RecNo = recNo;
      fresh->Add(std::move(copy));
    }
    cache = std::move(fresh);
    cacheValid = true;
    return true;
  } catch (const std::exception&) {
    cache.reset();
    cacheValid = false;
    return false;
  }
}

bool CloseJobDescrCache() {
  cacheValid = false;
  try {
    cache.reset();
    return true;
  } catch (...) {
    return false;
  }
}

// Turns both numbers into RecNos, looks up that pair in tbl_la_job and translates the JobLAID of
// the first row back into a number. The result is empty for an empty lohnart, a jobNummer below 1,
// a pair without a row, or a JobLAID of 0.
std::string GetJobLohnartNummer(const std::string& lohnart, std::int32_t jobNummer) {
  if (lohnart.empty() || jobNummer <= 0) return {};
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_la_job");
  q.Add(" WHERE LAID = :LAID");
  q.Add(" AND JobID = :JobID");
  q.Add(kOrderByRecNo);
  q.ParamByName("LAID") = GetLohnartRecNoByNummer(lohnart, nullptr);
  q.ParamByName("JobID") = GetJobDescrRecNoByNummer(jobNummer, nullptr);
  q.Open();
  if (q.IsEmpty()) return {};
  return GetLohnartNummerByRecNo(q.AsInt("JobLAID"), nullptr);
}

}  // namespace kalvex
