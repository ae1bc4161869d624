// Absence reasons and absences: the day readers with and without the
// absence cache, the reason look-ups with and without the reason cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "model/bookings/abwesenheit.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/fehlgrund_io.h"
#include "platform/db/query.h"
#include "tests/model/bookings/bookings_test_db.h"

namespace kalvex::testing {
namespace {

// Checks how absences and their reasons are looked up, by running the same expectations first
// against the table and then with a cache open. Opening a cache changes where later look-ups on
// the thread get their answer, so the table pass has to come first and the fixture closes both
// caches after a test. The two paths differ in a few pinned points: which RecNo a record carries,
// whether equal absences are kept twice, and whose absences are returned.
TEST(AbwesenheitRecords, SortKeyOrdersByStartEndAndReasonAsText) {
  tAbwesenheit a;
  a.Zeitraum = {D(12, 8, 2024), D(16, 8, 2024)};
  a.Art = 12;
  a.MakeSortKey();
  // Start and end as yymmdd, then the reason: 240812, 240816, 12. An open end fills its six places
  // with zeros, so it sorts before any dated end with the same start.
  EXPECT_EQ(a.SortKey, "24081224081612");
  a.Zeitraum.To.Clear();  // an open end
  a.MakeSortKey();
  EXPECT_EQ(a.SortKey, "24081200000012");

  tAbw_Cache cache(100, 50);
  for (int art : {2, 2, 10}) {
    auto x = std::make_unique<tAbwesenheit>();
    x->Zeitraum = {D(1, 3, 2024), D(5, 3, 2024)};
    x->Art = art;
    x->MakeSortKey();
    cache.InsertOrFree(std::move(x));
  }
  ASSERT_EQ(cache.Count(), 2);  // the second equal one is refused
  // The reason goes into the key without padding, so the comparison is textual: the keys end in
  // "10" and "2", and "1" sorts before "2" although 10 is the larger number.
  EXPECT_EQ(cache.At(0)->Art, 10);
}

class AbwesenheitTest : public BookingsDbTest {
 protected:
  // Runs even when a failed ASSERT leaves a test early, so an open cache cannot answer for the
  // next test. The caches go before the base fixture is torn down.
  void TearDown() override {
    CloseAbwesenheitCache();
    CloseFehlgrundCache();
    BookingsDbTest::TearDown();
  }
};

TEST_P(AbwesenheitTest, ReasonLookUpsFromTableAndCache) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cache" : "table");
    // Once opened, the reason cache stays open for the rest of the loop body; with the order
    // reversed, the table pass would read the cache.
    if (cached) {
      ASSERT_TRUE(OpenFehlgrundCache());
    }
    EXPECT_EQ(IsFehlgrundCacheValid(), cached);
    // The fixture's reasons have RecNo = 10 + Nummer, so a look-up that mixes up the two numbers
    // cannot pass by chance.
    EXPECT_EQ(GetFehlgrundRecNoByNummer(grund::Krankheit), 10 + grund::Krankheit);
    EXPECT_EQ(GetFehlgrundRecNoByNummer(0), 0);
    EXPECT_EQ(GetFehlgrundNummerByRecNo(10 + grund::Elternzeit), grund::Elternzeit);
    EXPECT_EQ(GetFehlgrundNummerByRecNo(grund::GeloeschteRecNo), 0);
    std::string text = "alt";
    EXPECT_EQ(GetFehlgrundBezeichnung(grund::Dienstreise, text), "Grund 3");
    EXPECT_EQ(GetFehlgrundBezeichnung(9, text), "");
    EXPECT_EQ(GetFehlgrundArt(grund::Elternzeit), 5);
    // An unknown reason gives -1 here, not 0 as in the number look-ups, because 0 is a real
    // category: vacation has it.
    EXPECT_EQ(GetFehlgrundArt(0), -1);
    EXPECT_EQ(GetFehlgrundArt(9), -1);

    tFehlgrund f;
    f.RecNo = 4242;
    ASSERT_TRUE(ReadFehlgrund(f, 10 + grund::Urlaub));
    EXPECT_EQ(f.Nummer, grund::Urlaub);
    EXPECT_EQ(f.Art, 0);
    // From the table the record keeps its RecNo; from the cache the copy brings its own.
    EXPECT_EQ(f.RecNo, cached ? 10 + grund::Urlaub : 4242);
    EXPECT_FALSE(ReadFehlgrund(f, 0));

    std::unique_ptr<tFehlgrund> created;
    ASSERT_TRUE(CreateFehlgrundByNummer(created, grund::Krankheit));
    EXPECT_EQ(created->Art, 1);
    // A failed create also empties the pointer, which still held the sickness record from the call
    // before; callers cannot go on using the old one.
    EXPECT_FALSE(CreateFehlgrundByNummer(created, 9));
    EXPECT_EQ(created, nullptr);
    EXPECT_FALSE(CreateFehlgrundByNummer(created, 0));
  }
  EXPECT_TRUE(CloseFehlgrundCache());
  EXPECT_FALSE(IsFehlgrundCacheValid());
}

