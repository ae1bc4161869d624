// Sort keys, the computations every order slice carries, and the surcharge
// factors on attendance slices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/core/collections.h"
#include "engine/production/mit_zeit_liste.h"
#include "engine/production/proj_zeit_liste.h"
#include "engine/production/ress_liste.h"
#include "engine/production/sort_keys.h"
#include "platform/datetime.h"

namespace kalvex {
namespace {

// EncodeDate gives whole days and EncodeTime the fraction of a day, so their sum is one TDateTime.
TDateTime DateTimeAt(int year, int month, int day, int hour, int minute = 0, int second = 0, int msec = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec);
}
// Fixes the month to March 2024, so tests name only a day and a time, and days 4 and 5 are
// neighbours.
TDateTime D(int day, int hour, int minute = 0, int second = 0) { return DateTimeAt(2024, 3, day, hour, minute, second); }

TEST(SortKeys, IdsAreEightUpperCaseHexDigits) {
  EXPECT_EQ(IdKey(255), "000000FF");
  EXPECT_EQ(IdKey(0x1A2B3C4D), "1A2B3C4D");
  // A negative id is written as its 32-bit two's complement pattern, so -1 sorts after the
  // non-negative ids.
  EXPECT_EQ(IdKey(-1), "FFFFFFFF");
  // The padding makes byte order equal number order: "00000009" stands before "0000000A", because
  // '9' is a smaller byte than 'A'. Unpadded decimal text would put "10" before "9".
  EXPECT_LT(CompareBytes(IdKey(9), IdKey(10)), 0);
}

TEST(SortKeys, DateTimesAreSevenRawBytesInTimeOrder) {
  const std::string key = DateTimeKey(DateTimeAt(2024, 12, 31, 23, 59, 59));
  // The size must hold before the bytes are indexed below, so a wrong length ends the test here.
  ASSERT_EQ(key.size(), 7u);
  // 2024 = 7 * 256 + 232: a byte above 127 that a signed comparison would
  // put before every smaller year byte.
  EXPECT_EQ(static_cast<unsigned char>(key[0]), 7);
  EXPECT_EQ(static_cast<unsigned char>(key[1]), 232);
  EXPECT_EQ(static_cast<unsigned char>(key[6]), 59);
  // 2025 is 7 * 256 + 233, so the second byte decides (232 before 233) before December is compared
  // with January.
  EXPECT_LT(CompareBytes(key, DateTimeKey(DateTimeAt(2025, 1, 1, 0, 0, 0))), 0);
  // Midnight holds zero bytes, which a C-string comparison would cut.
  EXPECT_LT(CompareBytes(DateTimeKey(DateTimeAt(2024, 3, 1, 0, 0, 0)), DateTimeKey(DateTimeAt(2024, 3, 1, 0, 0, 1))), 0);
  // In a joined key the midnight zeros stand in the middle. Only the last digit differs, 5 against
  // 6, so a comparison that stopped at a zero byte would call these two keys equal.
  EXPECT_LT(CompareBytes(IdKey(1) + DateTimeKey(DateTimeAt(2024, 3, 1, 0, 0, 0)) + IdKey(5),
                         IdKey(1) + DateTimeKey(DateTimeAt(2024, 3, 1, 0, 0, 0)) + IdKey(6)),
            0);
}

TEST(SortKeys, TimesAreRoundedToTheNearestSecond) {
  // One millisecond short of eight rounds up and carries through second, minute and hour, giving
  // 8:00:00 and not 7:59:60.
  EXPECT_EQ(DateTimeKey(DateTimeAt(2024, 3, 1, 7, 59, 59, 999)), DateTimeKey(DateTimeAt(2024, 3, 1, 8, 0, 0)));
  EXPECT_EQ(DateTimeKey(DateTimeAt(2024, 3, 1, 8, 0, 0, 499)), DateTimeKey(DateTimeAt(2024, 3, 1, 8, 0, 0)));
  // The carry reaches the year: 600 ms rounds up, and the key is that of the next New Year's
  // midnight.
  EXPECT_EQ(DateTimeKey(DateTimeAt(2024, 12, 31, 23, 59, 59, 600)), DateTimeKey(DateTimeAt(2025, 1, 1, 0, 0, 0)));
  EXPECT_EQ(ToSeconds(FromSeconds(ToSeconds(D(5, 13, 14, 15)))), ToSeconds(D(5, 13, 14, 15)));
}

// Sets only the two ends. The durations are not derived from them here, so a test calls
// CalcDauerSek or CalcDauerMin before it reads DauerSek or DauerMin.
tAA_MitRessProjZeit_Eintrag Slice(TDateTime von, TDateTime bis) {
  tAA_MitRessProjZeit_Eintrag s;
  s.Von = von;
  s.Bis = bis;
  return s;
}

TEST(OrderSlice, DurationsInWholeSecondsAndRoundedMinutes) {
  struct Case {
    int seconds;
    int dauerSek;
    int dauerMin;
  };
  // Minutes round to the nearest, halves up: 89 s is 1.48 and gives 1, 90 s is 1.5 and gives 2,
  // 86429 s is 1440.48 and gives 1440. An end before the start, as with -60, counts as zero in
  // both fields and not as a negative duration.
  for (const Case c : {Case{0, 0, 0}, Case{89, 89, 1}, Case{90, 90, 2}, Case{-60, 0, 0}, Case{86400 + 29, 86429, 1440}}) {
    SCOPED_TRACE(c.seconds);
    // The divisor is a double: an integer division would turn each length under a day into zero.
    auto s = Slice(D(4, 8), D(4, 8) + c.seconds / 86400.0);
    s.CalcDauerSek();
    s.CalcDauerMin();
    EXPECT_EQ(s.DauerSek, c.dauerSek);
    EXPECT_EQ(s.DauerMin, c.dauerMin);
  }
}

TEST(OrderSlice, QuantityWeightAndPlannedHours) {
  auto s = Slice(D(4, 8), D(4, 9));
  EXPECT_EQ(s.GetQtyWeight(false), 1.0);  // no quantities, no plan
  s.Soll_Qty = 50;
  // Asking for the booked pieces while none are booked falls back to the planned quantity of 50.
  EXPECT_EQ(s.GetQtyWeight(true), 50.0);
  s.Qty_Good = 20;
  s.Qty_Bad = 3;
  s.Qty_Redo = 1;
  EXPECT_EQ(s.GetQtyWeight(false), 50.0);  // the booked pieces count only with HasQty or always
  // Good, bad and redone pieces all count: 20 + 3 + 1 = 24.
  EXPECT_EQ(s.GetQtyWeight(true), 24.0);
  s.HasQty = true;
  EXPECT_EQ(s.GetQtyWeight(false), 24.0);

  // With neither planned field set the result is 1.0. Once they are set, employee and resource
  // hours add up: 6 + 1.5 = 7.5.
  EXPECT_EQ(s.GetSollStunden(), 1.0);
  s.h_Soll_Mit = 6;
  s.h_Soll_Ress = 1.5;
  EXPECT_EQ(s.GetSollStunden(), 7.5);
}

TEST(OrderSlice, LimitToPlausibleCutsOnlyTheResourcesOwnCheckedSlices) {
  tAA_Ress_Eintrag r;
  r.RessID = 4;
  r.CheckPlausible = true;
  r.PlausibleLimit = 2;
  // A slice that meets each condition for being cut: it is a resource slice, its ID equals the
  // entry's RessID, and its five hours exceed the limit of two.
  auto make = [] {
    auto s = Slice(D(4, 8), D(4, 13));
    s.ID = 4;
    s.IsRess = true;
    s.CalcDauerSek();
    return s;
  };
  auto s = make();
  s.LimitToPlausible(&r);
  // PlausibleLimit is in hours: 2 * 3600 = 7200 seconds. The end moves along with the duration,
  // from 13:00 to 10:00, while the start stays.
  EXPECT_EQ(s.DauerSek, 7200);
  EXPECT_EQ(ToSeconds(s.Bis), ToSeconds(D(4, 10)));

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing. Each breaks
    // exactly one condition, so a slice left uncut shows that this condition alone prevents the
    // cut.
    void (*change)(tAA_MitRessProjZeit_Eintrag&, tAA_Ress_Eintrag&);
  };
  for (const Case c : {Case{"no check", [](auto&, auto& e) { e.CheckPlausible = false; }},
                       Case{"no limit", [](auto&, auto& e) { e.PlausibleLimit = 0; }},
                       Case{"limit above", [](auto&, auto& e) { e.PlausibleLimit = 6; }},
                       Case{"employee slice", [](auto& sl, auto&) { sl.IsRess = false; }},
                       Case{"other resource", [](auto& sl, auto&) { sl.ID = 5; }}}) {
    SCOPED_TRACE(c.what);
    // Slice and entry are made anew for each case, so one case's change cannot reach the next.
    auto slice = make();
    tAA_Ress_Eintrag entry = r;
    c.change(slice, entry);
    slice.LimitToPlausible(&entry);
    EXPECT_EQ(slice.DauerSek, 5 * 3600);
  }
  auto none = make();
  // A null entry is allowed and means no limit.
  none.LimitToPlausible(nullptr);
  EXPECT_EQ(none.DauerSek, 5 * 3600);
}

