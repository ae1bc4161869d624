// The editor definitions as display texts and editors: decimal comma, units,
// the date range, value lists.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <memory>

#include "apps/desktop/editor_delegates.h"
#include "apps/desktop/editor_formats.h"

namespace kalvex::desktop {
namespace {

// Runs a table of kinds and values through EditorDisplayText. Times round to two places without
// grouping (1234.567 gives 1234,57 h), while currency groups thousands (1.234,50 €). A list value
// without an entry appears as its number, as with AbwKat 9. A null date is empty for Date but has
// a text of its own for DateNoCheck. The colour 16711680 is 0xFF0000 with blue in the high byte,
// hence #0000FF.
TEST(EditorFormats, DisplayTexts) {
  struct Case {
    EditorKind kind;
    QVariant value;
    const char* text;
  } const cases[] = {
      {EditorKind::DecTime, 7.5, "7,50 h"},
      {EditorKind::DecTime, 1234.567, "1234,57 h"},
      {EditorKind::DecDays, 2.25, "2,25 Tg"},
      {EditorKind::SingleDays, 3, "3 Tg"},
      {EditorKind::Procent, 12.5, "12,50 %"},
      {EditorKind::Faktor, 1.5, "1,500"},
      {EditorKind::Qty, 0.125, "0,125"},
      {EditorKind::Currency, 1234.5, "1.234,50 €"},
      {EditorKind::CurrencyDisp, -3.0, "-3,00 €"},
      {EditorKind::InBoundsBar, 42.0, "42 %"},
      {EditorKind::OutBoundsBar, 130.0, "> 100 %"},
      {EditorKind::Date, QDate(2024, 8, 12), "12.08.2024"},
      {EditorKind::Date, QDate(), ""},
      {EditorKind::DateNoCheck, QDate(), "<undefiniert>"},
      {EditorKind::DateNoCheck, QDate(2099, 12, 31), "31.12.2099"},
      {EditorKind::StdTime, QTime(7, 5), "07:05"},
      {EditorKind::AbwKat, 5, "Mutterschutz / Elternzeit"},
      {EditorKind::AbwKat, 9, "9"},
      {EditorKind::Monat, 3, "März"},
      {EditorKind::BDEExIm, 1, "BüroWARE Standard"},
      {EditorKind::AuthState, 3, "Widerrufen"},
      {EditorKind::AuthStateClient, 2, "Abgelehnt"},
      {EditorKind::Color, QVariant(), "Keine Farbe gewählt"},
      {EditorKind::Color, 16711680, "#0000FF"},
      {EditorKind::Directory, QString("/var/lib/Kalvex"), "/var/lib/Kalvex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EditorDisplayText(c.kind, c.value).toStdString(), c.text);
  }
}

TEST(EditorFormats, ValueListsAndPhoneNumbers) {
  EXPECT_EQ(EditorValueList(EditorKind::AbwKat).size(), 6u);
  EXPECT_EQ(EditorValueList(EditorKind::Monat).size(), 12u);
  EXPECT_EQ(EditorValueList(EditorKind::BDEExIm).size(), 5u);
  EXPECT_EQ(EditorValueList(EditorKind::AuthState).size(), 4u);
  EXPECT_EQ(EditorValueList(EditorKind::AuthStateClient).size(), 3u);
  // Kinds without fixed values return an empty list.
  EXPECT_TRUE(EditorValueList(EditorKind::DecTime).empty());
  // The anchors make the whole number match; without them a fitting part inside a wrong text would
  // be enough.
  const QRegularExpression phone("^" + PhoneNumberPattern() + "$");
  for (const char* ok : {"(012) 345 - 678", "345 - 678", "0123456"}) EXPECT_TRUE(phone.match(ok).hasMatch()) << ok;
  // The blanks around the hyphen are required: "345 - 678" passes above, "345-678" fails here.
  for (const char* bad : {"(01) 345", "345-678", "abc"}) EXPECT_FALSE(phone.match(bad).hasMatch()) << bad;
}

// Drives the delegates by hand as a view would: create the editor, fill it or set it, write it
// back. All of them share one model cell, so each part depends on the value last stored there.
TEST(EditorDelegates, EditorsKeepTheDesignedRangesAndWriteBack) {
  QStandardItemModel model(1, 1);
  // Declared before the editor pointer and so destroyed after it: each editor leaves its parent
  // before the parent deletes its remaining children, and none is deleted twice.
  QWidget parent;
  const QModelIndex index = model.index(0, 0);

  EditorDelegate dates(EditorKind::DateNoCheck);
  std::unique_ptr<QWidget> editor(dates.createEditor(&parent, {}, index));
  auto* date = qobject_cast<QDateEdit*>(editor.get());
  // The cast gives null for another editor type; the test stops here instead of using it.
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->minimumDate(), QDate(1900, 1, 1));
  EXPECT_EQ(date->maximumDate(), QDate(2099, 12, 31));
  date->setDate(QDate(2024, 2, 29));
  // Setting the date changes only the editor; the model gets it through this call.
  dates.setModelData(date, &model, index);
  EXPECT_EQ(model.data(index).toDate(), QDate(2024, 2, 29));

  EditorDelegate percent(EditorKind::Procent);
  // Deletes the date editor, so the pointer date must not be used from here on.
  editor.reset(percent.createEditor(&parent, {}, index));
  auto* spin = qobject_cast<QDoubleSpinBox*>(editor.get());
  ASSERT_NE(spin, nullptr);
  // The range goes beyond 100, so a value such as 150 % can be entered.
  EXPECT_EQ(spin->maximum(), 200.0);
  EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
  // The editor shows the number without its unit; the display text of the same value is "12,50 %".
  EXPECT_EQ(spin->textFromValue(12.5).toStdString(), "12,50");

  EditorDelegate months(EditorKind::Monat);
  // Replaces the date in the cell. It must be stored before setEditorData, which picks the entry
  // from the model; months count from 1, so 12 is Dezember.
  model.setData(index, 12);
  editor.reset(months.createEditor(&parent, {}, index));
  auto* combo = qobject_cast<QComboBox*>(editor.get());
  ASSERT_NE(combo, nullptr);
  months.setEditorData(combo, index);
  EXPECT_EQ(combo->currentText().toStdString(), "Dezember");

  EditorDelegate readOnly(EditorKind::CurrencyDisp);
  // No editor at all makes the kind read-only, while the delegate still formats its display text.
  EXPECT_EQ(readOnly.createEditor(&parent, {}, index), nullptr);
  EXPECT_EQ(readOnly.displayText(2.5, QLocale()).toStdString(), "2,50 €");
}

}  // namespace
}  // namespace kalvex::desktop