TEST_P(AbwesenheitTest, AbsenceIsReadWithItsReasonNumber) {
  std::unique_ptr<db::Query> q;
  // On success the query already stands on a row, so RecNo can be read without a further step. The
  // absence ends on this very day: the last day counts as covered, and the 15th below finds
  // nothing.
  ASSERT_TRUE(OpenAbwesenheitenByDate(emp::Urlaub, D(14, 8, 2024), true, q));
  tAbwesenheit a;
  ASSERT_TRUE(ReadAbwesenheit(a, q->AsInt("RecNo")));
  EXPECT_EQ(a.RecNo, q->AsInt("RecNo"));
  EXPECT_EQ(a.MitID, emp::Urlaub);
  EXPECT_EQ(a.Zeitraum.From, D(5, 8, 2024));
  EXPECT_EQ(a.Zeitraum.To, D(14, 8, 2024));
  EXPECT_EQ(a.Art, grund::Urlaub);  // the Nummer, not the RecNo
  EXPECT_EQ(a.Kommentar, "Abwesenheit 5");
  EXPECT_EQ(a.Changed_By, 70000);   // a user number beyond 16 bits stays whole
  EXPECT_FALSE(ReadAbwesenheit(a, 0));

  EXPECT_FALSE(OpenAbwesenheitenByDate(emp::Urlaub, D(15, 8, 2024), false, q));
  // The query from the successful call is dropped on failure, so the caller gets null and not a
  // stale result.
  EXPECT_EQ(q, nullptr);
  EXPECT_FALSE(OpenAbwesenheitenByDate(0, D(14, 8, 2024), false, q));

  ASSERT_TRUE(OpenAbwesenheitenByDate(emp::Elternzeit, D(31, 12, 2030), false, q));
  ASSERT_TRUE(ReadAbwesenheit(a, q->AsInt("RecNo")));
  EXPECT_TRUE(a.Zeitraum.To.IsNull());
}

// The day readers: the table path and the cache path must agree.
TEST_P(AbwesenheitTest, DayReaders) {
  struct Case {
    const char* what;
    std::int32_t mitID;
    tObDate datum;
    std::int32_t abwesenheit, zweite, krankheit;  // reason numbers, -1 none
  };
  // Sickness is reported only by its own reader: a day with nothing but sickness gives -1 for the
  // other two. The second absence therefore means a second one besides sickness. An absence whose
  // reason was deleted counts as none.
  const Case cases[] = {
      {"vacation and sickness", emp::UrlaubUndKrank, D(14, 8, 2024), grund::Urlaub, -1, grund::Krankheit},
      {"vacation only", emp::UrlaubUndKrank, D(13, 8, 2024), grund::Urlaub, -1, -1},
      {"sickness only", emp::Krank, D(12, 8, 2024), -1, -1, grund::Krankheit},
      {"open end, years later", emp::Elternzeit, D(31, 12, 2030), grund::Elternzeit, -1, -1},
      {"before the open end", emp::Elternzeit, D(31, 12, 2023), -1, -1, -1},
      {"reason deleted", emp::GrundWeg, D(2, 9, 2024), -1, -1, -1},
      {"vacation and business trip", emp::ZweiGruende, D(10, 9, 2024), grund::Urlaub, grund::Dienstreise,
       grund::Krankheit},
      {"business trip only", emp::ZweiGruende, D(11, 9, 2024), grund::Dienstreise, -1, -1},
      {"no absence", emp::KommenGehen, D(12, 8, 2024), -1, -1, -1},
  };
  for (bool cached : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (cached ? ", cache" : ", table"));
      if (cached) {
        // Reopened for each case, because the cache holds one employee at a time. The range spans
        // the dates of all cases but the one in 2023, which expects no absence anyway.
        ASSERT_TRUE(OpenAbwesenheitCache(c.mitID, D(1, 1, 2024), D(31, 12, 2030)));
      }
      tAbwesenheit a;
      // A value no record has, so the check for a positive number below shows that the reader
      // really wrote it.
      std::int32_t recNo = -5;
      EXPECT_EQ(GetAbwesenheitByDate(c.mitID, c.datum, a, recNo), c.abwesenheit);
      if (c.abwesenheit > 0) {
        EXPECT_EQ(a.Art, c.abwesenheit);
        EXPECT_GT(recNo, 0);
        EXPECT_TRUE(a.Zeitraum.ContainsDate(c.datum));
      }
      EXPECT_EQ(GetZweiteAbwesenheitByDate(c.mitID, c.datum, a, recNo), c.zweite);
      EXPECT_EQ(GetKrankheitByDate(c.mitID, c.datum, a, recNo), c.krankheit);
      if (c.krankheit > 0) {
        EXPECT_EQ(a.Art, grund::Krankheit);
      }
    }
  }
  tAbwesenheit a;
  std::int32_t recNo = 0;
  EXPECT_EQ(GetAbwesenheitByDate(0, D(14, 8, 2024), a, recNo), -1);
}

