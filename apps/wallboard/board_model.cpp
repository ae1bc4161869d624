/*
 * Serves the cards to a Qt view as a flat list and works out their colours from the presence
 * state. SetCards replaces the whole list inside a model reset, and data then answers each role
 * from the stored card. The colours are looked up at each request, not stored with the card.
 */
#include "apps/wallboard/board_model.h"

#include <utility>

#include "apps/desktop/gui_styles.h"

namespace kalvex::wallboard {

namespace {

// Null when the shared styles are not there or have none for this state; both colour methods then
// fall back.
const desktop::CellStyle* StateStyle(std::int32_t status) {
  return desktop::HasGuiStyles() ? desktop::GuiStyles().PresenceStyle(status) : nullptr;
}

}  // namespace

BoardModel::BoardModel(QObject* parent) : QAbstractListModel(parent) {}

int BoardModel::rowCount(const QModelIndex& parent) const {
  // A list has no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

QColor BoardModel::CardColor(std::int32_t status) {
  if (const desktop::CellStyle* style = StateStyle(status); style != nullptr && style->color.isValid()) {
    return style->color;
  }
  return desktop::HasGuiStyles() ? desktop::GuiStyles().CardSheet().content.color : QColor("#D9EAF7");
}

QColor BoardModel::CardTextColor(std::int32_t status) {
  // Background and text fall back separately: a style with only a background colour still takes
  // its text colour from the card sheet, or black without shared styles.
  if (const desktop::CellStyle* style = StateStyle(status); style != nullptr && style->textColor.isValid()) {
    return style->textColor;
  }
  return desktop::HasGuiStyles() ? desktop::GuiStyles().CardSheet().content.textColor : QColor(Qt::black);
}

QVariant BoardModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const BoardCard& card = cards_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case NameRole: return QString::fromStdString(card.Name);
    case RecNoRole: return card.RecNo;
    case PersNrRole: return QString::fromStdString(card.PersNr);
    case StatusRole: return card.Status;
    case StatusTextRole: return QString::fromStdString(card.StatusText);
    case Qt::BackgroundRole: return CardColor(card.Status);
    case Qt::ForegroundRole: return CardTextColor(card.Status);
    default: return {};
  }
}

void BoardModel::SetCards(std::vector<BoardCard> cards) {
  // The cards may change only between begin and end, so that views drop their old indexes.
  beginResetModel();
  cards_ = std::move(cards);
  endResetModel();
  ++resets_;
}

}  // namespace kalvex::wallboard
