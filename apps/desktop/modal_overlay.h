// The dark cover over a main window while a modal dialog is open: black at
// alpha 128 over the window's client area.
//
// The cover is a child widget of the main window, not a window of its own:
// a top-level translucent window needs a compositor, and with the main
// window hidden it would show as a stray dark square.
//
// ModalOverlayGuard watches a main window: when a modal dialog blocks it
// (WindowBlocked) it creates the one cover, when the window is unblocked
// (WindowUnblocked) it removes it. Nested modal dialogs keep one cover.
//
//   ModalOverlayGuard guard(mainWindow);   // for the main window's lifetime
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kalvex::desktop {

class ModalOverlay : public QWidget {
 public:
  explicit ModalOverlay(QWidget* mainWindow);
  // Takes the main window's client area and shows itself on top.
  void Cover();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class ModalOverlayGuard : public QObject {
 public:
  explicit ModalOverlayGuard(QWidget* mainWindow);
  ~ModalOverlayGuard() override;

  // The cover while one is shown, else nullptr.
  ModalOverlay* Current() const { return overlay_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> mainWindow_;
  QPointer<ModalOverlay> overlay_;
};

}  // namespace kalvex::desktop
