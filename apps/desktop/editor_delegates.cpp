/*
 * Shows and edits view cells according to the one EditorKind a delegate is made for. Painting
 * takes its text from EditorDisplayText, except that the bars and valid colours are drawn here
 * directly. For editing, the view calls createEditor, then setEditorData to load the cell, and
 * setModelData to store the result. The last two go by the widget's type and not by the kind, so
 * an editor of a new widget type needs a branch in both.
 */
#include "apps/desktop/editor_delegates.h"

#include <algorithm>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include "apps/desktop/gui_styles.h"
#include "platform/held_locks.h"

namespace kalvex::desktop {

namespace {

// A line with a button that opens the folder or file dialog.
class PathEdit : public QWidget {
 public:
  PathEdit(bool folders, QWidget* parent) : QWidget(parent), line_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    layout->addWidget(line_);
    layout->addWidget(browse);
    // The view gives focus to the editor widget itself; the proxy passes it on to the line, so
    // typing works at once.
    setFocusProxy(line_);
    QObject::connect(browse, &QToolButton::clicked, this, [this, folders] {
      const QString start = line_->text().isEmpty() ? QStringLiteral("/") : line_->text();
      // The dialog runs its own event loop until the user closes it, and a lock held here would
      // stay held all that time.
      CheckNoLockHeld("file dialog");
      const QString chosen = folders ? QFileDialog::getExistingDirectory(this, QString(), start)
                                     : QFileDialog::getOpenFileName(this, QString(), start);
      // A cancelled dialog answers an empty string, and the old path then stays.
      if (!chosen.isEmpty()) line_->setText(chosen);
    });
  }
  QString Text() const { return line_->text(); }
  void SetText(const QString& text) { line_->setText(text); }

 private:
  QLineEdit* line_;
};

// Makes the number editor shared by the decimal kinds. The fixed German locale makes it show and
// read "1,5" whatever locale the user has.
QDoubleSpinBox* DecimalSpin(QWidget* parent, int decimals, double maximum, const QString& suffix) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setLocale(QLocale(QLocale::German, QLocale::Germany));
  spin->setDecimals(decimals);
  // QDoubleSpinBox starts with a range of 0 to 99.99 and clamps what it is given, so the range
  // must be set before a value is loaded. A Procent cell of 250 still opens as 200, the maximum
  // passed for that kind.
  spin->setRange(-1e9, maximum);
  spin->setSuffix(suffix);
  spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
  spin->setAlignment(Qt::AlignRight);
  return spin;
}

// Draws a bar over the given share of the cell and centres the text over the whole cell.
void PaintBar(QPainter* painter, const QRect& rect, double percent, const QColor& from, const QColor& to,
              const QString& text) {
  painter->save();
  // Only the bar is limited: 130 fills the cell completely, while the text, made by the caller,
  // still says "130 %".
  const double share = std::clamp(percent, 0.0, 100.0) / 100.0;
  QRect filled = rect.adjusted(1, 1, -1, -1);
  // The border takes one pixel on each side, so a cell 102 pixels wide has 100 to fill, and 50
  // percent colours 50 of them. The gradient is laid over the filled part, so both colours show at
  // any length.
  filled.setWidth(static_cast<int>(filled.width() * share));
  QLinearGradient gradient(filled.topLeft(), filled.topRight());
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter->fillRect(filled, gradient);
  painter->drawText(rect, Qt::AlignCenter, text);
  painter->restore();
}

}  // namespace

EditorDelegate::EditorDelegate(EditorKind kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}

// Ignores the view's locale, since the formats are German by design.
QString EditorDelegate::displayText(const QVariant& value, const QLocale&) const {
  return EditorDisplayText(kind_, value);
}

// Bars and valid colours return without calling the base class, so this delegate draws no
// selection or focus mark for them.
void EditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (kind_ == EditorKind::InBoundsBar || kind_ == EditorKind::OutBoundsBar) {
    const bool in = kind_ == EditorKind::InBoundsBar;
    const QVariant value = index.data(Qt::DisplayRole);
    // OutBoundsBar is drawn full whatever the value is, matching its fixed text "> 100 %".
    PaintBar(painter, option.rect, in ? value.toDouble() : 100.0, QColor(in ? "#80FF80" : "#FF7575"),
             QColor(in ? "#D5FFD5" : "#FFCECE"), EditorDisplayText(kind_, value));
    return;
  }
  if (kind_ == EditorKind::Color) {
    const QVariant value = index.data(Qt::DisplayRole);
    const QColor color = value.isNull() ? QColor() : ColorFromStoredValue(value.toLongLong());
    // Without a valid colour the cell falls through to the base class's ordinary painting.
    if (color.isValid()) {
      painter->fillRect(option.rect.adjusted(2, 2, -2, -2), color);
      return;
    }
  }
  QStyledItemDelegate::paint(painter, option, index);
}

