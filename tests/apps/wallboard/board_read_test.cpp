// The board's read on both engines: the cards of a dozen employees, their
// colours in the model and on screen, and the read in sets against the
// per-employee readers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <map>

#include "apps/desktop/gui_styles.h"
#include "apps/wallboard/board_model.h"
#include "apps/wallboard/board_read.h"
#include "apps/wallboard/card_view.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "tests/apps/wallboard/board_fixture.h"
#include "tests/support/db_fixture.h"
#include "tests/support/german_names.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {
namespace {

using namespace board;
using wallboard::BoardCard;

// Gives each test freshly filled loosened tables, so NULL in NoDororaz and an absence without an
// end can be stored.
class BoardReadTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp only leaves that function, so without this check the code below
    // would still go on to create tables.
    if (IsSkipped()) return;
    // Taken once, before the rows are made, and passed to the reads as well: a run across midnight
    // still compares the same day.
    today_.SetToday();
    CreateBoardTables(Data(), true);
    FillBoard(Data(), today_, true);
  }
  // The date as it stands in a status text after " bis ", so In(0) is today.
  std::string In(int days) const { return AddDays(today_, days).GetDateStr(10); }

  tObDate today_;
};

struct Expected {
  std::int32_t recNo;
  std::string name;
  std::int32_t status;
  std::string text;
};

// Of the sixteen employees FillBoard inserts, thirteen get a card; Versteckt, AustrittGestern and
// EintrittUngueltig must be missing.
TEST_P(BoardReadTest, CardsInNameOrderWithTheirStates) {
  // The long name is cut to 30 characters, not bytes: 26 for the surname, 2 for the comma and
  // space, then "Jü". The umlauts make those 30 characters 35 bytes in UTF-8.
  const std::vector<Expected> expected = {
      {Anwesend, "Becker, Anna", 1, "Anwesend"},
      {Gehtgrund3, "Fischer, Marie", 4, "Momentan abwesend"},
      {Elternzeit, "Hoffmann, Lea", 256, "Elternzeit"},  // open end: no " bis "
      {NoDororazNull, "Klein, Noah", 512, "keine Informationen"},
      {KeineInfo, "Koch, Felix", 512, "keine Informationen"},
      {Urlaub, "Meyer, Sophie", 8, "Urlaub bis " + In(5)},
      {LangerName, "Müller-Lüdenscheidt-Öztürk, Jü", 512, "keine Informationen"},
      {Arbeitsende, "Schneider, Lukas", 2, "Arbeitsende"},
      {GrundWeg, "Schröder, Ben", 32, "Dienstl. Abwesenheit bis " + In(2)},
      {SchulzNiedrig, "Schulz, Clara", 512, "keine Informationen"},
      {SchulzHoch, "Schulz, Elias", 512, "keine Informationen"},
      {Krank, "Wagner, Paul", 16, "Krankheit bis " + In(0)},
      {Gehtgrund12, "Weber, Jonas", 8, "Urlaub bis " + In(1)},
  };
  // NoDororaz NULL must really be stored as NULL for the case to mean anything.
  db::Query stored(Data());
  stored.SetSQL("SELECT NoDororaz FROM tbl_mit WHERE RecNo = " + std::to_string(NoDororazNull));
  stored.Open();
  ASSERT_TRUE(stored.FieldByName("NoDororaz").IsNull());

  const std::vector<BoardCard> cards = wallboard::ReadBoardCards(Data(), today_);
  // Stops the test on a different count, since the loop indexes expected by the position in cards.
  ASSERT_EQ(cards.size(), expected.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(cards[i].RecNo, expected[i].recNo);
    EXPECT_EQ(cards[i].Name, expected[i].name);
    EXPECT_EQ(cards[i].PersNr, std::to_string(1000 + expected[i].recNo));
    EXPECT_EQ(cards[i].Status, expected[i].status);
    EXPECT_EQ(cards[i].StatusText, expected[i].text);
  }
}

// The cards in German order of the surnames, the same on both engines;
// equal surnames by RecNo.
TEST_P(BoardReadTest, CardsInGermanOrder) {
  const std::vector<std::string> names = NamesToInsert();
  std::map<std::string, std::int32_t> recNoOf;
  // The employment row is needed for a card to appear; its Austritt is not given, and neither is a
  // Vorname.
  auto employ = [this](std::int32_t recNo, const std::string& nachname) {
    Insert(Data(), "tbl_mit", {{"RecNo", recNo}, {"PersNr", std::to_string(recNo)}, {"Nachname", nachname}});
    Insert(Data(), "tbl_mit_bzeiten", {{"MitID", recNo}, {"Eintritt", DateOf(AddDays(today_, -3))}});
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Numbers from 900 up keep these employees apart from FillBoard's, whose highest is 30, so the
    // result can be filtered by RecNo.
    employ(900 + static_cast<std::int32_t>(i), names[i]);
    recNoOf[names[i]] = 900 + static_cast<std::int32_t>(i);
  }
  // A second Abel to test the tie: 990 is above the first one's number as long as there are at
  // most 90 names (900 to 989).
  employ(990, "Abel");
  std::vector<std::int32_t> expected;
  for (const std::string& name : kNamesInGermanOrder) {
    // A name that was never inserted yields 0 here, which cannot match a card from 900 up, so the
    // comparison fails instead of passing unnoticed.
    expected.push_back(recNoOf[name]);
    if (name == "Abel") expected.push_back(990);
  }
  std::vector<std::int32_t> got;
  for (const BoardCard& card : wallboard::ReadBoardCards(Data(), today_))
    if (card.RecNo >= 900) got.push_back(card.RecNo);
  EXPECT_EQ(got, expected);
}

