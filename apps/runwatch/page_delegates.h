// The percentage columns of the order page: a bar, drawn with the
// out-of-bounds look for a value above 100, else with the in-bounds look.
#pragma once

#include "apps/desktop/editor_delegates.h"

namespace kalvex::runwatch {

class PercentBarDelegate : public QStyledItemDelegate {
 public:
  explicit PercentBarDelegate(QObject* parent = nullptr);

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The library's delegate the cell is drawn with.
  const desktop::EditorDelegate& DelegateFor(const QModelIndex& index) const;

 private:
  desktop::EditorDelegate inBounds_;
  desktop::EditorDelegate outBounds_;
};

}  // namespace kalvex::runwatch
