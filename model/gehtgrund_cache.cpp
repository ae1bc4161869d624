/*
 * Keeps the rows of tbl_stamm_gehtgr in memory between opening and closing, so that look-ups by
 * Nummer need no query in that time. Opening loads the rows into a local container and hands it
 * over once it is complete. GetGehtgrundRound2nd asks GehtgrundCacheInUse first and queries the
 * database when that answers null, while the look-up by RecNo queries in either state.
 */
#include "model/gehtgrund_cache.h"

#include <exception>
#include <memory>

#include "model/gehtgrund_io.h"
#include "model/model_database.h"
#include "model/reader_helpers.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

std::unique_ptr<tGG_Cache> cache;
bool cacheValid = false;

}  // namespace

// The container stays owned here, so the pointer must not be kept across a later open or close,
// both of which destroy it.
const tGG_Cache* GehtgrundCacheInUse() { return cacheValid && cache ? cache.get() : nullptr; }

bool OpenGehtgrundCache() {
  cache.reset();
  cacheValid = false;
  try {
    auto fresh = std::make_unique<tGG_Cache>(100, 50);
    db::Query q(ModelDatabase(nullptr));
    q.Add("SELECT RecNo FROM tbl_stamm_gehtgr");
    q.Add(kOrderByRecNo);
    q.Open();
    tGehtgrund work;
    for (; !q.Eof(); q.Next()) {
      const std::int32_t recNo = q.AsInt("RecNo");
      if (recNo == 0 || !ReadGehtgrund(work, recNo, nullptr)) continue;
      auto copy = std::make_unique<tGehtgrund>(work);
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

bool CloseGehtgrundCache() {
  cacheValid = false;
  try {
    cache.reset();
    return true;
  } catch (...) {
    return false;
  }
}

std::uint8_t GetGehtgrundNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_gehtgr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : static_cast<std::uint8_t>(q.AsInt("Nummer"));
}

bool GetGehtgrundRound2nd(std::uint8_t nummer, db::Database* db) {
  if (const tGG_Cache* c = GehtgrundCacheInUse()) {
    // While the cache is in use its answer is final: a Nummer it lacks gives false without a
    // query.
    const tGehtgrund* g = c->Find(nummer);
    return g != nullptr && g->Round2nd;
  }
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Round2nd FROM tbl_stamm_gehtgr");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  // uint8_t is a character type underneath; widening it hands the parameter a plain integer.
  q.ParamByName("Nummer") = std::int32_t{nummer};
  q.Open();
  return !q.IsEmpty() && q.AsBool("Round2nd");
}

}  // namespace kalvex
