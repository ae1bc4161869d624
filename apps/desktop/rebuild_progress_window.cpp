/*
 * Shows the progress of the schema pass in a small window. The installed factory gives the pass a
 * WindowDisplay, which owns the window and forwards each report to it: StartPart() resets the bars
 * for a database part, then ShowTaskProgress() moves them table by table. Both process the pending
 * events themselves so that the window repaints between reports.
 */
#include "apps/desktop/rebuild_progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

#include "connection/schema_pass.h"

namespace kalvex::desktop {

namespace {

// Set by the window's constructor and cleared by its destructor; Current() reads it.
RebuildProgressWindow* current = nullptr;

QLabel* Label(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->adjustSize();
  return label;
}

// A value label beside its caption: at its designed place, or further right
// when the caption is wider in the font at hand.
QLabel* ValueLabel(QWidget* parent, const QLabel* caption, int left) {
  // Example with left 73 and a caption at 13: 50 pixels wide, it ends at 62, and 62 + 6 = 68
  // leaves the value at 73; 62 pixels wide, it ends at 74 and pushes the value to 80.
  const int x = std::max(left, caption->geometry().right() + 6);
  QLabel* label = Label(parent, QString(), x, caption->y());
  // The label is still empty, so adjustSize() gave it no useful width. It gets all the room up to
  // the right margin: at x = 73 in the 403 pixel window that is 403 - 13 - 73 = 317.
  label->resize(parent->width() - 13 - x, caption->height());
  return label;
}

// The pass's display: owns one window from its creation until the pass frees it.
class WindowDisplay : public SchemaPassDisplay {
 public:
  explicit WindowDisplay(const std::function<void(RebuildProgressWindow&)>& onCreated)
      : window_(std::make_unique<RebuildProgressWindow>()) {
    // Runs before the first StartPart(), early enough for the callback to set a part observer.
    if (onCreated) onCreated(*window_);
  }
  // Processing events after hide() lets the window leave the screen before window_ is freed.
  ~WindowDisplay() override {
    window_->hide();
    QCoreApplication::processEvents();
  }
  void StartPart(const schema::SchemaPart& part, int tableCount) override {
    window_->StartPart(part.title, tableCount);
  }
  void ShowTaskProgress(const std::string& table, const schema::TaskStatus& status, bool& abort) override {
    window_->ShowTaskProgress(table, status, abort);
  }

 private:
  std::unique_ptr<RebuildProgressWindow> window_;
};

}  // namespace

RebuildProgressWindow::RebuildProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Aktualisierung der Datenbank - Bitte warten"));
  setFixedSize(403, 206);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  // Must come before the labels: Label() sizes each caption by the font it inherits from the
  // window.
  setFont(font);

  // In place of the copy animation: a bar that runs while the window shows.
  auto* busy = new QProgressBar(this);
  busy->setGeometry(13, 14, 372, 60);
  // An empty range makes Qt draw a moving bar without a value.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setCursor(Qt::BusyCursor);

  dbName_ = ValueLabel(this, Label(this, QStringLiteral("Datenbank:"), 13, 88), 73);
  total_ = new QProgressBar(this);
  total_->setGeometry(13, 104, 372, 17);
  tableName_ = ValueLabel(this, Label(this, QStringLiteral("Tabelle:"), 13, 131), 73);
  percent_ = new QProgressBar(this);
  percent_->setGeometry(13, 146, 372, 17);
  percent_->setRange(0, 100);
  speedText_ = Label(this, QStringLiteral("Geschwindigkeit (Datensätze/Sekunde):"), 13, 174);
  speed_ = ValueLabel(this, speedText_, 212);
  speedText_->hide();
  speed_->hide();
  current = this;
}

RebuildProgressWindow::~RebuildProgressWindow() {
  // A window that is no longer the registered one leaves the pointer alone.
  if (current == this) current = nullptr;
}

RebuildProgressWindow* RebuildProgressWindow::Current() { return current; }

void RebuildProgressWindow::StartPart(const std::string& caption, int tableCount) {
  // The speed in ShowTaskProgress() is measured from this moment.
  partStart_ = QDateTime::currentDateTime();
  dbName_->setText(QString::fromStdString(caption));
  speedText_->hide();
  speed_->hide();
  total_->setRange(0, tableCount);
  total_->setValue(0);
  percent_->setValue(0);
  // Only a hidden window is centred, so a later part leaves it where the user has moved it.
  if (!isVisible()) {
    if (QScreen* screen = QApplication::primaryScreen()) {
      // Subtracting the window's own centre puts middle on middle: on a free area of 1920 x 1080
      // at the origin, (959, 539) - (201, 102) gives (758, 437).
      move(screen->availableGeometry().center() - rect().center());
    }
    show();
  }
  // Lets the window paint the new part before the observer looks at it.
  QCoreApplication::processEvents();
  if (partObserver_) partObserver_(*this);
}

void RebuildProgressWindow::ShowTaskProgress(const std::string& table, const schema::TaskStatus& status, bool&) {
  // The bar stops at its maximum even if more tables finish than StartPart() was told.
  if (status.finished) total_->setValue(std::min(total_->value() + 1, total_->maximum()));
  tableName_->setText(QString::fromStdString(table));
  percent_->setValue(std::clamp(status.percentDone, 0, 100));
  const qint64 ms = partStart_.msecsTo(QDateTime::currentDateTime());
  // The test of ms keeps the division below away from zero, and from a negative time when the
  // system clock was set back.
  const bool showSpeed = status.percentDone >= 1 && status.percentDone <= 99 && ms > 0;
  if (showSpeed) {
    // Example: 3000 records after 1500 ms give 3000 * 1000 / 1500 = 2000 per second.
    speed_->setText(QString::number(std::llround(static_cast<double>(status.recordsRead) * 1000.0 / ms)));
  }
  speedText_->setVisible(showSpeed);
  speed_->setVisible(showSpeed);
  QCoreApplication::processEvents();
}

QString RebuildProgressWindow::PartCaption() const { return dbName_->text(); }
QString RebuildProgressWindow::TableName() const { return tableName_->text(); }
int RebuildProgressWindow::TotalValue() const { return total_->value(); }
int RebuildProgressWindow::TotalMaximum() const { return total_->maximum(); }
int RebuildProgressWindow::PercentValue() const { return percent_->value(); }
// isHidden() asks for the label's own state; isVisible() would also be false while the whole
// window is hidden.
bool RebuildProgressWindow::SpeedShown() const { return !speed_->isHidden(); }

void InstallRebuildProgressWindow(std::function<void(RebuildProgressWindow&)> onCreated) {
  // The factory holds its own copy of onCreated, so the callback serves each window the pass
  // creates later.
  SetSchemaPassDisplayFactory([onCreated]() -> std::unique_ptr<SchemaPassDisplay> {
    return std::make_unique<WindowDisplay>(onCreated);
  });
}

void UninstallRebuildProgressWindow() { SetSchemaPassDisplayFactory(nullptr); }

}  // namespace kalvex::desktop