TEST(OrderSliceList, EqualKeysAreRefusedUnlessDuplicatesAreAllowed) {
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates);
    tAA_MitRessProjZeit_Liste list(4000, 2000);
    list.SetDuplicates(duplicates);
    // Both starts round to 8:00:00, and the remaining fields are equal, so the two slices get the
    // same sort key although their Von values differ.
    for (const int ms : {0, 300}) {  // the same second
      auto s = std::make_unique<tAA_MitRessProjZeit_Eintrag>(Slice(D(4, 8, 0, 0) + ms * kOneMillisecond, D(4, 9)));
      s->ID = 7;
      s->ProjID = 3;
      s->Done = true;
      // The key is built from the fields, so it is made after they are set and before the list
      // compares it.
      s->MakeSortKey();
      list.InsertOrFree(std::move(s));
    }
    EXPECT_EQ(list.Count(), duplicates ? 2 : 1);
    list.ClearDone();
    for (const auto* s : list) EXPECT_FALSE(s->Done);
  }
}

// ---- surcharges on attendance slices ----

struct Piece {
  // Holds only hours and minutes: the day is dropped, so equal times on different days compare
  // equal.
  int vonHour, vonMinute, bisHour, bisMinute;
  double faktor;
  bool operator==(const Piece&) const = default;
};

