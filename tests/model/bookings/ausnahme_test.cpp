// Exception-day records: comment trimming, the sort key with the kind as
// text, the list that keeps equal keys, and the names of the kinds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/bookings/ausnahme.h"
#include "platform/utf8.h"
#include "tests/model/bookings/bookings_test_db.h"

namespace kalvex::testing {
namespace {

// Builds texts whose length in characters follows from the count: 33 times a three-letter unit
// gives 99. A count of 0 gives an empty string.
std::string Repeat(const std::string& unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

// The limit is 80 characters, however many bytes they take. The first case has 33 * 3 + 1 = 100
// characters and keeps 26 * 3 + 2 = 80. The last has 160 bytes in UTF-8, so a cut after 80 bytes
// would leave 40 letters and fail.
TEST(Ausnahme, TrimKommentarCutsCharactersNotBytes) {
  struct Case {
    const char* what;
    std::string kommentar;
    std::string expected;
  };
  const Case cases[] = {
      {"100 characters with umlauts", Repeat("äöü", 33) + "ß", Repeat("äöü", 26) + "äö"},
      {"50 characters with umlauts", Repeat("Grüße", 10), Repeat("Grüße", 10)},
      {"exactly 80", Repeat("Ä", 80), Repeat("Ä", 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tAusnahme a;
    a.Kommentar = c.kommentar;
    a.TrimKommentar();
    EXPECT_EQ(a.Kommentar, c.expected);
    EXPECT_LE(utf8::Length(a.Kommentar), 80u);
  }
}

TEST(Ausnahme, KindsSortAsTextAndEqualKeysAreAllKept) {
  tAusn_Liste liste(10, 5);
  int recNo = 0;
  for (std::uint8_t art : {2, 2, 3, 10}) {
    auto a = std::make_unique<tAusnahme>();
    a->RecNo = ++recNo;
    a->Zeitraum = {D(1, 3, 2024), D(5, 3, 2024)};
    a->Art = art;
    // The key is built from the period and kind as they stand now, so both must be set before this
    // call, and the key before the list takes the record over.
    a->MakeSortKey();
    ASSERT_TRUE(liste.Insert(std::move(a)));
  }
  ASSERT_EQ(liste.Count(), 4);
  std::vector<int> arten;
  std::vector<int> recNos;
  for (const tAusnahme* a : liste) {
    arten.push_back(a->Art);
    recNos.push_back(a->RecNo);
  }
  // As text "10" sorts before "2", so the record inserted last leads the list.
  EXPECT_EQ(arten, (std::vector<int>{10, 2, 2, 3}));
  EXPECT_EQ(recNos, (std::vector<int>{4, 2, 1, 3}));  // a new equal one goes in front
  // The key joins start, end and kind without separators: 240301, 240305 and 2.
  EXPECT_EQ(liste.At(1)->SortKey, "2403012403052");
}

TEST(Ausnahme, ClearAndCopyCoverTheChangeStamp) {
  tAusnahme a;
  a.MitID = 7;
  a.Zeitraum = {D(1, 3, 2024), D(5, 3, 2024)};
  a.alt_Pause = 45;
  a.Sim_Time2 = T(12, 30);
  // SimTag hands out a reference to one weekday's flag; writing through index 3 must show in
  // Sim_Mi.
  a.SimTag(3) = true;
  a.Changed = true;
  // 70000 does not fit into 16 bits, so a narrower field anywhere in the copy would show.
  a.Changed_By = 70000;
  a.Changed_On = 45000.5;
  EXPECT_TRUE(a.Sim_Mi);
  tAusnahme copy;
  a.AssignTo(copy);
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.Changed_By, 70000);
  copy.Clear();
  EXPECT_EQ(copy, tAusnahme{});
  EXPECT_TRUE(copy.Zeitraum.From.IsNull());
}

TEST(Ausnahme, NamesOfTheKinds) {
  const char* expected[] = {"manuelle Steuerung Profil / Plan",
                            "abweichende Pause",
                            "abweichende Abteilung",
                            "abweichender Kalender",
                            "abweichende Kostenstelle",
                            "abweichende T\xC3\xA4tigkeit",
                            "Zeitkonten - Gutschrift",
                            "Zeitkonten - Belastung",
                            "Zeitkonten - Stundenverschiebung",
                            "Zeitkonten - tempor\xC3\xA4re Abschaltung",
                            "Genehmigung Zeit / Zuschlag",
                            "Zeitbuchungen simulieren",
                            "Pauschalstunden",
                            "abweichende Bezahlung eines Gehtgrundes",
                            "Lohnart - Direkteintrag",
                            "Bonuszeit",
                            "Teilnahme an Veranstaltung",
                            "Zeitkonten - Kontenneustart"};
  // A differing count ends the test here, before the loop could index past the shorter list.
  ASSERT_EQ(AusnahmeArtNamen.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(AusnahmeArtNamen[i], expected[i]) << i;
}

}  // namespace
}  // namespace kalvex::testing
