// The master view of a page: a tree view that sizes a column to its
// contents without expanding the tree first.
//
// QTreeView::resizeColumnToContents measures only the rows the tree shows,
// so sizing the order tree's first columns for every level used to mean
// expanding all of it, measuring, and collapsing it again: for a tree of
// 10 000 nodes the layouts of the expanded tree cost more than the
// measuring. FitColumnToContents measures the rows the expanded tree would
// show, walking the model, with the view's own measure per cell (the
// column's delegate, the view's item option and the indentation of the
// row's level).
//
// A page refreshes the same plant again and again: a cell's measure is kept
// by its column and text and asked of the delegate only for texts the last
// fit did not meet. That holds for models whose cells' size depends on
// their display value alone (no font, icon or check roles), as the pages'
// models are; a change of the view's font or style forgets the measures.
#pragma once

#include <QHash>
#include <QString>
#include <QTreeView>
#include <vector>

namespace kalvex::runwatch {

class PageTreeView : public QTreeView {
 public:
  using QTreeView::QTreeView;

  // The width the column takes when the whole tree is expanded and sized
  // to its contents: the widest cell of the rows in the expanded tree's
  // order, up to the header's resizeContentsPrecision() rows as the view
  // counts them (all rows when it is negative), the column's header
  // included; the tree's expansion stays as it is.
  void FitColumnToContents(int column);
  // That width, not applied.
  int ExpandedContentsWidth(int column) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Per column: the delegate's width of each text met by the last fit.
  mutable std::vector<QHash<QString, int>> widths_;
};

}  // namespace kalvex::runwatch
