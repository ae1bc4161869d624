// Clock bookings into time sections: the insertion of one booking, the
// bookings of the slots, the closing go and the midnight passes.
#include "engine/attendance/booking_sections.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;
using Sections = std::vector<std::string>;

using testing::K, testing::G;

tZeitbuchung_PZE Booking(const tObDate& date, const tObTime& time, std::uint8_t kind, std::uint8_t origin = 0) {
  tZeitbuchung_PZE b;
  b.MitID = 1;
  b.Datum = date;
  b.Zeit = time;
  b.Art = kind;
  b.Herkunft = origin;
  return b;
}

std::string SectionBoundary(const TZeitAbschnittElement& e) {
  if (!e.IsSet) return "--";
  char buffer[32];
  const char kind = e.Kind == K || e.Kind == G ? static_cast<char>(e.Kind) : 'r';
  std::snprintf(buffer, sizeof buffer, "%02d:%02d%c%s%s", e.Time.Hour, e.Time.Minute, kind,
                e.DayOffset == 1 ? "+" : "", e.Origin == kOriginMidnight ? "*" : "");
  return buffer;
}

// "08:00K-12:00r": start and end with their kind ('r' a leave reason), '+'
// for the next day, '*' made at midnight.
Sections SectionTexts(const TZeitAbschnittListe& sections) {
  Sections out;
  for (const TZeitAbschnitt& s : sections) out.push_back(SectionBoundary(s.Start) + "-" + SectionBoundary(s.End));
  return out;
}

struct Day {
  tErgebnis_PZE result;
  tErgebnis_Tag day{result, D(4, 6, 2024), 1};
  void Add(const tObTime& t, std::uint8_t kind, std::uint8_t origin = 0) {
    AddBookingToDay(day, Booking(day.Date, t, kind, origin), true);
  }
};

TEST(AddBookingToDay, CasesOfOneDay) {
  struct Case {
    const char* name;
    std::vector<std::pair<tObTime, std::uint8_t>> bookings;
    Sections expected;
    std::uint8_t error;
  };
  const Case cases[] = {
      {"come, leave reason, come, go",
       {{T(8, 0), K}, {T(12, 0), 3}, {T(12, 30), K}, {T(17, 0), G}},
       {"08:00K-12:00r", "12:00r-12:30K", "12:30K-17:00G"},
       0},
      {"a go without a come", {{T(17, 0), G}}, {"---17:00G"}, 0},
      {"a come without a go", {{T(8, 0), K}}, {"08:00K---"}, 0},
      {"two comes", {{T(8, 0), K}, {T(9, 0), K}}, {"08:00K---", "09:00K---"}, kErrorTooManyComes},
      {"two comes at one second", {{T(8, 0), K}, {T(8, 0), K}}, {"08:00K---"}, kErrorTooManyComes},
      {"come and go at one second", {{T(8, 0), K}, {T(8, 0), G}}, {"08:00K-08:00G"}, 0},
      // The second come closes nothing but a later section takes it: no error.
      {"a come fills the missing start of a go",
       {{T(17, 0), G}, {T(9, 0), K}, {T(8, 0), K}},
       {"08:00K---", "09:00K-17:00G"},
       0},
      {"unknown kinds are dropped", {{T(8, 0), 'X'}, {T(9, 0), 30}}, {}, 0},
  };
  for (const Case& c : cases) {
    Day d;
    for (const auto& [t, kind] : c.bookings) d.Add(t, kind);
    EXPECT_EQ(SectionTexts(d.day.Sections), c.expected) << c.name;
    EXPECT_EQ(d.day.DayError, c.error) << c.name;
  }
}

// Error 31 only when no section takes the come: an open come section that
// sorts before an open leave-reason section does not make it an error when
// the leave-reason section takes the come (a walk that marked every open
// section it passes would set it here).
TEST(AddBookingToDay, AnOpenSectionPassedOnTheWayIsNoErrorWhenALaterOneTakesTheCome) {
  Day d;
  const auto open = [&](const tObTime& t, std::uint8_t kind) {
    TZeitAbschnitt s;
    s.Start.Time = t;
    s.Start.IsSet = true;
    s.Start.Kind = kind;
    s.StartOriginal = s.Start;
    s.MakeKey();
    d.day.Sections.Insert(std::move(s));
  };
  open(T(7, 0), K);
  open(T(10, 0), 3);
  d.Add(T(11, 0), K);
  EXPECT_EQ(SectionTexts(d.day.Sections), (Sections{"07:00K---", "10:00r-11:00K", "11:00K---"}));
  EXPECT_EQ(d.day.DayError, 0);
  // A come that no section takes is the error.
  d.Add(T(12, 0), K);
  EXPECT_EQ(d.day.DayError, kErrorTooManyComes);
}

