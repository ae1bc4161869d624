// Division of shared time: the pieces of tMM_Liste and the two phases over
// a result list, with the worked cases of one worker on two machines and
// one resource on two orders.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "model/settings/settings_bde.h"
#include "engine/production/mm_distribution.h"
#include "engine/production/mm_liste.h"
#include "platform/datetime.h"

namespace kalvex {
namespace {

// Tests how time is divided when slices of one worker or one resource overlap. The first group
// calls tMM_Liste::Distribute on hand-made pieces and reads them back as minute spans with a count
// and a weight. The second fills a result list with slices, runs MehrmaschinenVerteilung for
// employees or MehrfachbelegungsVerteilung for resources, and adds up duration times factor per
// order. All times lie on one day, so the expected values can be worked out as minutes.
TDateTime H(int hour, int minute = 0, int second = 0) {
  return EncodeDate(2024, 3, 4) + EncodeTime(hour, minute, second, 0);
}
TDateTime Minutes(int m) { return m * 60 * kOneSecond; }

// A piece in readable form: 480 is 08:00 and 720 is 12:00. anzahl counts the slices that share the
// piece and gewicht is the sum of their weights.
struct Span {
  int von, bis;  // minutes of the day
  double anzahl, gewicht;
  // Compares the doubles exactly, which works because the tests use small whole numbers.
  bool operator==(const Span&) const = default;
};
// GoogleTest uses this operator to print a Span in a failed comparison; otherwise it would show
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << s.von << "-" << s.bis << " n=" << s.anzahl << " w=" << s.gewicht;
}

class MMListeTest : public ::testing::Test {
 protected:
  tMM_Liste list{50, 20};

  void SetUp() override {
    list.SetDuplicates(true);
  }
  // Adds a starting piece for ID 1 that counts one slice, its own. The key is made after the
  // fields are set and before the list takes ownership, since the list sorts by it.
  void Base(TDateTime von, TDateTime bis, double gewicht = 1) {
    auto e = std::make_unique<tMM_Eintrag>();
    e->ID = 1;
    e->Von = von;
    e->Bis = bis;
    e->Anzahl = 1;
    e->Gewicht = gewicht;
    e->MakeSortKey();
    list.InsertOrFree(std::move(e));
  }
  std::vector<Span> Spans() const {
    std::vector<Span> out;
    for (const tMM_Eintrag* e : list) {
      // Distribute must not leave its mark on a piece, or a later call could pass over that piece.
      EXPECT_FALSE(e->Touched);
      out.push_back({static_cast<int>(ToSeconds(e->Von - H(0)) / 60), static_cast<int>(ToSeconds(e->Bis - H(0)) / 60),
                     e->Anzahl, e->Gewicht});
    }
    return out;
  }
};

// The new slice covers the piece exactly, so nothing is cut: the count goes from 1 to 2 and the
// weight from 3 to 3 + 2 = 5.
TEST_F(MMListeTest, AWholeOverlapCountsOneMoreSlice) {
  Base(H(8), H(12), 3);
  list.Distribute(1, 2, H(8), H(12), 0);
  EXPECT_EQ(Spans(), (std::vector<Span>{{480, 720, 2, 5}}));
}

TEST_F(MMListeTest, APartialOverlapCutsThePiece) {
  Base(H(8), H(12));
  list.Distribute(1, 1, H(10), H(14), 0);
  // The interval runs on to 14:00, but the time after 12:00 adds no piece: Distribute divides what
  // is in the list and does not extend it.
  EXPECT_EQ(Spans(), (std::vector<Span>{{480, 600, 1, 1}, {600, 720, 2, 2}}));
  list.Distribute(1, 1, H(9), H(11), 0);
  // 09:00 to 11:00 crosses the cut at 600, so both pieces are split. Only 600 to 660 is covered by
  // all three slices.
  EXPECT_EQ(Spans(), (std::vector<Span>{{480, 540, 1, 1}, {540, 600, 2, 2}, {600, 660, 3, 3}, {660, 720, 2, 2}}));
}

TEST_F(MMListeTest, OtherIdsAndEmptyListsAreLeftAlone) {
  // With no piece to divide, the list stays empty; the starting piece has to be inserted by the
  // caller.
  list.Distribute(1, 1, H(8), H(9), 0);
  EXPECT_EQ(list.Count(), 0);
  Base(H(8), H(12));
  list.Distribute(2, 1, H(8), H(12), 0);
  EXPECT_EQ(Spans(), (std::vector<Span>{{480, 720, 1, 1}}));
}

TEST_F(MMListeTest, TheMinimumDecidesOverlapsAndRemainders) {
  struct Case {
    const char* what;
    TDateTime from, to;
    std::vector<Span> expected;
  };
  // A remainder of two minutes is below this minimum. If it is the only remainder, the whole piece
  // becomes shared; if a long one is cut off as well, 480 to 482 leaves the list.
  const TDateTime five = Minutes(5);
  for (const Case& c : {
           Case{"overlap of 3 minutes: no cut", H(11, 57), H(13), {{480, 720, 1, 1}}},
           Case{"overlap of exactly the minimum counts", H(11, 55), H(13), {{480, 715, 1, 1}, {715, 720, 2, 2}}},
           Case{"a 2-minute remainder stays with the overlap", H(8, 2), H(13), {{480, 720, 2, 2}}},
           Case{"a short remainder beside a long one is dropped",
                H(8, 2),
                H(11),
                {{482, 660, 2, 2}, {660, 720, 1, 1}}},
       }) {
    SCOPED_TRACE(c.what);
    // The cases share one list, so the pieces of the case before must go first.
    list.FreeAll();
    Base(H(8), H(12));
    list.Distribute(1, 1, c.from, c.to, five);
    EXPECT_EQ(Spans(), c.expected);
  }
}

TEST_F(MMListeTest, EqualEndsCompareEqualInWholeSeconds) {
  Base(H(8), H(12));
  // The interval's ends carry milliseconds of the same seconds.
  list.Distribute(1, 1, H(8) + 4 * kOneMillisecond, H(12) - 3 * kOneMillisecond, 0);
  // The minimum is 0 and would not filter out a tiny remainder. One piece results only if
  // 11:59:59.997 counts as 12:00:00, so the comparison must round and not truncate.
  EXPECT_EQ(Spans(), (std::vector<Span>{{480, 720, 2, 2}}));
}

// ---- the two phases ----

constexpr std::int32_t P1 = 11, P2 = 12, P3 = 13;

// Sets up two orders that allow multi-machine work, P3 that does not, and one resource with
// MultiJob. Tests change the settings or entries before they call a phase.
class DistributionTest : public ::testing::Test {
 protected:
  tAA_MitRessProjZeit_Liste erg{4000, 2000};
  tAA_Proj_Liste proj{100, 50};
  tAA_Ress_Liste ress{10, 10};
  tGlobalSettings_BDE settings;

