#include "apps/runwatch/page_tree_view.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <limits>
#include <vector>

namespace kalvex::runwatch {

int PageTreeView::ExpandedContentsWidth(int column) const {
  const QAbstractItemModel* m = model();
  if (m == nullptr || column < 0 || column >= header()->count()) return -1;
  const int precision = header()->resizeContentsPrecision();
  // Beyond the precision the view measures the rows around the visible
  // ones (a shown tree larger than its viewport: the visible rows and on
  // from there); a refreshed tree stands at its top, so those are the
  // first rows in the expanded order.
  // (A precision of 0, the visible rows only, is not used here: it counts
  // as one row.)
  const int limit = precision < 0 ? std::numeric_limits<int>::max() : std::max(precision, 1);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const bool treeColumn = column == treePosition();
  const int firstLevel = rootIsDecorated() ? 1 : 0;
  if (widths_.size() <= static_cast<std::size_t>(column)) widths_.resize(column + 1);
  const QHash<QString, int> last = std::move(widths_[column]);
  QHash<QString, int> met;
  met.reserve(last.size());
  int width = -1;
  int rows = 0;
  // Pre-order walk: a stack of (parent, next row, level).
  struct Frame {
    QModelIndex parent;
    int row;
    int count;
    int level;
  };
  std::vector<Frame> stack{{rootIndex(), 0, m->rowCount(rootIndex()), firstLevel}};
  while (!stack.empty() && rows < limit) {
    Frame& f = stack.back();
    if (f.row >= f.count) {
      stack.pop_back();
      continue;
    }
    const QModelIndex first = m->index(f.row++, 0, f.parent);
    const int level = f.level;
    const QModelIndex cell = column == 0 ? first : first.siblingAtColumn(column);
    if (!isRowHidden(first.row(), first.parent())) {
      ++rows;
      if (cell.isValid()) {
        const QString text = cell.data(Qt::DisplayRole).toString();
        int hint = 0;
        if (const auto known = last.constFind(text); known != last.constEnd()) {
          hint = *known;
        } else {
          hint = itemDelegateForIndex(cell)->sizeHint(option, cell).width();
        }
        met.insert(text, hint);
        width = std::max(width, hint + (treeColumn ? level * indentation() : 0));
      }
      const int children = m->hasChildren(first) ? m->rowCount(first) : 0;
      if (children > 0) stack.push_back({first, 0, children, level + 1});
    }
  }
  widths_[column] = std::move(met);
  const int headerHint = header()->isHidden() ? 0 : header()->sectionSizeHint(column);
  return std::max(width, headerHint);
}

void PageTreeView::FitColumnToContents(int column) {
  if (column < 0 || column >= header()->count()) return;
  header()->resizeSection(column, ExpandedContentsWidth(column));
}

void PageTreeView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) widths_.clear();
  QTreeView::changeEvent(event);
}

}  // namespace kalvex::runwatch
