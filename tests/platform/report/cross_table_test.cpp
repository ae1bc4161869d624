// The cross table: rows in the caller's order, columns by number, every
// cell's lines kept, and the heads as the report's column heads.
#include "platform/report/cross_table.h"

#include <gtest/gtest.h>

namespace kalvex::report {
namespace {

std::vector<std::string> Texts(const Band& band) {
  std::vector<std::string> texts;
  for (const TextCell& c : band.cells) texts.push_back(c.text);
  return texts;
}

TEST(CrossTable, RowsByKeyColumnsByNumber) {
  CrossTable table({{"Datum", 25}, {"Ereignis", 30}, {"Ereignis 2", 30}});
  table.Add({"02.09.2024", "Messe", ""}, 2, "Einsatz 2", {"13:00-17:00 SCH"});
  table.Add({"02.09.2024", "Messe", ""}, 1, "Einsatz 1", {"07:00-15:30 MON", "Frühschicht"});
  table.Add({"03.09.2024", "", ""}, 1, "Einsatz 1", {"07:00-15:30"});
  table.Add({"01.09.2024", "", ""}, 3, "Einsatz 3", {"22:00-06:00"});
  table.Add({"03.09.2024", "", ""}, 1, "Einsatz 1", {"zweite Zeile"});
  EXPECT_EQ(table.RowCount(), 3u);
  EXPECT_EQ(table.ColumnCount(), 3u);

  Report r;
  table.AddTo(r);
  ASSERT_TRUE(r.columnHeads);
  EXPECT_EQ(Texts(*r.columnHeads),
            (std::vector<std::string>{"Datum", "Ereignis", "Ereignis 2", "Einsatz 1", "Einsatz 2", "Einsatz 3"}));
  ASSERT_EQ(r.body.size(), 3u);
  EXPECT_EQ(Texts(r.body[0]), (std::vector<std::string>{"02.09.2024", "Messe", "", "07:00-15:30 MON\nFrühschicht",
                                                        "13:00-17:00 SCH", ""}));
  EXPECT_EQ(Texts(r.body[1]), (std::vector<std::string>{"03.09.2024", "", "", "07:00-15:30\nzweite Zeile", "", ""}));
  EXPECT_EQ(Texts(r.body[2]), (std::vector<std::string>{"01.09.2024", "", "", "", "", "22:00-06:00"}));

  // Two-line rows are higher than one-line rows; the slot columns share the
  // width right of the row heads and end at the content's right edge.
  EXPECT_GT(r.body[0].height, r.body[2].height);
  const TextCell& last = r.body[0].cells.back();
  EXPECT_NEAR(last.x + last.width, r.page.ContentWidth(), 1e-9);
  EXPECT_NEAR(r.body[0].cells[3].width, (r.page.ContentWidth() - 85) / 3, 1e-9);
}

TEST(CrossTable, EmptyTableHasHeadsAndNoRows) {
  CrossTable table({{"Datum", 25}});
  Report r;
  table.AddTo(r);
  ASSERT_TRUE(r.columnHeads);
  EXPECT_EQ(Texts(*r.columnHeads), std::vector<std::string>{"Datum"});
  EXPECT_TRUE(r.body.empty());
}

}  // namespace
}  // namespace kalvex::report