TEST_P(AbwesenheitTest, CategoryAndEndOfTheCoveringAbsence) {
  struct Case {
    const char* what;
    std::int32_t mitID;
    tObDate datum;
    // -1 stands for no absence, since 0 is the category of vacation.
    std::int32_t kategorie;
    const char* text;
  };
  const Case cases[] = {
      {"vacation", emp::Urlaub, D(12, 8, 2024), 0, "14.08.2024"},
      {"sickness", emp::Krank, D(13, 8, 2024), 1, "13.08.2024"},
      {"open end: no date to show", emp::Elternzeit, D(12, 8, 2024), 5, ""},
      {"reason deleted", emp::GrundWeg, D(2, 9, 2024), -1, ""},
      {"no absence", emp::KommenGehen, D(12, 8, 2024), -1, ""},
  };
  for (bool cached : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (cached ? ", cache" : ", table"));
      if (cached) {
        ASSERT_TRUE(OpenAbwesenheitCache(c.mitID, D(1, 8, 2024), D(30, 9, 2024)));
      }
      // Old content must be replaced in each case; where there is no end to show, the text has to
      // come back empty.
      std::string text = "alt";
      EXPECT_EQ(GetAbwesenheitArtByDate(c.mitID, c.datum, text), c.kategorie);
      EXPECT_EQ(text, c.text);
    }
  }
  // The cache still belongs to the last case's employee, who has no absence, and would answer for
  // the vacation asked about next.
  CloseAbwesenheitCache();
  std::string text;
  EXPECT_EQ(GetAbwesenheitArtByDate(emp::Urlaub, D(12, 8, 2024), text, 5), 0);
  // The last argument limits the length: the first 5 characters of "14.08.2024" are left.
  EXPECT_EQ(text, "14.08");
}

TEST_P(AbwesenheitTest, CacheKeepsOneOfEqualAbsencesAndRemembersItsRange) {
  ASSERT_TRUE(OpenAbwesenheitCache(emp::Doppelt, D(1, 6, 2024), D(30, 6, 2024)));  // nothing overlaps
  tAbwesenheit a;
  std::int32_t recNo = 0;
  // The table has absences on this day, but the open cache is not bypassed: what was not loaded
  // for June is reported as missing.
  EXPECT_EQ(GetAbwesenheitByDate(emp::Doppelt, D(3, 7, 2024), a, recNo), -1);

  ASSERT_TRUE(OpenAbwesenheitCache(emp::Doppelt, D(4, 7, 2024), D(31, 7, 2024)));
  EXPECT_EQ(AbwesenheitCacheMitID(), emp::Doppelt);
  EXPECT_EQ(AbwesenheitCacheRange().From, D(4, 7, 2024));
  // The day lies before the cached range, yet it is found: an absence that overlaps the range is
  // loaded whole, and the look-up is not cut to the range.
  EXPECT_EQ(GetAbwesenheitByDate(emp::Doppelt, D(3, 7, 2024), a, recNo), grund::Urlaub);
  EXPECT_DOUBLE_EQ(a.Tage, 5);  // the first one read stays
  EXPECT_EQ(GetZweiteAbwesenheitByDate(emp::Doppelt, D(3, 7, 2024), a, recNo), -1);
  // Finding nothing sets the number back to 0, so the one from the look-up before does not linger.
  EXPECT_EQ(recNo, 0);
  // While the cache is open it answers for its employee, whoever is asked.
  EXPECT_EQ(GetAbwesenheitByDate(emp::Urlaub, D(3, 7, 2024), a, recNo), grund::Urlaub);
  // ... but only on the thread that opened it: a server's other threads ask
  // for other employees and read the table.
  std::thread([] {
    EXPECT_FALSE(IsAbwesenheitCacheValid());
    EXPECT_EQ(AbwesenheitCacheMitID(), 0);
  }).join();

  EXPECT_TRUE(CloseAbwesenheitCache());
  EXPECT_FALSE(IsAbwesenheitCacheValid());
  EXPECT_EQ(AbwesenheitCacheMitID(), 0);
  EXPECT_EQ(GetZweiteAbwesenheitByDate(emp::Doppelt, D(3, 7, 2024), a, recNo), grund::Urlaub);  // the table has both
  EXPECT_FALSE(OpenAbwesenheitCache(0, D(1, 1, 2024), D(31, 12, 2024)));
}

KALVEX_INSTANTIATE_DB_TEST(AbwesenheitTest);

}  // namespace
}  // namespace kalvex::testing
