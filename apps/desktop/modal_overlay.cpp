/*
 * Darkens a window while a modal dialog blocks it. The guard's event filter creates the cover on
 * WindowBlocked and deletes it on WindowUnblocked; the cover's own filter fits it again when the
 * window is resized.
 */
#include "apps/desktop/modal_overlay.h"

#include <QEvent>
#include <QPainter>

namespace kalvex::desktop {

ModalOverlay::ModalOverlay(QWidget* mainWindow) : QWidget(mainWindow) {
  setObjectName(QStringLiteral("ModalOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
  // Follows the window when it is resized while the dialog is open.
  mainWindow->installEventFilter(this);
}

void ModalOverlay::Cover() {
  if (QWidget* main = parentWidget()) setGeometry(main->rect());
  raise();
  show();
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
  // Cover() also shows the widget, so a hidden cover must not react to a resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) Cover();
  return QWidget::eventFilter(watched, event);
}

ModalOverlayGuard::ModalOverlayGuard(QWidget* mainWindow) : QObject(mainWindow), mainWindow_(mainWindow) {
  mainWindow->installEventFilter(this);
}

// If the main window has already destroyed the cover as its child, the QPointer is null and the
// delete does nothing.
ModalOverlayGuard::~ModalOverlayGuard() { delete overlay_.data(); }

bool ModalOverlayGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mainWindow_) {
    if (event->type() == QEvent::WindowBlocked) {
      if (!overlay_) overlay_ = new ModalOverlay(mainWindow_);
      overlay_->Cover();
    } else if (event->type() == QEvent::WindowUnblocked) {
      // The QPointer becomes null here, so the next block builds a new cover.
      delete overlay_.data();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kalvex::desktop
