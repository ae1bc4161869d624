// Wage types, job descriptions, their caches and the wage type on a job.
#include <gtest/gtest.h>

#include "model/master/jobdescr.h"
#include "model/lookups/lohnart_cache.h"
#include "model/lookups/lohnart_io.h"
#include "platform/db/database.h"
#include "tests/model/master/model_test_db.h"

namespace kalvex {
namespace {

// Checks wage types and job descriptions read straight from their tables and through caches, which
// must give the same look-up answers. Several tests run the same checks twice, first without a
// cache and then with it open; the order matters, because an opened cache stays in use until it is
// closed. Where a test has to show that no query is asked, it closes the caches first and then the
// database.
class LohnartJobTest : public testing::ModelDbTest {};

TEST_P(LohnartJobTest, NummerIsLookedUpByItsFirstTenCharacters) {
  const std::int32_t recNo = Insert("tbl_lohnart", {{"Nummer", "ABCDEFGHIJ"}});
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cache" : "table");
    if (cached) {
      ASSERT_TRUE(OpenLohnartCache());
    }
    EXPECT_EQ(GetLohnartRecNoByNummer("ABCDEFGHIJKL"), recNo);
    // Only the argument is cut to ten characters; nine of them are no prefix search and find
    // nothing.
    EXPECT_EQ(GetLohnartRecNoByNummer("ABCDEFGHI"), 0);
    EXPECT_EQ(GetLohnartNummerByRecNo(recNo), "ABCDEFGHIJ");
  }
  CloseLohnartCache();
  Data().Close();  // an empty Nummer and RecNo 0 ask no query
  EXPECT_EQ(GetLohnartRecNoByNummer(""), 0);
  EXPECT_EQ(GetLohnartNummerByRecNo(0), "");
}

TEST_P(LohnartJobTest, ReadLohnartFromTableAndCache) {
  // Inserted first because FolgeLA1 stores the RecNo of the following wage type; the reader turns
  // it into that row's Nummer, "200".
  const std::int32_t folge = Insert("tbl_lohnart", {{"Nummer", "200"}});
  const std::int32_t recNo = Insert("tbl_lohnart", {{"Nummer", "100"},
                                                    {"Bezeichnung", "Grundlohn"},
                                                    {"Faktor", 0.0},
                                                    {"FolgeLA1", folge},
                                                    {"RundBasis", testing::TimeValue(0, 15)},
                                                    {"AusMkm", " X "}});
  tLohnart l;
  l.RecNo = -5;
  ASSERT_TRUE(ReadLohnart(l, recNo));
  EXPECT_EQ(l.RecNo, -5);  // the table path leaves RecNo alone
  EXPECT_EQ(l.Nummer, "100");
  EXPECT_EQ(l.Bezeichnung, "Grundlohn");
  // A stored factor of 0 reads as 1.
  EXPECT_DOUBLE_EQ(l.Faktor(), 1.0);
  EXPECT_EQ(l.FolgeLA1, "200");
  EXPECT_EQ(l.Rundung.Step, tObTime(0, 15, 0));
  // The blanks around the stored " X " are trimmed.
  EXPECT_EQ(l.AusMkm, "X");

  ASSERT_TRUE(OpenLohnartCache());
  tLohnart c;
  c.RecNo = -5;
  ASSERT_TRUE(ReadLohnart(c, recNo));
  EXPECT_EQ(c.RecNo, recNo);  // the cache path sets it
  EXPECT_EQ(c.FolgeLA1, "200");
  EXPECT_DOUBLE_EQ(c.Faktor(), 1.0);
  // The record is reused, so RecNo has to move from the first wage type to the one found by
  // number.
  EXPECT_TRUE(ReadLohnartByNummer(c, "200"));
  EXPECT_EQ(c.RecNo, folge);
  EXPECT_FALSE(ReadLohnart(c, 4711));
}

TEST_P(LohnartJobTest, JobsWithOneNummerAnswerAlikeWithAndWithoutCache) {
  const std::int32_t first = Insert("tbl_stamm_jobdescr", {{"Nummer", 5}, {"Bezeichnung", "Montage"}});
  const std::int32_t second = Insert("tbl_stamm_jobdescr", {{"Nummer", 5}, {"Bezeichnung", "Prüfung"}});
  const std::int32_t other = Insert("tbl_stamm_jobdescr", {{"Nummer", 6}});
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cache" : "table");
    if (cached) {
      ASSERT_TRUE(OpenJobDescrCache());
    }
    // Two rows share number 5 and the one inserted first wins. A cache in which later rows replace
    // earlier ones would answer second here.
    EXPECT_EQ(GetJobDescrRecNoByNummer(5), first);
    EXPECT_EQ(GetJobDescrNummerByRecNo(first), 5);
    EXPECT_EQ(GetJobDescrNummerByRecNo(second), 5);
    EXPECT_EQ(GetJobDescrNummerByRecNo(other), 6);
    EXPECT_EQ(GetJobDescrNummerByRecNo(4711), 0);
    EXPECT_EQ(GetJobDescrRecNoByNummer(7), 0);
  }
  tStammJobDescr job;
  ASSERT_TRUE(ReadJobDescr(job, second));
  EXPECT_EQ(job.Bezeichnung, "Prüfung");
  // The job cache is still open from the loop, yet RecNo stays 0, unlike a wage type read through
  // its cache.
  EXPECT_EQ(job.RecNo, 0);
}

TEST_P(LohnartJobTest, WageTypeOnAJob) {
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "100"}});
  const std::int32_t ersatz = Insert("tbl_lohnart", {{"Nummer", "110"}});
  const std::int32_t job = Insert("tbl_stamm_jobdescr", {{"Nummer", 3}});
  // The link holds RecNos while the look-up takes numbers: "100" and job 3 lead to la and job, and
  // the JobLAID found there is answered as "110".
  Insert("tbl_la_job", {{"LAID", la}, {"JobID", job}, {"JobLAID", ersatz}});
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cache" : "table");
    if (cached) {
      ASSERT_TRUE(OpenLohnartCache() && OpenJobDescrCache());
    }
    EXPECT_EQ(GetJobLohnartNummer("100", 3), "110");
    EXPECT_EQ(GetJobLohnartNummer("100", 4), "");
    // "110" appears only as a replacement, and the link is not followed backwards.
    EXPECT_EQ(GetJobLohnartNummer("110", 3), "");
  }
  CloseLohnartCache();
  CloseJobDescrCache();
  Data().Close();  // job 0 and an empty wage type ask no query
  EXPECT_EQ(GetJobLohnartNummer("100", 0), "");
  EXPECT_EQ(GetJobLohnartNummer("", 3), "");
}

TEST_P(LohnartJobTest, FailedOpenLeavesNoCache) {
  Insert("tbl_lohnart", {{"Nummer", "100"}});
  ASSERT_TRUE(OpenLohnartCache());
  EXPECT_NE(LohnartCacheInUse(), nullptr);
  // The cache is filled at this point. Opening it again without a database must drop the old
  // content too, or stale wage types would stay in use.
  Data().Close();
  EXPECT_FALSE(OpenLohnartCache());
  EXPECT_EQ(LohnartCacheInUse(), nullptr);
  // Closing succeeds even when no cache is open.
  EXPECT_TRUE(CloseLohnartCache());
}

KALVEX_INSTANTIATE_DB_TEST(LohnartJobTest);

}  // namespace
}  // namespace kalvex
