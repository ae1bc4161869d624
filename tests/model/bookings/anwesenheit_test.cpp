// Employment periods, today's department and the presence state of a day.
#include <gtest/gtest.h>

#include <string>

#include "model/settings/basic_settings.h"
#include "common/rules/reasons.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/anwesenheit.h"
#include "model/lookups/employment.h"
#include "tests/model/bookings/bookings_test_db.h"

namespace kalvex::testing {
namespace {

// Checks what is derived from an employee's bookings, absences and employment periods: the
// presence state of a day, the days employed within a range, and the department valid today. The
// presence state is checked with and without the absence cache and must not differ. The cache and
// the two-step setting outlast a single case, so the tests set them for each case and put them
// back at the end.
class AnwesenheitTest : public BookingsDbTest {};

TEST_P(AnwesenheitTest, PresenceStateOfADay) {
  struct Case {
    const char* what;
    std::int32_t mitID;
    tObDate datum;
    std::int32_t state;
    const char* text;
  };
  // The day's last booking decides, and a booking outranks an absence: a K on a vacation day means
  // present, with no end date shown. Without a booking the absence gives the state. The bare
  // numbers 8, 16 and 256 equal 8 shifted left by the reason's category 0, 1 and 5.
  const Case cases[] = {
      {"K 07:58 and G 12:03", emp::KommenGehen, D(12, 8, 2024), asArbeitsende, ""},
      {"only K 07:58", emp::NurKommen, D(12, 8, 2024), asAnwesend, ""},
      {"last a go with leave reason 3", emp::Gehtgrund3, D(12, 8, 2024), asMomentanAbwesend, ""},
      {"last a go with leave reason 12", emp::Gehtgrund12, D(12, 8, 2024), asKeineInformationen, ""},
      {"vacation until 14.08.2024", emp::Urlaub, D(12, 8, 2024), 8, "14.08.2024"},
      {"sickness", emp::Krank, D(13, 8, 2024), 16, "13.08.2024"},
      {"K on a vacation day", emp::KommenImUrlaub, D(12, 8, 2024), asAnwesend, ""},
      {"vacation day without booking", emp::KommenImUrlaub, D(13, 8, 2024), 8, "16.08.2024"},
      {"open-ended parental leave", emp::Elternzeit, D(12, 8, 2024), 256, ""},
      {"K then G at the same second", emp::GleicheSekundeG, D(12, 8, 2024), asArbeitsende, ""},
      {"G then K at the same second", emp::GleicheSekundeK, D(12, 8, 2024), asAnwesend, ""},
      {"nothing at all", emp::Eintritt, D(12, 8, 2024), asKeineInformationen, ""},
      {"employee 0", 0, D(12, 8, 2024), asKeineInformationen, ""},
  };
  for (bool cached : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (cached ? ", cache" : ", table"));
      // The result is not asserted, because opening is refused for employee 0, who is among the
      // cases.
      if (cached) OpenAbwesenheitCache(c.mitID, D(1, 8, 2024), D(31, 8, 2024));
      std::string text = "alt";
      EXPECT_EQ(GetAnwesenheitsStatus(c.mitID, c.datum, text), c.state);
      EXPECT_EQ(text, c.text);
    }
  }
  // This fixture has no TearDown of its own to close the cache, which would go on answering for
  // the last employee.
  CloseAbwesenheitCache();
}

TEST_P(AnwesenheitTest, EmployedDays) {
  const tObDateRange maerzBisMai{D(1, 3, 2024), D(31, 5, 2024)};
  struct Case {
    const char* what;
    std::int32_t mitID;
    bool empTwoStep, skipProvisional;
    std::int32_t days;
    int entries;
  };
  // Days count both ends, clipped to the range: 30 + 31 = 61 from April on, 31 + 30 + 31 = 92 for
  // all of it. Two identical periods add up to 184 but leave one list entry, so the sum can exceed
  // the length of the range. A provisional period is skipped only when both flags are set.
  const Case cases[] = {
      {"entry 01.04.2024 without leaving", emp::Eintritt, false, false, 61, 1},
      {"invalid entry dates", emp::EintrittUngueltig, false, false, 0, 0},
      {"provisional, skipped", emp::Vorlaeufig, true, true, 0, 0},
      {"provisional, not skipped", emp::Vorlaeufig, true, false, 92, 1},
      {"provisional without the two-step setting", emp::Vorlaeufig, false, true, 92, 1},
      {"identical overlaps: one entry, counted twice", emp::ZweiPerioden, false, false, 184, 1},
      {"no periods", emp::KommenGehen, false, false, 0, 0},
      {"employee 0", 0, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicSettings.EmpTwoStep = c.empTwoStep;
    // A fresh list for each case, so that the entry count covers this call alone.
    TObDateRange_List list(10, 5);
    EXPECT_EQ(GetBeschZeitraeume(c.mitID, maerzBisMai, &list, nullptr, c.skipProvisional), c.days);
    EXPECT_EQ(list.Count(), c.entries);
    EXPECT_EQ(IsMitarbeiterBeschaeftigt(c.mitID, maerzBisMai, nullptr, c.skipProvisional), c.days > 0);
  }
  BasicSettings.EmpTwoStep = false;
  TObDateRange_List list(10, 5);
  ASSERT_EQ(GetBeschZeitraeume(emp::Eintritt, maerzBisMai, &list), 61);
  EXPECT_EQ(list.At(0)->From, D(1, 4, 2024));
  EXPECT_EQ(list.At(0)->To, D(31, 5, 2024));
  // Without a list the result is 0 even for someone employed 61 days, so 0 does not prove that
  // nobody was employed.
  EXPECT_EQ(GetBeschZeitraeume(emp::Eintritt, maerzBisMai, nullptr), 0);
}

TEST_P(AnwesenheitTest, DepartmentOfToday) {
  // The look-up takes no date, so the result depends on the day the test runs.
  EXPECT_EQ(GetAktuelleAbteilung(emp::AbteilungGestern), 10);  // the exception ended yesterday
  EXPECT_EQ(GetAktuelleAbteilung(emp::AbteilungOffen), 78);    // no end: it runs on
  EXPECT_EQ(GetAktuelleAbteilung(0), 0);
}

KALVEX_INSTANTIATE_DB_TEST(AnwesenheitTest);

}  // namespace
}  // namespace kalvex::testing
