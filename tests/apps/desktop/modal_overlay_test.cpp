// The overlay over the main window while modal dialogs are open: one cover
// for two nested boxes, gone when the last one closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include "apps/desktop/modal_overlay.h"

namespace kalvex::desktop {
namespace {

struct Seen {
  int overlays = -1;
  bool visible = false;
  QRect geometry;
  int grey = -1;  // red channel of a main-window pixel under the cover
};

TEST(ModalOverlay, OneCoverForTwoNestedModalDialogs) {
  QMainWindow main;
  auto* client = new QWidget(&main);
  client->setAutoFillBackground(true);
  QPalette palette = client->palette();
  palette.setColor(QPalette::Window, Qt::white);
  client->setPalette(palette);
  main.setCentralWidget(client);
  main.resize(400, 300);
  main.show();
  ModalOverlayGuard guard(&main);

  Seen inOuter;
  Seen inInner;
  auto look = [&main](Seen& seen) {
    const QList<QWidget*> overlays = main.findChildren<QWidget*>("ModalOverlay");
    seen.overlays = static_cast<int>(overlays.size());
    if (overlays.size() == 1) {
      seen.visible = overlays[0]->isVisible();
      seen.geometry = overlays[0]->geometry();
    }
    seen.grey = QColor(main.grab().toImage().pixel(main.width() / 2, main.height() / 2)).red();
  };
  bool done = false;
  QTimer::singleShot(0, [&] {
    QDialog outer(&main);
    QTimer::singleShot(0, [&] {
      look(inOuter);
      QDialog inner(&outer);
      QTimer::singleShot(20, [&] {
        look(inInner);
        inner.accept();
      });
      inner.exec();
      outer.accept();
    });
    outer.exec();
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(done);
  QApplication::processEvents();

  EXPECT_EQ(inOuter.overlays, 1);
  EXPECT_TRUE(inOuter.visible);
  EXPECT_EQ(inOuter.geometry, main.rect());
  EXPECT_NEAR(inOuter.grey, 127, 3);  // white under black at alpha 128
  EXPECT_EQ(inInner.overlays, 1);
  EXPECT_NEAR(inInner.grey, 127, 3);  // still one cover, not two
  EXPECT_EQ(main.findChildren<QWidget*>("ModalOverlay").size(), 0);
  EXPECT_EQ(guard.Current(), nullptr);
  EXPECT_EQ(QColor(main.grab().toImage().pixel(main.width() / 2, main.height() / 2)).red(), 255);
}

}  // namespace
}  // namespace kalvex::desktop