TEST_P(BoardReadTest, SetReadEqualsThePerEmployeeReaders) {
  // A few more cases where only the order of rows decides: two covering
  // absences (the lower RecNo decides) and a booking of a later day.
  Insert(Data(), "tbl_mit", {{"RecNo", 40}, {"PersNr", "40"}, {"Nachname", "Zimmermann"}, {"Vorname", "Ida"}});
  Insert(Data(), "tbl_mit_bzeiten", {{"MitID", 40}, {"Eintritt", DateOf(AddDays(today_, -3))}});
  // RecNo 60 is inserted before 50. Going by insertion order would give a sickness ending today;
  // going by RecNo gives reason 13, ending in nine days.
  Insert(Data(), "tbl_abwesenheit",
         {{"RecNo", 60}, {"MitID", 40}, {"Von", DateOf(today_)}, {"Bis", DateOf(today_)}, {"Art", 12}});
  Insert(Data(), "tbl_abwesenheit",
         {{"RecNo", 50}, {"MitID", 40}, {"Von", DateOf(today_)}, {"Bis", DateOf(AddDays(today_, 9))}, {"Art", 13}});
  // Dated tomorrow, so this 'K' must not make the employee present today.
  Insert(Data(), "tbl_zeit_pze", {{"MitID", 40}, {"Datum", DateOf(AddDays(today_, 1))}, {"Art", 'K'}});

  // Stays in force until the test ends, so the two reads run under the same main database for this
  // thread.
  db::ThreadMainDatabaseScope scope(Data());
  const std::vector<BoardCard> perEmployee = wallboard::ReadBoardCardsPerEmployee(Data(), today_);
  const std::vector<BoardCard> inSets = wallboard::ReadBoardCards(Data(), today_);
  ASSERT_EQ(inSets.size(), perEmployee.size());
  for (std::size_t i = 0; i < inSets.size(); ++i) {
    SCOPED_TRACE(perEmployee[i].Name);
    // Compares whole cards, so the two ways of reading must agree in everything the card's
    // equality covers.
    EXPECT_EQ(inSets[i], perEmployee[i]);
  }
  // Zimmermann sorts last. Checking the text itself catches the case where both readers agree on
  // the wrong absence.
  EXPECT_EQ(inSets.back().StatusText, "Dienstl. Abwesenheit bis " + In(9));
}

// Checks each colour twice: as the role the model returns and as a pixel the view really painted.
TEST_P(BoardReadTest, ModelAndViewShowTheStateColours) {
  desktop::GuiEssentials styles;
  wallboard::BoardModel model;
  model.SetCards(wallboard::ReadBoardCards(Data(), today_));
  wallboard::CardView view;
  // The view does not take ownership of the model. The model is declared first, so it is destroyed
  // after the view.
  view.setModel(&model);
  // Large enough to matter: the grab holds just the viewport, so a card scrolled out of it would
  // have no pixel to check.
  view.resize(960, 600);
  view.show();
  // Lets the pending show and layout events run before the picture is taken and the card positions
  // are asked for.
  QApplication::processEvents();
  const QImage shot = view.viewport()->grab().toImage();

  struct Colour {
    std::int32_t recNo;
    const char* background;
    const char* text;
  };
  const Colour colours[] = {
      {Anwesend, "#b7ffb7", "#000000"},   {Arbeitsende, "#ff9393", "#000000"}, {Gehtgrund3, "#ffffa4", "#000000"},
      {Urlaub, "#9f9fff", "#ffffff"},     {Krank, "#aee43d", "#ffffff"},       {Elternzeit, "#aaffff", "#ffffff"},
      {KeineInfo, "#d9eaf7", "#000000"},
  };
  for (const Colour& c : colours) {
    SCOPED_TRACE(c.recNo);
    // Rows follow the name order, not RecNo, so the row is searched for; -1 remains when the
    // employee has no card.
    int row = -1;
    for (int i = 0; i < model.rowCount(); ++i) {
      if (model.data(model.index(i), wallboard::BoardModel::RecNoRole).toInt() == c.recNo) row = i;
    }
    ASSERT_GE(row, 0);
    const QModelIndex index = model.index(row);
    EXPECT_EQ(index.data(Qt::BackgroundRole).value<QColor>().name(), c.background);
    EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>().name(), c.text);
    // A pixel inside the card, right of its text.
    const QRect card = view.visualRect(index);
    ASSERT_TRUE(card.isValid());
    // visualRect gives viewport coordinates, which are also the picture's at a device pixel ratio
    // of 1.
    EXPECT_EQ(QColor(shot.pixel(card.right() - 4, card.center().y())).name(), c.background);
  }
}

// The TEST_P cases above run only through this instantiation.
KALVEX_INSTANTIATE_DB_TEST(BoardReadTest);

}  // namespace
}  // namespace kalvex::testing