  void SetUp() override {
    settings.MehrMasch = true;
    settings.MultiJobRess = true;
    // One second is far below the overlaps of whole hours used here, so the minimum does not
    // affect their results.
    settings.MMMinimum = kOneSecond;
    // Follows the setting at this moment only. A test that turns MehrMasch off later has to switch
    // the list itself if it needs the matching mode.
    erg.SetDuplicates(settings.MehrMasch);
    AddOrder(P1, true);
    AddOrder(P2, true);
    AddOrder(P3, false);
    auto r = std::make_unique<tAA_Ress_Eintrag>();
    r->RessID = 1;
    r->SortKey = IdKey(1);
    r->MultiJob = true;
    ress.InsertOrFree(std::move(r));
  }
  void AddOrder(std::int32_t recNo, bool mehrMasch, double sollMit = 0) {
    auto p = std::make_unique<tAA_Proj_Eintrag>();
    p->RecNo = recNo;
    p->SortKey = IdKey(recNo);
    p->MehrMasch = mehrMasch;
    p->Selected = true;
    p->h_Soll_Mit = sollMit;
    proj.InsertOrFree(std::move(p));
  }
  tAA_MitRessProjZeit_Eintrag* Add(std::int32_t id, bool isRess, std::int32_t projID, TDateTime von, TDateTime bis,
                                   double qty = 0, double sollMit = 0) {
    auto s = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
    s->ID = id;
    s->IsRess = isRess;
    s->ProjID = projID;
    s->Von = von;
    s->Bis = bis;
    s->Faktor_Zeit = 1.0;
    // A slice without pieces is marked as having none, so QuantityPerOrder leaves its order out
    // instead of listing it with 0.
    s->HasQty = qty > 0;
    s->Qty_Good = qty;
    s->h_Soll_Mit = sollMit;
    // Durations and sort key are derived from the fields above, so they come last, and before the
    // insert that places the slice by its key.
    s->CalcDauerSek();
    s->CalcDauerMin();
    s->MakeSortKey();
    return erg.InsertOrFree(std::move(s));
  }
  // Minutes per order: DauerMin x Faktor_Zeit of its slices.
  std::map<std::int32_t, double> MinutesPerOrder(bool isRess) const {
    std::map<std::int32_t, double> out;
    for (const auto* s : erg) {
      // Employees and resources may have the same number, so IsRess keeps their minutes apart.
      if (s->IsRess == isRess) out[s->ProjID] += s->DauerMin * s->Faktor_Zeit;
    }
    return out;
  }
  std::map<std::int32_t, double> QuantityPerOrder() const {
    std::map<std::int32_t, double> out;
    for (const auto* s : erg) {
      // Sums every piece that carries a quantity. If cutting copied the quantity to both pieces of
      // a slice, 30 would appear as 60.
      if (s->HasQty) out[s->ProjID] += s->Qty_Good;
    }
    return out;
  }
};

// The slices overlap from 10:00 to 14:00, 240 minutes, and have 120 minutes each to themselves.
// Equal shares give 120 + 120 = 240. Weights of 30 to 10 or 6 to 2 give 120 + 180 = 300 and 120 +
// 60 = 180. The sum stays 480, the time from 08:00 to 16:00.
TEST_F(DistributionTest, OneWorkerOnTwoMachinesByMode) {
  struct Case {
    const char* what;
    std::int32_t mode;
    double qty1, qty2, soll1, soll2;
    double p1, p2;
  };
  for (const Case c : {Case{"mode 0: equal shares", 0, 0, 0, 0, 0, 240, 240},
                       Case{"mode 1: by the pieces, 30 and 10", 1, 30, 10, 0, 0, 300, 180},
                       Case{"mode 2: by planned hours, 6 and 2", 2, 0, 0, 6, 2, 300, 180},
                       Case{"mode 2 without planned hours is mode 0", 2, 0, 0, 0, 0, 240, 240},
                       Case{"mode 1 without quantities is mode 0", 1, 0, 0, 0, 0, 240, 240}}) {
    SCOPED_TRACE(c.what);
    erg.FreeAll();
    settings.MMMode = c.mode;
    // A P1 08:00, A P2 10:00, E P1 14:00, E P2 16:00: the 'E' ends a
    // multi-machine slice at its own time.
    Add(1, false, P1, H(8), H(14), c.qty1, c.soll1);
    Add(1, false, P2, H(10), H(16), c.qty2, c.soll2);
    MehrmaschinenVerteilung(erg, &proj, settings);
    const auto minutes = MinutesPerOrder(false);
    EXPECT_DOUBLE_EQ(minutes.at(P1), c.p1);
    EXPECT_DOUBLE_EQ(minutes.at(P2), c.p2);
    // The booked quantities stay with exactly one piece per slice.
    if (c.qty1 > 0) {
      EXPECT_EQ(QuantityPerOrder(), (std::map<std::int32_t, double>{{P1, c.qty1}, {P2, c.qty2}}));
    }
    // Pieces created by cutting must be marked as well, not just the two slices that were added.
    for (const auto* s : erg) EXPECT_TRUE(s->Done);
  }
}

// Equal spans need no cut, so two entries remain. The share lies in Faktor_Zeit while DauerMin
// keeps the full 240, and both entries carry the joint quantity 3 + 5 = 8. In the default mode the
// unequal quantities do not affect the shares.
TEST_F(DistributionTest, FullyOverlappingSlicesShareHalfAndHalf) {
  Add(1, false, P1, H(8), H(12), 3);
  Add(1, false, P2, H(8), H(12), 5);
  MehrmaschinenVerteilung(erg, &proj, settings);
  ASSERT_EQ(erg.Count(), 2);
  for (const auto* s : erg) {
    EXPECT_DOUBLE_EQ(s->Faktor_Zeit, 0.5);
    EXPECT_DOUBLE_EQ(s->Qty_Parallel, 8);
    EXPECT_EQ(s->DauerMin, 240);
  }
}

TEST_F(DistributionTest, OnlyOrdersWithMehrMaschAreCutAndOnlyAgainstOtherOrders) {
  Add(1, false, P3, H(8), H(12));        // P3 allows no multi-machine work
  Add(1, false, P1, H(10), H(14));       // shares 10-12 with P3
  Add(2, false, P2, H(8), H(12));        // another employee
  Add(1, false, P1, H(14), H(15));       // the same order: no partner
  MehrmaschinenVerteilung(erg, &proj, settings);
  const auto minutes = MinutesPerOrder(false);
  EXPECT_DOUBLE_EQ(minutes.at(P3), 240);                // untouched
  // 60 for the halved part from 10:00 to 12:00, 120 up to 14:00 and 60 for the last slice. P3
  // still counts as a partner of P1 although it keeps its own full time.
  EXPECT_DOUBLE_EQ(minutes.at(P1), 120 * 0.5 + 120 + 60);
  EXPECT_DOUBLE_EQ(minutes.at(P2), 240);
}

TEST_F(DistributionTest, TheLastSliceOfTheListIsExaminedToo) {
  Add(1, false, P2, H(10), H(14));
  Add(1, false, P1, H(12), H(16));  // sorts last (12:00) and must be cut as well
  MehrmaschinenVerteilung(erg, &proj, settings);
  const auto minutes = MinutesPerOrder(false);
  EXPECT_DOUBLE_EQ(minutes.at(P1), 120 * 0.5 + 120);
  EXPECT_DOUBLE_EQ(minutes.at(P2), 120 + 120 * 0.5);
  // Each slice is cut at one point. If the last one were passed over, it would stay whole with 240
  // minutes and the count would be 3.
  EXPECT_EQ(erg.Count(), 4);
}

// Both kinds of slices overlap here, so the unchanged count and factors come from the switches and
// not from a lack of shared time.
TEST_F(DistributionTest, SwitchedOffPhasesChangeNothing) {
  settings.MehrMasch = false;
  settings.MultiJobRess = false;
  Add(1, false, P1, H(8), H(14));
  Add(1, false, P2, H(10), H(16));
  Add(1, true, P1, H(8), H(11));
  Add(1, true, P2, H(9), H(12));
  MehrmaschinenVerteilung(erg, &proj, settings);
  MehrfachbelegungsVerteilung(erg, &ress, settings);
  EXPECT_EQ(erg.Count(), 4);
  for (const auto* s : erg) EXPECT_DOUBLE_EQ(s->Faktor_Zeit, 1.0);
}

TEST_F(DistributionTest, TwoJobsOnOneResource) {
  // M P1 08:00, M P2 09:00, E P1 11:00, E P2 12:00 on R1 with MultiJob.
  Add(1, true, P1, H(8), H(11), 4);
  Add(1, true, P2, H(9), H(12), 6);
  Add(1, false, P1, H(8), H(9));  // an employee with the same id is not a partner
  // Both phases run on the same list. The resource slices must come out of this one whole, or
  // their shared part would be halved twice.
  MehrmaschinenVerteilung(erg, &proj, settings);
  MehrfachbelegungsVerteilung(erg, &ress, settings);
  const auto minutes = MinutesPerOrder(true);
  // The shared time is 09:00 to 11:00, so both orders get 60 + 60 = 120 minutes, together the four
  // hours the resource was in use.
  EXPECT_DOUBLE_EQ(minutes.at(P1), 60 + 120 * 0.5);
  EXPECT_DOUBLE_EQ(minutes.at(P2), 120 * 0.5 + 60);
  EXPECT_DOUBLE_EQ(MinutesPerOrder(false).at(P1), 60);
}

TEST_F(DistributionTest, AResourceWithoutMultiJobKeepsItsSlices) {
  // MultiJobRess stays on in the settings; the flag of the resource alone is enough to prevent the
  // division.
  ress.At(0)->MultiJob = false;
  Add(1, true, P1, H(8), H(11));
  Add(1, true, P2, H(9), H(12));
  MehrfachbelegungsVerteilung(erg, &ress, settings);
  EXPECT_EQ(erg.Count(), 2);
  for (const auto* s : erg) EXPECT_DOUBLE_EQ(s->Faktor_Zeit, 1.0);
}

// Without MehrMasch the result list allows no duplicates, and the first
// piece of a cut resource slice starts where the slice does: it has the
// slice's own key. It must still be kept, or the slice's first hour is lost.
TEST_F(DistributionTest, TheFirstPieceSurvivesInAListWithoutDuplicates) {
  settings.MehrMasch = false;
  // SetUp has already allowed duplicates, so changing the setting is not enough. This must come
  // before the slices are added and the phase inserts its pieces.
  erg.SetDuplicates(false);
  Add(1, true, P1, H(8), H(11));
  Add(1, true, P2, H(9), H(12));
  MehrfachbelegungsVerteilung(erg, &ress, settings);
  const auto minutes = MinutesPerOrder(true);
  // The 60 is the piece from 08:00 to 09:00, whose key equals that of the uncut slice. If the list
  // refused it, only the shared 60 minutes would remain.
  EXPECT_DOUBLE_EQ(minutes.at(P1), 60 + 120 * 0.5);
  EXPECT_DOUBLE_EQ(minutes.at(P2), 120 * 0.5 + 60);
  EXPECT_EQ(erg.Count(), 4);
}

}  // namespace
}  // namespace kalvex
