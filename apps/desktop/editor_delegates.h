// Item delegates for the editor definitions of editor_formats.h: a view
// column shows its cells in the kind's format and edits them with the
// kind's editor (spin boxes without buttons and with the decimal comma, a
// date editor limited to 01.01.1900 .. 31.12.2099, value-list combo boxes,
// folder and file editors, the two percentage bars).
//
//   view->setItemDelegateForColumn(3, new EditorDelegate(EditorKind::DecTime, view));
#pragma once

#include <QStyledItemDelegate>

#include "apps/desktop/editor_formats.h"

namespace kalvex::desktop {

class EditorDelegate : public QStyledItemDelegate {
 public:
  explicit EditorDelegate(EditorKind kind, QObject* parent = nullptr);

  EditorKind Kind() const { return kind_; }

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  EditorKind kind_;
};

}  // namespace kalvex::desktop
