/*
 * Paints the board's cards and lays them out. CardView sets up the list and gives it a
 * CardDelegate, which reads colours and texts from the model's roles and draws two lines per card.
 * sizeHint and paint both build on kPadding and must be changed together. Border and background
 * colours come from the shared styles, or from fixed values when there are none.
 */
#include "apps/wallboard/card_view.h"

#include <QPainter>

#include "apps/desktop/gui_styles.h"
#include "apps/wallboard/board_model.h"

namespace kalvex::wallboard {

namespace {

constexpr int kPadding = 6;

QColor SheetColor(QColor desktop::CardViewStyleSheet::*member, const char* fallback) {
  return desktop::HasGuiStyles() ? desktop::GuiStyles().CardSheet().*member : QColor(fallback);
}

QColor BorderColor() {
  return desktop::HasGuiStyles() ? desktop::GuiStyles().CardSheet().captionRow.color : QColor("#316AC5");
}

}  // namespace

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  // drawRect with a one pixel pen covers one pixel more than the rectangle's width and height: 219
  // wide here gives a border 220 wide, just inside the item.
  const QRect card = option.rect.adjusted(0, 0, -1, -1);
  painter->fillRect(card, index.data(Qt::BackgroundRole).value<QColor>());
  painter->setPen(BorderColor());
  painter->drawRect(card);

  const QColor text = index.data(Qt::ForegroundRole).value<QColor>();
  QFont bold = option.font;
  bold.setBold(true);
  const QFontMetrics boldMetrics(bold);
  const QFontMetrics metrics(option.font);
  const QRect inner = card.adjusted(kPadding, kPadding / 2, -kPadding, -kPadding / 2);
  const QRect nameLine(inner.left(), inner.top(), inner.width(), boldMetrics.height() + kPadding);
  const QRect statusLine(inner.left(), nameLine.bottom() + 1, inner.width(), metrics.height() + kPadding);
  painter->setPen(text);
  painter->setFont(bold);
  painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter,
                    boldMetrics.elidedText(index.data(BoardModel::NameRole).toString(), Qt::ElideRight,
                                           nameLine.width()));
  painter->setFont(option.font);
  painter->drawText(statusLine, Qt::AlignLeft | Qt::AlignVCenter,
                    metrics.elidedText(index.data(BoardModel::StatusTextRole).toString(), Qt::ElideRight,
                                       statusLine.width()));
  painter->restore();
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  QFont bold = option.font;
  bold.setBold(true);
  // Each text line gets 6 pixels on top of its font height, and the card 3 above and 3 below: 6 +
  // 6 + 3 + 3 = 3 * 6 = 18.
  const int height = QFontMetrics(bold).height() + QFontMetrics(option.font).height() + 3 * kPadding;
  return {kCardWidth, height};
}

CardView::CardView(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("AnwGrid"));
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  // Holds because sizeHint ignores the index; with a height that depends on the text, one item's
  // size would be used for all.
  setUniformItemSizes(true);
  setSpacing(kCardIndent);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  // setItemDelegate does not take ownership, so the view is made the parent.
  setItemDelegate(new CardDelegate(this));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, SheetColor(&desktop::CardViewStyleSheet::background, "#A4C4EB"));
  setPalette(palette);
}

}  // namespace kalvex::wallboard