// Lets a failed comparison print readable times and factors.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << p.vonHour << ":" << p.vonMinute << "-" << p.bisHour << ":" << p.bisMinute << " @" << p.faktor;
}

class AddLohnartFaktorTest : public ::testing::Test {
 protected:
  tAA_MitZeit_Liste list{4000, 2000};

  // Files a slice under its key. The assertion leaves only this helper, so a refused insert is
  // recorded as a failure while the calling test goes on.
  void Add(std::int32_t mitID, TDateTime von, TDateTime bis, double faktor = 100) {
    auto s = std::make_unique<tAA_MitZeit_Eintrag>();
    s->MitID = mitID;
    s->Von = von;
    s->Bis = bis;
    s->Faktor_Wert = faktor;
    s->MakeSortKey();
    ASSERT_NE(list.InsertOrFree(std::move(s)), nullptr);
  }
  std::vector<Piece> Pieces(std::int32_t mitID) const {
    std::vector<Piece> out;
    for (const tAA_MitZeit_Eintrag* s : list) {
      // Checked before the employee filter, so a mark left on another employee's slice is noticed
      // too.
      EXPECT_FALSE(s->Touched);
      if (s->MitID != mitID) continue;
      const CivilTime a = DecodeTime(s->Von), b = DecodeTime(s->Bis);
      out.push_back({a.hour, a.minute, b.hour, b.minute, s->Faktor_Wert});
    }
    return out;
  }
};

