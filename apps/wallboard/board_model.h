// The board's cards as a list model for the card view. A refresh hands the
// whole new list over at once (SetCards): one model reset, one redraw.
//
// Colours come from the shared styles: the style of the card's presence
// state (gui_styles.h), else the card sheet's content colours.
#pragma once

#include <QAbstractListModel>
#include <vector>

#include "apps/wallboard/board_cards.h"

namespace kalvex::wallboard {

class BoardModel : public QAbstractListModel {
 public:
  enum Role {
    RecNoRole = Qt::UserRole + 1,
    PersNrRole,
    NameRole,
    StatusRole,
    StatusTextRole,
  };

  explicit BoardModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // DisplayRole and NameRole: the name; BackgroundRole and ForegroundRole:
  // the card's colours.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  void SetCards(std::vector<BoardCard> cards);
  const std::vector<BoardCard>& Cards() const { return cards_; }
  // How often the cards were replaced (each time one reset).
  int Resets() const { return resets_; }

  // The colours of a card with the state code.
  static QColor CardColor(std::int32_t status);
  static QColor CardTextColor(std::int32_t status);

 private:
  std::vector<BoardCard> cards_;
  int resets_ = 0;
};

}  // namespace kalvex::wallboard
