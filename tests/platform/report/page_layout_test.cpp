// Breaking reports into pages: heads on every page, bands never split,
// group heads kept with their rows and repeated where their group goes on.
#include "platform/report/page_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvex::report {
namespace {

// Landscape: the body runs from 10 + 20 + 8 = 38 mm to 210 - 10 - 6 = 194 mm,
// room for 31 rows of 5 mm.
Report Sample(int rows) {
  Report r;
  r.pageHeader = Band(BandKind::PageHeader, 20);
  r.columnHeads = Band(BandKind::ColumnHeads, 8);
  for (int i = 0; i < rows; ++i) r.Add(Band(BandKind::Row, 5)).Text(0, 0, 50, 5, "Zeile " + std::to_string(i));
  return r;
}

std::string TextOf(const PlacedBand& b) { return b.band->cells.empty() ? "" : b.band->cells.front().text; }

// Every page: page header at the top margin, then the column heads, then
// body bands one below the other, none past the body's end; every body band
// exactly once and in order.
void ExpectWellFormed(const Report& r, const std::vector<LaidOutPage>& pages) {
  std::size_t next = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& bands = pages[p].bands;
    EXPECT_EQ(pages[p].number, static_cast<int>(p) + 1);
    std::size_t i = 0;
    double y = r.page.marginTop;
    for (const auto* fixed : {r.pageHeader ? &*r.pageHeader : nullptr, r.columnHeads ? &*r.columnHeads : nullptr}) {
      if (fixed == nullptr) continue;
      ASSERT_LT(i, bands.size());
      EXPECT_EQ(bands[i].band, fixed) << "page " << p + 1;
      EXPECT_DOUBLE_EQ(bands[i].top, y);
      y += fixed->height;
      ++i;
    }
    for (; i < bands.size(); ++i) {
      EXPECT_DOUBLE_EQ(bands[i].top, y);
      y += bands[i].band->height;
      EXPECT_LE(y, BodyBottom(r.page) + 1e-9) << "page " << p + 1;
      const bool repeated = p > 0 && bands[i].band->repeatOnNewPage && next < r.body.size() &&
                            bands[i].band != &r.body[next];
      if (repeated) continue;
      ASSERT_LT(next, r.body.size());
      EXPECT_EQ(bands[i].band, &r.body[next]) << "page " << p + 1 << " band " << i;
      ++next;
    }
  }
  EXPECT_EQ(next, r.body.size());
}

TEST(PageLayout, RowsFillPagesWithTheHeadsOnEach) {
  struct Case {
    int rows;
    Orientation orientation;
    std::size_t pages;
  };
  // Portrait: body from 38 to 297 - 16 = 281 mm, 48 rows a page.
  const Case cases[] = {{0, Orientation::Landscape, 1},  {1, Orientation::Landscape, 1},
                        {31, Orientation::Landscape, 1}, {32, Orientation::Landscape, 2},
                        {93, Orientation::Landscape, 3}, {94, Orientation::Landscape, 4},
                        {48, Orientation::Portrait, 1},  {49, Orientation::Portrait, 2}};
  for (const Case& c : cases) {
    Report r = Sample(c.rows);
    r.page.orientation = c.orientation;
    const auto pages = LayOut(r);
    EXPECT_EQ(pages.size(), c.pages) << c.rows << " rows";
    ExpectWellFormed(r, pages);
  }
}

TEST(PageLayout, GroupHeadNeverStandsAloneAtThePageFoot) {
  Report r = Sample(30);  // 150 mm: 6 mm left on the first page
  r.Add(Band(BandKind::GroupHead, 6)).Text(0, 0, 50, 6, "Kopf");
  r.Add(Band(BandKind::Row, 5)).Text(0, 0, 50, 5, "erste Zeile der Gruppe");
  const auto pages = LayOut(r);
  ASSERT_EQ(pages.size(), 2u);
  ExpectWellFormed(r, pages);
  EXPECT_EQ(TextOf(pages[1].bands[2]), "Kopf");
  EXPECT_EQ(TextOf(pages[1].bands[3]), "erste Zeile der Gruppe");
}

TEST(PageLayout, RepeatedGroupHeadOpensEachPageOfItsGroupOnly) {
  Report r;
  r.columnHeads = Band(BandKind::ColumnHeads, 8);
  Band head(BandKind::GroupHead, 10);
  head.repeatOnNewPage = true;
  head.Text(0, 0, 50, 10, "Mitarbeiter A");
  r.Add(head);
  for (int i = 0; i < 60; ++i) r.Add(Band(BandKind::Row, 5)).Text(0, 0, 50, 5, "A" + std::to_string(i));
  r.Add(Band(BandKind::GroupFoot, 5)).Text(0, 0, 50, 5, "Summe A");
  for (int i = 0; i < 40; ++i) r.Add(Band(BandKind::Row, 5)).Text(0, 0, 50, 5, "ohne Gruppe " + std::to_string(i));
  const auto pages = LayOut(r);
  ASSERT_GE(pages.size(), 3u);
  ExpectWellFormed(r, pages);
  // The group runs over pages 1 and 2; page 3 follows its foot.
  EXPECT_EQ(TextOf(pages[0].bands[1]), "Mitarbeiter A");
  EXPECT_EQ(TextOf(pages[1].bands[1]), "Mitarbeiter A");
  bool footOnPage2 = false;
  for (const auto& b : pages[1].bands) footOnPage2 |= TextOf(b) == "Summe A";
  ASSERT_TRUE(footOnPage2);
  EXPECT_NE(TextOf(pages[2].bands[1]), "Mitarbeiter A");
}

TEST(PageLayout, BandTallerThanAPageGetsAPageOfItsOwn) {
  Report r = Sample(2);
  r.Add(Band(BandKind::Row, 500));
  r.Add(Band(BandKind::Row, 5));
  const auto pages = LayOut(r);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1].bands.size(), 3u);
  EXPECT_EQ(pages[1].bands[2].band, &r.body[2]);
  EXPECT_EQ(pages[2].bands[2].band, &r.body[3]);
}

}  // namespace
}  // namespace kalvex::report