TEST_F(AddLohnartFaktorTest, CutsAtTheLineAndRaisesOnlyThePieceInside) {
  Add(1, D(4, 20), D(4, 23));
  // 22:00-06:00: the end before the start lies on the next day.
  list.AddLohnartFaktor(1, D(4, 22), D(4, 6), 25);
  EXPECT_EQ(Pieces(1), (std::vector<Piece>{{20, 0, 22, 0, 100}, {22, 0, 23, 0, 125}}));
  // This line meets the existing cut at 22:00, so no new piece arises. Surcharges add percentage
  // points: 125 + 50 = 175, where multiplying would give 187.5.
  list.AddLohnartFaktor(1, D(4, 22), D(4, 23), 50);
  EXPECT_EQ(Pieces(1), (std::vector<Piece>{{20, 0, 22, 0, 100}, {22, 0, 23, 0, 175}}));
}

TEST_F(AddLohnartFaktorTest, AWholeSliceIsRaisedOnceAndAZeroFactorCountsAsHundred) {
  Add(1, D(4, 8), D(4, 12), 0);
  Add(1, D(4, 13), D(4, 16));
  // The line spans both slices, so neither is cut. The factor 0 is taken as 100 and becomes 110,
  // and no slice gets the surcharge twice, which would show as 120.
  list.AddLohnartFaktor(1, D(4, 6), D(4, 18), 10);
  EXPECT_EQ(Pieces(1), (std::vector<Piece>{{8, 0, 12, 0, 110}, {13, 0, 16, 0, 110}}));
}

TEST_F(AddLohnartFaktorTest, ALineInsideASliceGivesThreePieces) {
  Add(1, D(4, 8), D(4, 16));
  list.AddLohnartFaktor(1, D(4, 12), D(4, 12, 30), 50);
  // The slice is cut at both ends of the line. The outer pieces keep 100, and only the middle half
  // hour gets 100 + 50.
  EXPECT_EQ(Pieces(1), (std::vector<Piece>{{8, 0, 12, 0, 100}, {12, 0, 12, 30, 150}, {12, 30, 16, 0, 100}}));
}

TEST_F(AddLohnartFaktorTest, OtherEmployeesAndOtherDaysStayAsTheyWere) {
  Add(1, D(4, 8), D(4, 16));
  Add(1, D(5, 8), D(5, 16));   // another day of the same employee
  Add(2, D(4, 8), D(4, 16));   // another employee, listed after
  Add(0x100, D(4, 8), D(4, 16));  // hex digits that begin like employee 1's
  list.AddLohnartFaktor(2, D(4, 10), D(4, 11), 20);
  // The two equal pieces are days 4 and 5.
  EXPECT_EQ(Pieces(1), (std::vector<Piece>{{8, 0, 16, 0, 100}, {8, 0, 16, 0, 100}}));
  EXPECT_EQ(Pieces(2), (std::vector<Piece>{{8, 0, 10, 0, 100}, {10, 0, 11, 0, 120}, {11, 0, 16, 0, 100}}));
  EXPECT_EQ(Pieces(0x100), (std::vector<Piece>{{8, 0, 16, 0, 100}}));
}

TEST_F(AddLohnartFaktorTest, MillisecondsDoNotLeaveSliversAtEqualEnds) {
  // The line ends a few milliseconds off the slice's end: the same second.
  Add(1, D(4, 20), D(4, 23));
  // Both ends of the line round to the slice's own seconds, 20:00:00 and 23:00:00, so the slice
  // stays whole. Cutting at the raw values could leave a piece of a few milliseconds.
  list.AddLohnartFaktor(1, D(4, 20) - 2 * kOneMillisecond, D(4, 23) + 3 * kOneMillisecond, 25);
  EXPECT_EQ(Pieces(1), (std::vector<Piece>{{20, 0, 23, 0, 125}}));
}

}  // namespace
}  // namespace kalvex
