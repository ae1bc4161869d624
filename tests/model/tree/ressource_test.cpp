// Resources, their bookings and state, and their availability, on both engines.
#include <memory>

#include "common/base/global_state.h"
#include "model/tree/ressource.h"
#include "platform/db/query.h"
#include "tests/model/tree/tree_test_db.h"

namespace kalvex::testing {
namespace {

class RessourceTest : public TreeDbTest {
 protected:
  // Only the availability varies; every resource gets the Nummer M1, so a test tells them apart by
  // the returned key. The weekend flag sets Saturday and Sunday together, and Monday to Friday are
  // not written, so they take the column defaults.
  std::int32_t AddRessource(bool restrDays, bool weekend, bool restrDate, const tObDate& from = {},
                            const tObDate& to = {}) {
    return static_cast<std::int32_t>(Insert("tbl_stamm_ress", {{"Nummer", "M1"},
                                                               {"Bezeichnung", "Fräse"},
                                                               {"Ausweis", std::int64_t{9000000000123}},
                                                               {"Beschreibung", "a\r\nb"},
                                                               {"AvailRestrDays", restrDays},
                                                               {"AvailSa", weekend},
                                                               {"AvailSo", weekend},
                                                               {"AvailRestrDate", restrDate},
                                                               {"AvailFrom", Value::Date(from.GetDateTime())},
                                                               {"AvailTo", Value::Date(to.GetDateTime())},
                                                               {"Stundensatz_Intern", 55.5},
                                                               {"PlausibleLimit", 12}}));
  }
  static tObDateRange Range(const tObDate& from, const tObDate& to) {
    tObDateRange r;
    r.From = from;
    r.To = to;
    return r;
  }
};

TEST_P(RessourceTest, ReadsTheResource) {
  const std::int32_t recNo = AddRessource(true, false, true, D(1, 6, 2026), D(30, 6, 2026));
  tRessource r;
  ASSERT_TRUE(ReadRessource(r, recNo));
  EXPECT_EQ(r.RecNo, recNo);
  EXPECT_EQ(r.Bezeichnung, "Fräse");
  // Above the 32-bit limit of 2147483647, so the number must pass through as 64 bits.
  EXPECT_EQ(r.Ausweis, 9000000000123);
  EXPECT_EQ(r.Beschreibung, "a\r\nb");
  // Not among the inserted columns: the default makes Monday available.
  EXPECT_TRUE(r.AvailMo);
  EXPECT_FALSE(r.AvailSa);
  EXPECT_EQ(r.AvailZeitraum.To, D(30, 6, 2026));
  EXPECT_EQ(r.Stundensatz_Intern, 55.5);
  EXPECT_EQ(r.PlausibleLimit, 12);
  EXPECT_FALSE(ReadRessource(r, 0));
  EXPECT_FALSE(ReadRessource(r, 9999));
  // Comes last, since the reads above need the connection: without it even an existing resource is
  // not read.
  DBConnected = false;
  EXPECT_FALSE(ReadRessource(r, recNo));
}

TEST_P(RessourceTest, StateOfTheDayFromTheLastBooking) {
  const std::int32_t level = AddLevel(1);
  const std::int32_t node = AddNode("A", level, AddRoot());
  const tObDate day = D(12, 8, 2026);
  AddBookingRess(1, node, day, 9, 0, 'E');
  AddBookingRess(1, node, day, 14, 0, 'A');
  AddBookingRess(2, node, day, 9, 0, 'E');
  AddBookingRess(2, node, day, 15, 0, 'G');
  AddBookingRess(3, node, D(11, 8, 2026), 9, 0, 'A');
  // Two bookings in one second (milliseconds apart), on two orders: the later written decides.
  const std::int32_t node2 = AddNode("B", level, node);
  AddBookingRess(4, node, day, 10, 0, 'A', 0.5);
  AddBookingRess(4, node2, day, 10, 0, 'H', 0.5);

  struct Case {
    std::int32_t ress;
    std::int32_t state;
    const char* text;
  };
  // Resource 1 ends the day with A and is 3. Resource 2 ends with G, which gives 0 although an E
  // came before. Resource 3 was booked only the day before, so this day has no state. For resource
  // 4 the H written last gives 1, where the A would have given 3.
  for (const Case& c : {Case{1, 3, "Belegt"}, Case{2, 0, "unbekannt"}, Case{3, 0, "unbekannt"},
                        Case{4, 1, "Verfügbar"}}) {
    SCOPED_TRACE(c.ress);
    EXPECT_EQ(GetRessStatus(c.ress, day), c.state);
    EXPECT_EQ(GetRessStatusText(GetRessStatus(c.ress, day)), c.text);
  }

  std::unique_ptr<db::Query> q;
  // A range from a day to itself covers that whole day. The first row read is the 9:00 booking,
  // not the one at 14:00.
  ASSERT_TRUE(OpenRessBuchungen(1, Range(day, day), q));
  tRessBuchung_BDE b;
  ASSERT_TRUE(ReadRessBuchungFromDataSet(*q, b));
  EXPECT_EQ(b.Art, 'E');
  EXPECT_EQ(b.Zeit, tObTime(9, 0, 0));
  EXPECT_EQ(b.ProjID, node);
  // Resource 0 answers false and clears q, which still held the query from above. OpenProjSubtree
  // differs here: it leaves the caller's query alone when it finds nothing.
  EXPECT_FALSE(OpenRessBuchungen(0, Range(day, day), q));
  EXPECT_FALSE(q);
}

TEST_P(RessourceTest, StatusTexts) {
  std::string text;
  // This form both fills the caller's text and returns it; the calls below use the return value
  // only.
  EXPECT_EQ(GetRessStatusText(2, text), "Nicht verfügbar");
  EXPECT_EQ(text, "Nicht verfügbar");
  EXPECT_EQ(GetRessStatusText(1), "Verfügbar");
  EXPECT_EQ(GetRessStatusText(3), "Belegt");
  EXPECT_EQ(GetRessStatusText(0), "unbekannt");
  // A number outside the known states falls back to the same text as 0.
  EXPECT_EQ(GetRessStatusText(7), "unbekannt");
}

TEST_P(RessourceTest, AvailabilityByWeekdaysAndDateWindow) {
  const std::int32_t weekdays = AddRessource(true, false, false);
  // The weekdays are not restricted here, so the date window alone decides.
  const std::int32_t window = AddRessource(false, true, true, D(1, 6, 2026), D(30, 6, 2026));
  const std::int32_t both = AddRessource(true, false, true, D(1, 6, 2026), D(30, 6, 2026));
  struct Case {
    const char* name;
    std::int32_t ress;
    tObDate from, to;
    bool available;
  };
  // One available day within the range is enough: 14.6. to 15.6. includes a Monday, while 13.6. to
  // 14.6. is only Saturday and Sunday. The window likewise needs to overlap only in part: 25.5. to
  // 2.6. shares 1.6. and 2.6. with June. Under both restrictions the July week fails despite its
  // weekdays, because the window has ended.
  const Case cases[] = {
      {"Monday to Friday only, asked for a weekend", weekdays, D(13, 6, 2026), D(14, 6, 2026), false},
      {"Monday to Friday only, asked for a Sunday and Monday", weekdays, D(14, 6, 2026), D(15, 6, 2026), true},
      {"Monday to Friday only, asked for a week", weekdays, D(6, 6, 2026), D(12, 6, 2026), true},
      {"window June, asked for 25.5. to 2.6.", window, D(25, 5, 2026), D(2, 6, 2026), true},
      {"window June, asked for 1.7. to 3.7.", window, D(1, 7, 2026), D(3, 7, 2026), false},
      {"both, a week in July", both, D(6, 7, 2026), D(12, 7, 2026), false},
      {"no such resource", 9999, D(1, 6, 2026), D(2, 6, 2026), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRessAvailable(c.ress, Range(c.from, c.to)), c.available);
  }
}

KALVEX_INSTANTIATE_DB_TEST(RessourceTest);

}  // namespace
}  // namespace kalvex::testing
