/*
 * Picks one of two library delegates for each cell: painting follows the model's kOutOfBoundsRole,
 * an empty role counting as in bounds, while displayText decides from the value.
 */
#include "apps/runwatch/page_delegates.h"

#include "apps/runwatch/page_models.h"

namespace kalvex::runwatch {

PercentBarDelegate::PercentBarDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      inBounds_(desktop::EditorKind::InBoundsBar),
      outBounds_(desktop::EditorKind::OutBoundsBar) {}

// No index arrives here, so the limit is tested again; keep it equal to the strict > 100.0 in
// ProjTreeModel::data.
QString PercentBarDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  return value.toDouble() > 100.0 ? outBounds_.displayText(value, locale) : inBounds_.displayText(value, locale);
}

const desktop::EditorDelegate& PercentBarDelegate::DelegateFor(const QModelIndex& index) const {
  return index.data(kOutOfBoundsRole).toBool() ? outBounds_ : inBounds_;
}

void PercentBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  DelegateFor(index).paint(painter, option, index);
}

}  // namespace kalvex::runwatch