QWidget* EditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  // With no editor widget, the view does not start editing.
  if (IsReadOnlyEditor(kind_)) return nullptr;
  switch (kind_) {
    case EditorKind::StdTime: {
      auto* edit = new QTimeEdit(parent);
      edit->setDisplayFormat(QStringLiteral("hh:mm"));
      edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
      return edit;
    }
    case EditorKind::DecTime: return DecimalSpin(parent, 2, 1e9, QStringLiteral(" h"));
    case EditorKind::DecDays: return DecimalSpin(parent, 2, 1e9, QStringLiteral(" Tg"));
    case EditorKind::Procent: return DecimalSpin(parent, 2, 200, QStringLiteral(" %"));
    case EditorKind::Faktor: return DecimalSpin(parent, 3, 10, QString());
    case EditorKind::Qty: return DecimalSpin(parent, 3, 1e9, QString());
    case EditorKind::Currency: return DecimalSpin(parent, 2, 1e12, QStringLiteral(" €"));
    case EditorKind::SingleDays: {
      auto* spin = new QSpinBox(parent);
      // QSpinBox starts with 0 to 99, which would clamp negative and larger day counts.
      spin->setRange(-1000000, 1000000);
      spin->setSuffix(QStringLiteral(" Tg"));
      spin->setAlignment(Qt::AlignRight);
      return spin;
    }
    case EditorKind::Date:
    case EditorKind::DateNoCheck: {
      auto* edit = new QDateEdit(parent);
      edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
      edit->setDateRange(kEditorMinDate, kEditorMaxDate);
      edit->setCalendarPopup(true);
      return edit;
    }
    case EditorKind::PhoneNumber: {
      auto* line = new QLineEdit(parent);
      // The line owns the validator, so both go together when the view deletes the editor.
      line->setValidator(new QRegularExpressionValidator(QRegularExpression(PhoneNumberPattern()), line));
      return line;
    }
    case EditorKind::Directory: return new PathEdit(true, parent);
    case EditorKind::Filename: return new PathEdit(false, parent);
    case EditorKind::AbwKat:
    case EditorKind::Monat:
    case EditorKind::BDEExIm:
    case EditorKind::AuthState:
    case EditorKind::AuthStateClient: {
      auto* combo = new QComboBox(parent);
      // The number goes along as item data. setEditorData finds the entry by it and setModelData
      // stores it, so the text never reaches the model.
      for (const auto& [number, text] : EditorValueList(kind_)) combo->addItem(text, number);
      return combo;
    }
    // Of the editable kinds only Color comes here and gets Qt's default editor for the type of its
    // value.
    default: return QStyledItemDelegate::createEditor(parent, option, index);
  }
}

void EditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QVariant value = index.data(Qt::EditRole);
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
    spin->setValue(value.toDouble());
  } else if (auto* whole = qobject_cast<QSpinBox*>(editor)) {
    whole->setValue(value.toInt());
  } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    // An empty date opens on today, and committing the editor unchanged then stores today's date.
    date->setDate(value.toDate().isValid() ? value.toDate() : QDate::currentDate());
  } else if (auto* time = qobject_cast<QTimeEdit*>(editor)) {
    time->setTime(value.toTime());
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // findData answers -1 for a number missing from the list, which leaves the box with nothing
    // selected.
    combo->setCurrentIndex(combo->findData(value.toInt()));
  } else if (auto* path = dynamic_cast<PathEdit*>(editor)) {
    path->SetText(value.toString());
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
  }
}

// Mirrors setEditorData branch by branch. Numbers, dates and times are stored as typed values, not
// as the text shown, so units and the comma stay out of the model.
void EditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
    model->setData(index, spin->value());
  } else if (auto* whole = qobject_cast<QSpinBox*>(editor)) {
    model->setData(index, whole->value());
  } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    model->setData(index, date->date());
  } else if (auto* time = qobject_cast<QTimeEdit*>(editor)) {
    model->setData(index, time->time());
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, combo->currentData());
  } else if (auto* path = dynamic_cast<PathEdit*>(editor)) {
    model->setData(index, path->Text());
  } else {
    // The phone number's QLineEdit ends here; the base class copies its text property into the
    // model.
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

}  // namespace kalvex::desktop