// Two bookings that give one section key: the first section stays, the
// second is dropped (the list keeps no two sections of one key).
TEST(AddBookingToDay, TheFirstOfTwoSectionsWithOneKeyStays) {
  Day d;
  d.Add(T(8, 0), K, 0);
  d.Add(T(8, 0), K, 7);
  ASSERT_EQ(d.day.Sections.Count(), 1);
  EXPECT_EQ(d.day.Sections.At(0).Start.Origin, 0);
}

TEST(AddBookingToDay, ASimulatedGoStartsAfterTheLastSection) {
  Day d;
  d.Add(T(8, 0), K);
  d.Add(T(12, 0), G);
  d.Add(T(16, 0), G, kOriginSimulated);
  EXPECT_EQ(SectionTexts(d.day.Sections), (Sections{"08:00K-12:00G", "12:00K-16:00G"}));
  EXPECT_EQ(d.day.Sections.At(1).StartOriginal.Kind, K);
}

TEST(AddBookingToDay, MarksOfTheBookingReachTheDay) {
  Day d;
  tZeitbuchung_PZE b = Booking(d.day.Date, T(8, 0), K);
  b.Gen_Zeit = true;
  b.Gen_Uhrzeit = T(7, 45);
  b.Gen_Zuschlag = true;
  b.Sonder_Kto = 4;
  AddBookingToDay(d.day, b, true);
  EXPECT_EQ(SectionTexts(d.day.Sections), (Sections{"07:45K---"}));
  EXPECT_TRUE(d.day.HasGeneratedTime);
  EXPECT_TRUE(d.day.HasSurcharge);
  EXPECT_EQ(d.day.SpecialAccount, 4);
  EXPECT_EQ(d.day.Sections.At(0).StartOriginal.Time, T(7, 45));
}

TEST(SectionQueries, NearTimesKindsAndPairs) {
  Day d;
  d.Add(T(8, 0), K);
  d.Add(T(12, 0), 3);
  d.Add(T(12, 30), K);
  d.Add(T(16, 0), G);
  d.Add(T(20, 0), K, kOriginSimulated);
  const std::uint8_t skip[] = {kOriginSimulated};
  EXPECT_TRUE(IsTimeNearSection(d.day.Sections, T(7, 31), 30, skip));
  EXPECT_FALSE(IsTimeNearSection(d.day.Sections, T(7, 29), 30, skip));
  EXPECT_TRUE(IsTimeNearSection(d.day.Sections, T(16, 30), 30, skip));
  EXPECT_FALSE(IsTimeNearSection(d.day.Sections, T(20, 10), 30, skip));  // only the simulated section is near
  EXPECT_TRUE(IsTimeNearSection(d.day.Sections, T(20, 10), 30, {}));
  const std::uint8_t reasons[] = {3};
  const std::uint8_t comes[] = {K};
  EXPECT_TRUE(HasBookingOfKinds(d.day.Sections, reasons, skip));
  EXPECT_TRUE(HasBookingOfKinds(d.day.Sections, comes, skip));
  const std::uint8_t other[] = {5};
  EXPECT_FALSE(HasBookingOfKinds(d.day.Sections, other, {}));
  EXPECT_EQ(CountComeGoPairs(d.day.Sections), 1);
}

class BookingSectionsTest : public testing::AttendanceDbTest {
 protected:
  void SetUp() override {
    AttendanceDbTest::SetUp();
    if (IsSkipped()) return;
    employee_ = Employee(D(1, 1, 2024), tObDate{});
  }
  std::unique_ptr<tErgebnis_PZE> Build(const tObDate& from, const tObDate& to) {
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(from, to), employee_);
    return r;
  }
  void Book(const tObDate& date, const tObTime& time, std::uint8_t kind, std::uint8_t status = 0) {
    testing::InsertClockBooking(Data(), employee_.RecNo, date, time, kind, status);
  }
  // Loads the bookings and runs the midnight passes.
  std::unique_ptr<tErgebnis_PZE> Evaluate(const tObDate& from, const tObDate& to) {
    auto r = Build(from, to);
    LoadBookings(*r);
    JoinOverMidnight(*r);
    return r;
  }
  tMitarbeiter employee_;
};

TEST_P(BookingSectionsTest, LoadBookingsKeepsSecondOrderAndStatus) {
  const tObDate tue = D(4, 6, 2024);
  Book(tue, T(8, 0), K);
  Book(tue, T(8, 0), G);   // same second: after the come on both engines
  Book(tue, T(9, 0), K);
  Book(tue, T(9, 30), K);  // a second come: the first stays open
  Book(tue, T(17, 0), G, 1);  // not active
  Book(D(1, 5, 2024), T(8, 0), K);  // before the slots
  auto r = Evaluate(tue, tue);
  EXPECT_EQ(SectionTexts(r->Day(1).Sections), (Sections{"08:00K-08:00G", "09:00K---", "09:30K---"}));
  EXPECT_EQ(r->Day(1).DayError, kErrorTooManyComes);
}

