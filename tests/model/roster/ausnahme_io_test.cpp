// Exception days on both engines: the open end, the list by kind read
// directly and through the cache, equal exceptions kept, and the
// conversions of one row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/roster/ausnahme_io.h"
#include "platform/db/query.h"
#include "tests/model/roster/roster_test_db.h"

namespace kalvex::testing {
namespace {

// Checks how exception days are selected by employee, kind and date range, and how one row is
// converted. While a cache is open on the thread, the list reader answers from it; otherwise it
// queries the table, so the tests open and close the cache around their reads to choose the
// source. Comments serve as names for the rows, which makes lists easy to compare. Lists and
// queries are handed over through unique pointers, which a failed call sets to null.
constexpr std::int32_t kA = 1;
constexpr std::int32_t kB = 2;

// Fixture with the helpers for inserting exceptions and for reading a list from both sources.
class AusnahmeIo : public RosterDbTest {
 protected:
  // The dates are passed as database values so that the end can also be NULL, which stands for an
  // open end.
  std::int32_t Ausnahme(std::int32_t mit, std::int32_t art, const Value& von, const Value& bis,
                        const std::string& kommentar = "") {
    return Insert("tbl_ausnahme", {{"MitID", mit}, {"Art", art}, {"Von", von}, {"Bis", bis}, {"Kommentar", kommentar}});
  }

  // The comments of the list, in list order.
  static std::vector<std::string> Kommentare(const tAusn_Liste& liste) {
    std::vector<std::string> out;
    for (const tAusnahme* a : liste) out.push_back(a->Kommentar);
    return out;
  }

