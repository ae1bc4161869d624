// The card view of the board: cards 220 pixels wide, 7 pixels apart, filled
// from left to right and wrapped, read only and without selection. A card
// shows the employee's name in bold and the state text below it, on the
// colours of its state.
#pragma once

#include <QListView>
#include <QStyledItemDelegate>

namespace kalvex::wallboard {

inline constexpr int kCardWidth = 220;
inline constexpr int kCardIndent = 7;

class CardDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CardView : public QListView {
 public:
  explicit CardView(QWidget* parent = nullptr);
};

}  // namespace kalvex::wallboard