TEST_P(BookingSectionsTest, NightShiftOverMidnight) {
  const tObDate mon = D(3, 6, 2024), tue = D(4, 6, 2024);
  struct Case {
    bool opt08;
    Sections monday;
    Sections tuesday;
  };
  const Case cases[] = {{true, {"22:00K-06:00G+"}, {}},
                        {false, {"22:00K-24:00G*"}, {"00:00K*-06:00G"}}};
  for (const Case& c : cases) {
    Exec("DELETE FROM tbl_zeit_pze");
    Book(mon, T(22, 0), K);
    Book(tue, T(6, 0), G);
    GlobalOptions.Opt_08 = c.opt08;
    auto r = Evaluate(mon, tue);
    EXPECT_EQ(SectionTexts(r->Day(1).Sections), c.monday) << c.opt08;
    EXPECT_EQ(SectionTexts(r->Day(2).Sections), c.tuesday) << c.opt08;
  }
}

TEST_P(BookingSectionsTest, LeaveOverMidnightAndTheAttendanceAfterItJoinTheFirstDay) {
  GlobalOptions.Opt_08 = true;
  const tObDate mon = D(3, 6, 2024), tue = D(4, 6, 2024);
  Book(mon, T(22, 0), K);
  Book(tue, T(6, 0), 3);
  Book(tue, T(6, 30), K);
  Book(tue, T(14, 0), G);
  auto r = Evaluate(mon, tue);
  EXPECT_EQ(SectionTexts(r->Day(1).Sections), (Sections{"22:00K-06:00r+", "06:00r+-06:30K+", "06:30K+-14:00G+"}));
  EXPECT_TRUE(r->Day(2).Sections.IsEmpty());
}

TEST_P(BookingSectionsTest, DaysThatMeetAtAGoAndAComeStayApart) {
  GlobalOptions.Opt_08 = true;
  const tObDate mon = D(3, 6, 2024), tue = D(4, 6, 2024), wed = D(5, 6, 2024);
  Book(mon, T(6, 0), K);
  Book(mon, T(14, 0), G);
  Book(tue, T(14, 0), K);
  Book(tue, T(22, 0), G);
  // A go at 23:00 the next day lies after the come by the clock: split.
  Book(wed, T(22, 0), K);
  Book(D(6, 6, 2024), T(23, 0), G);
  auto r = Evaluate(mon, D(6, 6, 2024));
  EXPECT_EQ(SectionTexts(r->Day(1).Sections), (Sections{"06:00K-14:00G"}));
  EXPECT_EQ(SectionTexts(r->Day(2).Sections), (Sections{"14:00K-22:00G"}));
  EXPECT_EQ(SectionTexts(r->Day(3).Sections), (Sections{"22:00K-24:00G*"}));
  EXPECT_EQ(SectionTexts(r->Day(4).Sections), (Sections{"00:00K*-23:00G"}));
}

TEST_P(BookingSectionsTest, AnAbsenceOpenAtMidnightEndsWhereTheNextDayBegins) {
  const tObDate mon = D(3, 6, 2024), tue = D(4, 6, 2024);
  Book(mon, T(8, 0), K);
  Book(mon, T(15, 0), 3);
  Book(tue, T(8, 0), K);
  Book(tue, T(16, 0), G);
  auto r = Evaluate(mon, tue);
  EXPECT_EQ(SectionTexts(r->Day(1).Sections), (Sections{"08:00K-15:00r", "15:00r-08:00K+"}));
  EXPECT_EQ(SectionTexts(r->Day(2).Sections), (Sections{"08:00K-16:00G"}));
}

TEST_P(BookingSectionsTest, CloseOpenAttendance) {
  const tObDate mon = D(3, 6, 2024), tue = D(4, 6, 2024);
  Book(mon, T(22, 0), K);
  auto r = Build(mon, tue);
  LoadBookings(*r);
  CloseOpenAttendance(*r);  // not asked for
  EXPECT_TRUE(r->Day(2).Sections.IsEmpty());
  r->CloseAtEnd = true;
  r->CalcTime = T(9, 15);
  CloseOpenAttendance(*r);
  // The go goes into the day of To, also for the day before's section.
  EXPECT_EQ(SectionTexts(r->Day(2).Sections), (Sections{"---09:15G"}));
  EXPECT_EQ(r->Day(2).Sections.At(0).End.Origin, kOriginClosingGo);
  EXPECT_EQ(r->CloseTime, T(9, 15));

  Book(tue, T(7, 0), K);
  Book(tue, T(15, 0), G);
  auto closed = Build(mon, tue);
  LoadBookings(*closed);
  closed->CloseAtEnd = true;
  CloseOpenAttendance(*closed);
  EXPECT_EQ(closed->CloseTime, T(15, 0));
  EXPECT_EQ(closed->Day(2).Sections.Count(), 1);
}

KALVEX_INSTANTIATE_DB_TEST(BookingSectionsTest);

}  // namespace
}  // namespace kalvex
