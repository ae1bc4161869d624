// The shared look: the styles by name and by presence state, the card sheet,
// the conversion of stored colour values and the application-wide settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/desktop/gui_styles.h"
#include "platform/trace.h"

namespace kalvex::desktop {
namespace {

// Checks the byte order with values that tell it apart: 0x123456 has 56 in the low byte as red, 34
// as green and 12 as blue, giving #563412. Only 0 to 0xFFFFFF are colours; 0x1000000 is the first
// value above, and it and negative ones give an invalid colour instead of being cut to 24 bits.
TEST(ColorFromStoredValue, RedInTheLowByteBlueInTheHighByte) {
  struct Case {
    std::int64_t value;
    const char* color;  // empty: invalid
  } const cases[] = {
      {16711680, "#0000ff"}, {255, "#ff0000"},  {65280, "#00ff00"},   {0, "#000000"},     {0xFFFFFF, "#ffffff"},
      {0x123456, "#563412"}, {-16777211, ""},   {0x1FFFFFFF, ""},      {0x1000000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const QColor color = ColorFromStoredValue(c.value);
    if (*c.color == '\0') {
      EXPECT_FALSE(color.isValid());
    } else {
      // QColor::name writes lower-case #rrggbb, so the table has to be lower case too.
      EXPECT_EQ(color.name().toStdString(), c.color);
    }
  }
}

// Builds a new GuiEssentials for each test, so a colour changed in one test is not seen in the
// next, and records the trace lines from its construction on.
class GuiStylesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink comes first: the constructor itself writes lines that the test of the German texts
    // compares.
    SetTraceSink([this](std::string_view line) { traces_.emplace_back(line); });
    styles_ = std::make_unique<GuiEssentials>();
  }
  void TearDown() override {
    // Destroyed while the sink is still set, the reverse of SetUp, so the object never outlives
    // the sink that was there when it was made.
    styles_.reset();
    SetTraceSink(nullptr);
  }
  std::vector<std::string> traces_;
  std::unique_ptr<GuiEssentials> styles_;
};

TEST_F(GuiStylesTest, EachPresenceStateHasItsStyleAndNoOtherCodeHasOne) {
  struct Case {
    std::int32_t code;
    const char* name;
    const char* color;
    const char* text;  // empty: the view's own
  } const cases[] = {
      {1, "mkAnwesend", "#b7ffb7", ""},        {2, "mkAbwesend", "#ff9393", ""},
      {4, "mkGehtgrund", "#ffffa4", ""},       {8, "mkUrlaub", "#9f9fff", "#ffffff"},
      {16, "mkKrankheit", "#aee43d", "#ffffff"}, {32, "mkDienst", "#c0c0c0", "#000000"},
      {64, "mkPrivat", "#46c2ff", "#000000"},  {128, "mkWehrZiv", "#95954a", "#ffffff"},
      {256, "mkErzieh", "#aaffff", "#ffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellStyle* style = styles_->PresenceStyle(c.code);
    ASSERT_NE(style, nullptr);
    // Compares addresses, not colours: the code and the name must lead to the same style object.
    EXPECT_EQ(style, &styles_->Style(c.name));
    EXPECT_EQ(style->color.name().toStdString(), c.color);
    if (*c.text == '\0') {
      // An invalid text colour means that the style sets none.
      EXPECT_FALSE(style->textColor.isValid());
    } else {
      EXPECT_EQ(style->textColor.name().toStdString(), c.text);
    }
  }
  // Codes are compared whole, not as bit masks: 3 is 1 and 2 together and has no style. 65537 is
  // 65536 + 1 and would be taken for 1 if it were cut to 16 bits.
  for (std::int32_t other : {0, 3, 512, 1024, 65537, -1}) EXPECT_EQ(styles_->PresenceStyle(other), nullptr) << other;
}

TEST_F(GuiStylesTest, TheRepositoryStylesAndTheCardSheet) {
  EXPECT_EQ(styles_->Style("EvenLine").color.name(), "#ffffea");
  EXPECT_EQ(styles_->Style("OddLine").color.name(), "#e1f7ff");
  EXPECT_EQ(styles_->Style("BDEInBounds").color.name(), "#d5ffd5");
  EXPECT_EQ(styles_->Style("BDEOutBounds").color.name(), "#ffcece");
  EXPECT_EQ(styles_->Style("PZELogicalError").textColor.name(), "#ff0000");
  EXPECT_EQ(styles_->Style("PZEKommen").color.name(), "#ccffcc");
  EXPECT_EQ(styles_->Style("PZEGehen").color.name(), "#ffd2d2");
  EXPECT_EQ(styles_->Style("PZEGehtGrund").color.name(), "#ffffb0");
  EXPECT_EQ(styles_->Style("PZEUndef").color.name(), "#5d5d5d");
  EXPECT_EQ(styles_->Style("PZEFeiertag").color.name(), "#ff9a35");
  EXPECT_EQ(styles_->Style("PZEWochenende").color.name(), "#ffcf9f");
  EXPECT_EQ(styles_->Style("PZEEmpty").color.name(), "#e9e9e9");
  // Only a valid colour is asked for here, not a particular one.
  EXPECT_TRUE(styles_->Style("Marker").color.isValid());
  EXPECT_TRUE(styles_->FontBold().bold);
  // An unknown name throws, while an unknown presence code gives a null pointer; callers have to
  // handle the two differently.
  EXPECT_THROW(styles_->Style("mkUnbekannt"), std::out_of_range);

  const CardViewStyleSheet& sheet = styles_->CardSheet();
  EXPECT_EQ(sheet.background.name(), "#a4c4eb");
  EXPECT_EQ(sheet.content.color.name(), "#d9eaf7");
  EXPECT_EQ(sheet.content.textColor.name(), "#000000");
  EXPECT_EQ(sheet.inactive.name(), "#a4c4eb");
  EXPECT_EQ(sheet.incSearch.color.name(), "#fed547");
  EXPECT_EQ(sheet.selection.color.name(), "#316ac5");
  EXPECT_EQ(sheet.selection.textColor.name(), "#ffffff");
  EXPECT_EQ(sheet.captionRow.color.name(), "#316ac5");
  EXPECT_EQ(sheet.rowCaption.color.name(), "#3d95ff");
}

TEST_F(GuiStylesTest, AProgramMayRecolourAPresenceState) {
  // Changes the style of code 8 in place. The invalid second colour means "leave the text colour
  // alone", so the white from the start remains.
  styles_->SetPresenceColors(8, ColorFromStoredValue(0x00FF00), QColor());
  EXPECT_EQ(styles_->PresenceStyle(8)->color.name(), "#00ff00");
  EXPECT_EQ(styles_->PresenceStyle(8)->textColor.name(), "#ffffff");  // invalid keeps it
  styles_->SetPresenceColors(512, QColor(Qt::red), QColor(Qt::red));  // no style: nothing happens
  // Setting colours for a code without a style must not create one.
  EXPECT_EQ(styles_->PresenceStyle(512), nullptr);
}

TEST_F(GuiStylesTest, GermanDialogTextsFontAndLook) {
  // Compares the complete list, so any further trace line during construction breaks this test.
  EXPECT_EQ(traces_, (std::vector<std::string>{"Localizer aktiv", "Localizer auf 1031 (german)", "Localizer aktiv"}));
  EXPECT_TRUE(styles_->TranslationsLoaded());
  // The lookup goes by context and source text, so both must be written just as Qt's own dialogs
  // use them.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Abbrechen");
  // Font and style belong to the application, not to the fixture's object, so they are read from
  // QApplication.
  EXPECT_EQ(QApplication::font().pixelSize(), 11);
  EXPECT_EQ(QApplication::style()->name().toLower().toStdString(), "fusion");
  EXPECT_TRUE(HasGuiStyles());
  // Destroying the object has to withdraw the German texts and the global registration. TearDown
  // resets the pointer again, which does nothing once it is empty.
  styles_.reset();
  EXPECT_FALSE(HasGuiStyles());
  EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Abbrechen");
}

}  // namespace
}  // namespace kalvex::desktop
