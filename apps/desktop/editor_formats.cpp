/*
 * Turns cell values into German display texts and supplies the number-to-text lists behind the
 * value-list kinds. EditorDisplayText chooses the format by kind and looks list entries up through
 * EditorValueList, the same lists the combo boxes are filled from, so a cell and its editor agree
 * on the wording. The functions keep no state apart from the constant lists.
 */
#include "apps/desktop/editor_formats.h"

#include <QLocale>
#include <QTime>

#include "apps/desktop/gui_styles.h"

namespace kalvex::desktop {

namespace {

// With groups 1234.5 becomes "1.234,50", without them "1234,50", at two decimals. The currency
// kinds alone ask for groups.
QLocale German(bool groups) {
  QLocale locale(QLocale::German, QLocale::Germany);
  locale.setNumberOptions(groups ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
  return locale;
}

using ValueList = std::vector<std::pair<int, QString>>;

// Like the lists below, built on the first call and kept until the program ends, which lets
// EditorValueList hand out references. The numbers are what the model stores, so changing one
// changes the meaning of existing values.
const ValueList& AbwKatList() {
  static const ValueList list = {{0, "Urlaub"},
                                 {1, "Krankheit"},
                                 {2, "Dienstlich bedingte Abwesenheit"},
                                 {3, "Privat bedingte Abwesenheit"},
                                 {4, "Wehrdienst / Zivildienst"},
                                 {5, "Mutterschutz / Elternzeit"}};
  return list;
}

const ValueList& MonatList() {
  static const ValueList list = {{1, "Januar"},   {2, "Februar"},  {3, "März"},     {4, "April"},
                                 {5, "Mai"},      {6, "Juni"},     {7, "Juli"},     {8, "August"},
                                 {9, "September"}, {10, "Oktober"}, {11, "November"}, {12, "Dezember"}};
  return list;
}

const ValueList& BDEExImList() {
  static const ValueList list = {{0, "Kalvex Standard"},
                                 {1, "BüroWARE Standard"},
                                 {2, "BüroWARE Individual"},
                                 {3, "Kalvex Individual"},
                                 {4, "SAP PP PDC"}};
  return list;
}

const ValueList& AuthStateList() {
  static const ValueList list = {{0, "Unbearbeitet"}, {1, "Genehmigt"}, {2, "Abgelehnt"}, {3, "Widerrufen"}};
  return list;
}

// Lacks the state 3 of AuthStateList, so a cell of this kind holding 3 shows the plain "3".
const ValueList& AuthStateClientList() {
  static const ValueList list = {{0, "Unbearbeitet"}, {1, "Genehmigt"}, {2, "Abgelehnt"}};
  return list;
}

QString DateText(const QVariant& value, bool undefinedText) {
  const QDate date = value.toDate();
  if (!date.isValid()) return undefinedText ? QStringLiteral("<undefiniert>") : QString();
  return date.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

QString FormatDecimal(double value, int decimals) { return German(false).toString(value, 'f', decimals); }

// Chooses the text by kind alone. A null value becomes 0 in the plain number kinds, so DecTime
// gives "0,00 h", while the value lists give an empty text.
QString EditorDisplayText(EditorKind kind, const QVariant& value) {
  const double number = value.toDouble();
  switch (kind) {
    // Not limited to 100, unlike the bar painted behind it.
    case EditorKind::InBoundsBar: return FormatDecimal(number, 0) + " %";
    case EditorKind::OutBoundsBar: return QStringLiteral("> 100 %");
    case EditorKind::StdTime: {
      const QTime time = value.toTime();
      return time.isValid() ? time.toString(QStringLiteral("hh:mm")) : QString();
    }
    case EditorKind::DecTime: return FormatDecimal(number, 2) + " h";
    case EditorKind::Date: return DateText(value, false);
    case EditorKind::DateNoCheck: return DateText(value, true);
    case EditorKind::DecDays: return FormatDecimal(number, 2) + " Tg";
    case EditorKind::SingleDays: return QString::number(value.toLongLong()) + " Tg";
    case EditorKind::Procent: return FormatDecimal(number, 2) + " %";
    case EditorKind::Faktor:
    case EditorKind::Qty: return FormatDecimal(number, 3);
    case EditorKind::Currency:
    case EditorKind::CurrencyDisp: return German(true).toString(number, 'f', 2) + QStringLiteral(" €");
    case EditorKind::Color: {
      // The null test has to come first: toLongLong() turns null into 0, which would then be
      // looked up as a stored colour.
      const QColor color = value.isNull() ? QColor() : ColorFromStoredValue(value.toLongLong());
      return color.isValid() ? color.name(QColor::HexRgb).toUpper() : QStringLiteral("Keine Farbe gewählt");
    }
    case EditorKind::PhoneNumber:
    case EditorKind::Directory:
    case EditorKind::Filename: return value.toString();
    case EditorKind::AbwKat:
    case EditorKind::Monat:
    case EditorKind::BDEExIm:
    case EditorKind::AuthState:
    case EditorKind::AuthStateView:
    case EditorKind::AuthStateClient: {
      // Without this test null would turn into 0 and show the entry numbered 0, such as "Urlaub".
      if (value.isNull()) return QString();
      const int entry = value.toInt();
      for (const auto& [number, text] : EditorValueList(kind)) {
        if (number == entry) return text;
      }
      return QString::number(entry);
    }
  }
  // Each enumerator returns inside the switch, so only a value outside the enum gets here. Leaving
  // out a default case lets the compiler warn about a kind added without a format.
  return value.toString();
}

const std::vector<std::pair<int, QString>>& EditorValueList(EditorKind kind) {
  // Static because the function returns a reference, which must outlive the call.
  static const ValueList none;
  switch (kind) {
    case EditorKind::AbwKat: return AbwKatList();
    case EditorKind::Monat: return MonatList();
    case EditorKind::BDEExIm: return BDEExImList();
    case EditorKind::AuthState:
    case EditorKind::AuthStateView: return AuthStateList();
    case EditorKind::AuthStateClient: return AuthStateClientList();
    default: return none;
  }
}

// EditorDelegate asks this before making an editor. It is the only thing that sets CurrencyDisp
// apart from Currency and AuthStateView from AuthState.
bool IsReadOnlyEditor(EditorKind kind) {
  return kind == EditorKind::CurrencyDisp || kind == EditorKind::AuthStateView || kind == EditorKind::InBoundsBar ||
         kind == EditorKind::OutBoundsBar;
}

// In "(012) 345 - 678" the optional group takes "(012) ", the digits take 345 and the repeated
// group takes " - 678"; "345-678" fails for want of the blanks. The pattern has no anchors because
// QRegularExpressionValidator matches against the whole input.
QString PhoneNumberPattern() { return QStringLiteral(R"((\(\d{3}\) )?\d+( - \d+)*)"); }

}  // namespace kalvex::desktop