  // The list of one kind, directly and through a cache loaded for the range.
  void BothWays(std::int32_t mit, std::uint8_t art, const tObDateRange& range,
                std::vector<std::string>& direct, std::vector<std::string>& cached) {
    std::unique_ptr<tAusn_Liste> liste;
    // The direct read has to come before the cache is opened, because afterwards the same call is
    // answered from the cache.
    ASSERT_TRUE(ReadAusnListe(mit, art, range, liste));
    direct = Kommentare(*liste);
    ASSERT_TRUE(OpenAusnahmeCache(mit, range.From, range.To));
    ASSERT_TRUE(ReadAusnListe(mit, art, range, liste));
    cached = Kommentare(*liste);
    // Closing here lets the next direct read reach the table again. The ASSERT macros leave just
    // this helper when they fail, so the caller goes on with whatever the two vectors hold by
    // then.
    ASSERT_TRUE(CloseAusnahmeCache());
  }
};

TEST_P(AusnahmeIo, OpenEndReachesEveryLaterRange) {
  // Inserted ahead of the January row, so the expected order "Januar", "offen" comes from the
  // dates and not from the insertion.
  Ausnahme(kA, 2, DateValue(1, 3, 2024), Value::Null(), "offen");
  Ausnahme(kA, 2, DateValue(1, 1, 2024), DateValue(31, 1, 2024), "Januar");
  Ausnahme(kA, 3, DateValue(1, 3, 2024), Value::Null(), "andere Art");
  struct Case {
    const char* what;
    tObDateRange range;
    std::vector<std::string> expected;
  };
  // A range matches when it overlaps the exception. February gives nothing, as one row ended on 31
  // January and the other starts on 1 March, while a range reaching 2 March already meets the open
  // one.
  const Case cases[] = {
      {"the month it starts", Range(D(1, 3, 2024), D(31, 3, 2024)), {"offen"}},
      {"years later", Range(D(1, 6, 2030), D(30, 6, 2030)), {"offen"}},
      {"a range around its start", Range(D(15, 2, 2024), D(2, 3, 2024)), {"offen"}},
      {"before it", Range(D(1, 2, 2024), D(29, 2, 2024)), {}},
      {"January and the open end", Range(D(15, 1, 2024), D(15, 3, 2024)), {"Januar", "offen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> direct, cached;
    BothWays(kA, 2, c.range, direct, cached);
    EXPECT_EQ(direct, c.expected);
    EXPECT_EQ(cached, c.expected);
  }
  std::unique_ptr<tAusn_Liste> liste;
  // BothWays has closed its cache, so this reads the table.
  ASSERT_TRUE(ReadAusnListe(kA, 2, Range(D(1, 6, 2030), D(30, 6, 2030)), liste));
  ASSERT_EQ(liste->Count(), 1);
  const tAusnahme& offen = *liste->At(0);
  // A NULL end becomes 30.12.1899, the zero day of the date type. It counts as invalid, and
  // ContainsDate takes such an end as open.
  EXPECT_EQ(offen.Zeitraum.To, D(30, 12, 1899));
  EXPECT_FALSE(offen.Zeitraum.To.IsValid());
  EXPECT_TRUE(offen.Zeitraum.ContainsDate(D(1, 6, 2030)));
  EXPECT_EQ(offen.SortKey, "240301991230" "2");
}

// Two rows agree in employee, dates and kind and thus cannot be told apart by these; both must
// still be in the list.
TEST_P(AusnahmeIo, EqualDatesAndKindAreAllKept) {
  Ausnahme(kA, 2, DateValue(1, 3, 2024), DateValue(5, 3, 2024), "erste");
  Ausnahme(kA, 2, DateValue(1, 3, 2024), DateValue(5, 3, 2024), "zweite");
  Ausnahme(kA, 2, DateValue(4, 3, 2024), DateValue(4, 3, 2024), "später");
  std::vector<std::string> direct, cached;
  BothWays(kA, 2, Range(D(1, 3, 2024), D(31, 3, 2024)), direct, cached);
  ASSERT_EQ(direct.size(), 3u);
  // Only the last place is fixed, since "später" starts three days after the others. For the two
  // equal rows the test asks just that both sources give the same order.
  EXPECT_EQ(direct[2], "später");
  EXPECT_EQ(cached, direct);  // the same records in the same order
}

// An open cache is binding: a request for another employee gives an empty list and does not fall
// back to the table.
TEST_P(AusnahmeIo, CacheOfAnotherEmployeeGivesAnEmptyList) {
  Ausnahme(kA, 1, DateValue(1, 3, 2024), DateValue(5, 3, 2024), "A");
  Ausnahme(kB, 1, DateValue(1, 3, 2024), DateValue(5, 3, 2024), "B");
  const tObDateRange march = Range(D(1, 3, 2024), D(31, 3, 2024));
  ASSERT_TRUE(OpenAusnahmeCache(kA, march.From, march.To));
  EXPECT_TRUE(AusnahmeCacheValid());
  EXPECT_EQ(AusnahmeCacheMitID(), kA);
  EXPECT_EQ(AusnahmeCacheZeitraum(), march);
  // The cache state belongs to the thread that opened it. Joining at once keeps the check finished
  // before the main thread goes on.
  std::thread([] { EXPECT_FALSE(AusnahmeCacheValid()); }).join();  // only the opening thread sees it
  std::unique_ptr<tAusn_Liste> liste;
  // The call succeeds and hands over a list, although employee B has a matching row in the table.
  ASSERT_TRUE(ReadAusnListe(kB, 1, march, liste));
  ASSERT_NE(liste, nullptr);
  EXPECT_EQ(liste->Count(), 0);
  ASSERT_TRUE(ReadAusnListe(kA, 1, march, liste));
  EXPECT_EQ(Kommentare(*liste), std::vector<std::string>{"A"});
  EXPECT_GT(liste->At(0)->RecNo, 0);

  EXPECT_TRUE(CloseAusnahmeCache());
  EXPECT_FALSE(AusnahmeCacheValid());
  EXPECT_EQ(AusnahmeCacheMitID(), 0);
  EXPECT_EQ(AusnahmeCacheListe(), nullptr);
  // With the cache closed, the same request finds B's row.
  ASSERT_TRUE(ReadAusnListe(kB, 1, march, liste));
  EXPECT_EQ(Kommentare(*liste), std::vector<std::string>{"B"});

  // Employee 0 is refused, and the list left over from the call before is released.
  EXPECT_FALSE(ReadAusnListe(0, 1, march, liste));
  EXPECT_EQ(liste, nullptr);
  // A refused opening leaves no valid cache behind.
  EXPECT_FALSE(OpenAusnahmeCache(0, march.From, march.To));
  EXPECT_FALSE(AusnahmeCacheValid());
}

// Fills one row with values whose conversion is easy to get wrong and follows them into the
// record.
TEST_P(AusnahmeIo, RowConversions) {
  // The values cover hours that become minutes, hours that become times of day, flags and plain
  // numbers. Changed_By is 70000 because that does not fit into 16 bits.
  const std::int32_t recNo = Insert("tbl_ausnahme", {{"MitID", kA},
                                                     {"Von", DateValue(1, 3, 2024)},
                                                     {"Bis", DateValue(8, 3, 2024)},
                                                     {"Art", 1},
                                                     {"Kommentar", "Pause"},
                                                     {"man_Art", 1},
                                                     {"man_Plan", 44},
                                                     {"man_SWo", 3},
                                                     {"man_NoSAut", true},
                                                     {"alt_Pause", 0.75},
                                                     {"alt_PauseAb", 6.0},
                                                     {"alt_Abteilung", 77},
                                                     {"add_NettoZeit", 0.375},  // 22.5 min: halves to even
                                                     {"add_BewZeit", 1.5},
                                                     {"AccChg_Amount", -2.25},
                                                     {"AccChg_Restart", true},
                                                     {"Sim_Mo", true},
                                                     {"Sim_So", true},
                                                     {"Sim_Time1", TimeValue(7, 45, 30)},
                                                     {"Sim_Kind1", 1},
                                                     {"PaidBreakKind", 2},
                                                     {"PaidBreakLen", 0.5},
                                                     {"Bonus_From", 22.0},
                                                     {"Bonus_To", 30.0},  // past midnight: 06:00
                                                     {"Account2_Off", 5},
                                                     {"EventAttID", 9},
                                                     {"Changed", true},
                                                     {"Changed_By", 70000},
                                                     {"Changed_On", DateTimeValue(29, 2, 2024, 16, 5)},
                                                     {"Status", 1}});
  tAusnahme a;
  ASSERT_TRUE(ReadAusnahme(a, recNo));
  EXPECT_EQ(a.RecNo, recNo);
  EXPECT_EQ(a.MitID, kA);
  EXPECT_EQ(a.Zeitraum, Range(D(1, 3, 2024), D(8, 3, 2024)));
  EXPECT_EQ(a.Art, 1);
  EXPECT_EQ(a.Kommentar, "Pause");
  EXPECT_EQ(a.man_Art, 1);
  EXPECT_EQ(a.man_Plan, 44);
  EXPECT_EQ(a.man_SWo, 3);
  EXPECT_TRUE(a.man_NoSAut);
  // Hours times 60 give whole minutes: 0.75 becomes 45 and 6.0 becomes 360.
  EXPECT_EQ(a.alt_Pause, 45);
  EXPECT_EQ(a.alt_PauseAb, 360);
  EXPECT_EQ(a.alt_Abteilung, 77);
  EXPECT_EQ(a.add_NettoZeit, 22);
  EXPECT_EQ(a.add_BewZeit, 90);
  // The sign is kept: -2.25 * 60 = -135.
  EXPECT_EQ(a.AccChg_Amount, -135);
  EXPECT_TRUE(a.AccChg_Restart);
  EXPECT_FALSE(a.AccChg_Recalc);
  // The weekday index starts with Sunday at 0. Monday and Sunday are set in the row, Tuesday is
  // not.
  EXPECT_TRUE(a.SimTag(1));
  EXPECT_TRUE(a.SimTag(0));
  EXPECT_FALSE(a.SimTag(2));
  EXPECT_EQ(a.Sim_Time1, T(7, 45, 30));
  EXPECT_EQ(a.Sim_Kind1, 1);
  EXPECT_EQ(a.PaidBreakKind, 2);
  // Here the hours become a time value instead of a minute count, so 0.5 gives 00:30.
  EXPECT_EQ(a.PaidBreakLen, T(0, 30));
  EXPECT_EQ(a.Bonus_From, T(22, 0));
  EXPECT_EQ(a.Bonus_To, T(6, 0));
  EXPECT_EQ(a.Account2_Off, 5);
  EXPECT_EQ(a.EventAttID, 9);
  EXPECT_TRUE(a.Changed);
  EXPECT_EQ(a.Changed_By, 70000);
  // The time stamp is a day number with the time as its fraction, hence the sum of date and time.
  EXPECT_DOUBLE_EQ(a.Changed_On, EncodeDate(2024, 2, 29) + EncodeTime(16, 5, 0, 0));
  EXPECT_EQ(a.Status, 1);

  // A failed read must not touch the record, whether the key is 0, negative or without a row.
  tAusnahme keep;
  keep.Kommentar = "bleibt";
  EXPECT_FALSE(ReadAusnahme(keep, 0));
  EXPECT_FALSE(ReadAusnahme(keep, -1));
  EXPECT_FALSE(ReadAusnahme(keep, recNo + 100));
  EXPECT_EQ(keep.Kommentar, "bleibt");
}

// Success means that the query could be opened, not that it has rows; on failure the pointer is
// null.
TEST_P(AusnahmeIo, OpenByArtOwnsOrFreesItsQuery) {
  Ausnahme(kA, 4, DateValue(1, 3, 2024), DateValue(2, 3, 2024));
  std::unique_ptr<db::Query> q;
  EXPECT_TRUE(OpenAusnahmenByArt(kA, 4, Range(D(1, 5, 2024), D(31, 5, 2024)), q));
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->IsEmpty());  // opened, without rows
  // The pointer still holds the query of the call before, which is replaced by the new one.
  EXPECT_TRUE(OpenAusnahmenByArt(kA, 4, Range(D(1, 3, 2024), D(31, 3, 2024)), q));
  EXPECT_EQ(q->RecordCount(), 1u);
  // Starts from a filled pointer, so the null afterwards shows that the old query was released.
  EXPECT_FALSE(OpenAusnahmenByArt(0, 4, Range(D(1, 3, 2024), D(31, 3, 2024)), q));
  EXPECT_EQ(q, nullptr);
  // Dropping the table makes the statement itself fail. It has to come last, since the reads after
  // it can no longer succeed.
  Data().ExecSQL("DROP TABLE tbl_ausnahme");
  EXPECT_FALSE(OpenAusnahmenByArt(kA, 4, Range(D(1, 3, 2024), D(31, 3, 2024)), q));
  EXPECT_EQ(q, nullptr);
  std::unique_ptr<tAusn_Liste> liste;
  EXPECT_FALSE(ReadAusnListe(kA, 4, Range(D(1, 3, 2024), D(31, 3, 2024)), liste));
  EXPECT_EQ(liste, nullptr);
  // A cache whose loading fails must not count as valid, or later reads would take it for an empty
  // list.
  EXPECT_FALSE(OpenAusnahmeCache(kA, D(1, 3, 2024), D(31, 3, 2024)));
  EXPECT_FALSE(AusnahmeCacheValid());
}

// Value-parameterized tests run just for the parameters an instantiation supplies, so the fixture
// needs this line to run at all.
KALVEX_INSTANTIATE_DB_TEST(AusnahmeIo);

}  // namespace
}  // namespace kalvex::testing
